#include "core/open_picture.h"

#include "core/animation/frame_source.h"
#include "core/ascii.h"
#include "core/error.h"
#include "core/registry.h"
#include "core/system/files.h"

namespace velmora {

// The source is never read whole: each reader takes its bytes in pieces, at the offsets
// it needs, so memory does not grow with the file.
Picture open_picture(const ByteSource& bytes, const std::string& file_name, const Limits& limits,
                     const Placement& placement, bool all_kinds) {
    const KindEntry* entry = find_kind(file_extension(file_name), all_kinds);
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

namespace {

// Kinds read through an animation's frame source; with all_kinds their first frame opens
// as a still picture.
bool is_animation_kind(const std::string& extension) {
    std::string lowered = extension;
    for (char& c : lowered)
        c = ascii_lower(c);
    return lowered == "gif" || lowered == "webp";
}

}  // namespace

Picture open_picture_file(const std::string& file_name, const Limits& limits, const Placement& placement,
                          bool all_kinds) {
    const InputFile file(file_name);
    if (all_kinds && is_animation_kind(file_extension(file_name))) {
        if (file.size() > limits.max_file_bytes)
            throw Error("Picture file too large: " + std::to_string(file.size()) + " bytes (at most " +
                        std::to_string(limits.max_file_bytes) + ")");
        return open_animation_still(file_name, limits, placement);
    }
    return open_picture(file, file_name, limits, placement, all_kinds);
}

}  // namespace velmora
