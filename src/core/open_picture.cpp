#include "core/open_picture.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/animation/frame_source.h"
#include "core/error.h"
#include "core/limits.h"
#include "core/registry.h"
#include "core/system/files.h"

namespace velmora {
namespace {

// GIF and WebP have no entry of their own (their clips' readers open them), so their
// signatures are looked for here: "GIF", "WebP", or nothing.
std::optional<std::string_view> clip_kind_of_content(const ByteSource& bytes) {
    std::uint8_t head[12] = {};
    const std::size_t got = read_fully(bytes, 0, head);
    if (got >= 6 && (std::equal(head, head + 6, "GIF87a") || std::equal(head, head + 6, "GIF89a")))
        return "GIF";
    if (got >= 12 && std::equal(head, head + 4, "RIFF") && std::equal(head + 8, head + 12, "WEBP"))
        return "WebP";
    return std::nullopt;
}

// For a file that its kind's reader refuses, the kind it holds where its signature is
// another kind's: "the file holds a PNG picture" for a PNG named .jpg.
std::optional<std::string> content_reason(const Error& error, const KindEntry& entry, const ByteSource& bytes) {
    if (error.kind() != ErrorKind::Conversion || !error.reason().empty())
        return std::nullopt;
    if (entry.signature) {
        try {
            entry.signature(bytes);
            return std::nullopt;  // it is what its name says, only damaged
        } catch (const Error&) {
        }
    }
    const KindEntry* held = kind_of_content(bytes);
    if (!held) {
        if (const auto clip = clip_kind_of_content(bytes))
            return "the file holds a " + std::string(*clip) + " picture";
        return std::nullopt;
    }
    if (held->kind == entry.kind)
        return std::nullopt;
    return "the file holds " + with_article(*held) + " picture";
}

}  // namespace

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
        throw Error("Unknown picture extension", ErrorKind::UnknownExtension);

    check_file_size(bytes.size(), limits);

    if (bytes.size() == 0) {
        Picture empty;
        empty.kind = entry->kind;
        empty.placement = placement;
        return empty;
    }

    try {
        entry->check(bytes);
        PictureBuilder builder(entry->kind, placement);
        entry->decode(bytes, limits, builder);
        return builder.finish();
    } catch (const Error& error) {
        if (const auto reason = content_reason(error, *entry, bytes))
            throw Error(error.what(), error.kind(), *reason);
        throw;
    }
}

Picture open_picture_file(const std::string& file_name, const Limits& limits, const Placement& placement,
                          bool all_kinds) {
    const InputFile file(file_name);
    return open_picture(file, file_name, limits, placement, all_kinds);
}

}  // namespace velmora
