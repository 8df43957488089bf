#include "core/open_picture.h"

#include "core/animation/frame_source.h"
#include "core/error.h"
#include "core/registry.h"
#include "core/system/files.h"

namespace velmora {

// The source is never read whole: each reader takes its bytes in pieces, at the offsets
// it needs, so memory does not grow with the file.
Picture open_picture(const ByteSource& bytes, const std::string& file_name, const Limits& limits,
                     const Placement& placement, bool all_kinds) {
    const KindEntry* entry = find_kind(file_extension(file_name), all_kinds);
    // GIF, .apng and WebP have no still reader: with all_kinds a clip's first frame is the picture
    // (its frame source checks the size as every reader does).
    if (!entry && all_kinds && is_clip_extension(file_name))
        return open_animation_still(bytes, file_name, limits, placement);
    if (!entry)
        throw Error("Unknown picture extension");

    if (bytes.size() > limits.max_file_bytes)
        throw Error("Picture file too large: " + std::to_string(bytes.size()) + " bytes (at most " +
                    std::to_string(limits.max_file_bytes) + ")");

    if (bytes.size() == 0) {
        Picture empty;
        empty.kind = entry->kind;
        empty.placement = placement;
        return empty;
    }

    entry->check(bytes);
    PictureBuilder builder(entry->kind, placement);
    entry->decode(bytes, limits, builder);
    return builder.finish();
}

Picture open_picture_file(const std::string& file_name, const Limits& limits, const Placement& placement,
                          bool all_kinds) {
    const InputFile file(file_name);
    return open_picture(file, file_name, limits, placement, all_kinds);
}

}  // namespace velmora
