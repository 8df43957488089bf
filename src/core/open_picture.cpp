#include "core/open_picture.h"

#include "core/error.h"
#include "core/registry.h"
#include "core/system/files.h"

namespace velmora {

// The file is never read whole: each reader takes its bytes in pieces, at the offsets it
// needs, so memory does not grow with the file.
Picture open_picture_file(const std::string& file_name, const Limits& limits, const Placement& placement,
                          bool all_kinds) {
    const std::string extension = file_extension(file_name);

    InputFile file(file_name);

    const KindEntry* entry = find_kind(extension, all_kinds);
    if (!entry)
        throw Error("Unknown picture extension");

    if (file.size() > limits.max_file_bytes)
        throw Error("Picture file too large: " + std::to_string(file.size()) + " bytes (at most " +
                    std::to_string(limits.max_file_bytes) + ")");

    if (file.size() == 0) {
        Picture empty;
        empty.kind = entry->kind;
        empty.placement = placement;
        return empty;
    }

    entry->check(file);
    PictureBuilder builder(entry->kind, placement);
    entry->decode(file, limits, builder);
    return builder.finish();
}

}  // namespace velmora
