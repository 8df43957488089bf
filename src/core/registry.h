#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_source.h"
#include "core/image.h"
#include "core/image_sink.h"
#include "core/limits.h"
#include "core/picture.h"

namespace velmora {

using ContentCheck = void (*)(const ByteSource& file);
using PictureDecoder = void (*)(const ByteSource& file, const Limits& limits, ImageSink& sink);

// One entry of the picture-format registry.
struct KindEntry {
    Kind kind;
    std::string_view extensions;  // lower case, without dots, separated by ';'
    std::string_view description;
    ContentCheck check;   // throws Error with the kind's message when the bytes are not its format
    // Decodes a file that passed the check into the sink; throws Error on failure.
    PictureDecoder decode;
    std::string_view name;  // how a sentence names the kind: "PNG", "TIFF"
    // Throws unless the first bytes are the kind's own, strictly enough to tell what a
    // file holds whatever its name; null for a kind without a signature (TGA).
    ContentCheck signature;
};

// The window's eight entries, in registration order; with `all_kinds`, followed by the
// kinds that only the converter opens, when asked to (--all-kinds).
std::span<const KindEntry> picture_kinds(bool all_kinds = false);
// Those that only the converter opens, when asked to: the end of picture_kinds(true).
std::span<const KindEntry> other_picture_kinds();

// The kind, among all that the converter opens, whose signature begins the bytes; null
// when none does.
const KindEntry* kind_of_content(const ByteSource& file);

// "a PNG", "an ICO": the kind's name with its article.
std::string with_article(const KindEntry& entry);

// The entry whose extension list holds ext (lower-cased, one leading dot removed),
// searched from the last entry to the first, then among the other kinds when
// `all_kinds`; nullptr when none does.
const KindEntry* find_kind(std::string_view ext, bool all_kinds = false);

// The check and decode of a kind, every image kept whole: for the program icon and tests.
std::vector<Image> read_images(const KindEntry& entry, const ByteSource& file, const Limits& limits = {});
std::vector<Image> read_images(const KindEntry& entry, std::span<const std::uint8_t> file, const Limits& limits = {});

// The text after the last dot of a file name when no '\', '/' or ':' follows that dot;
// empty otherwise.
std::string file_extension(std::string_view file_name);

}  // namespace velmora
