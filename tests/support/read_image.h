/*
 * Decodes a file held in memory into finished images, through one small function for each format.
 * Those for BMP, PNG, PNM, XPM, ICO and ICNS run the format's check before decoding, each step
 * with its own source over the same bytes; the icon DIB, JPEG and JPEG 2000 ones go straight to
 * the decoder. All end in decode_all, which gathers what the decoder delivers.
 */
#pragma once

// Whole images from a reader, as opening would check and decode them: for comparing a
// reader's pixels with expected ones. Opening itself never holds the whole picture.
#include <cstdint>
#include <span>
#include <vector>

#include "core/byte_source.h"
#include "core/formats/bmp.h"
#include "core/formats/icns.h"
#include "core/formats/ico.h"
#include "core/formats/jp2.h"
#include "core/formats/jpeg.h"
#include "core/formats/png.h"
#include "core/formats/pnm.h"
#include "core/formats/xpm.h"
#include "core/image.h"

namespace velmora {

using FileSpan = std::span<const std::uint8_t>;
using Decode = void (*)(const ByteSource&, const Limits&, ImageSink&);

// The span does not own its bytes, so the caller keeps them alive during the call.
inline std::vector<Image> decode_all(Decode decode, FileSpan file, const Limits& limits) {
    ImageCollector images(limits);
    decode(MemorySource(file), limits, images);
    return std::move(images.images());
}

// Returns the first image and drops the rest. When the decoder delivered none, at(0) throws
// std::out_of_range.
inline Image decode_one(Decode decode, FileSpan file, const Limits& limits) {
    auto images = decode_all(decode, file, limits);
    return std::move(images.at(0));
}

inline Image read_bmp(FileSpan file, const Limits& limits = {}) {
    check_bmp(MemorySource(file));
    return decode_one(decode_bmp, file, limits);
}
// Takes a bare DIB, without a file header in front.
inline Image read_icon_dib(FileSpan dib, const Limits& limits = {}) { return decode_one(decode_icon_dib, dib, limits); }
inline Image read_png(FileSpan file, const Limits& limits = {}) {
    check_png(MemorySource(file));
    return decode_one(decode_png, file, limits);
}
inline Image read_pnm(FileSpan file, const Limits& limits = {}) {
    check_pnm(MemorySource(file));
    return decode_one(decode_pnm, file, limits);
}
inline Image read_xpm(FileSpan file, const Limits& limits = {}) {
    check_xpm(MemorySource(file));
    return decode_one(decode_xpm, file, limits);
}
inline Image read_jpeg(FileSpan file, const Limits& limits = {}) { return decode_one(decode_jpeg, file, limits); }
inline Image read_jpeg2000(FileSpan file, const Limits& limits = {}) { return decode_one(decode_jpeg2000, file, limits); }
// Icon files may hold several images, so the whole list is returned in the order the decoder
// delivered it.
inline std::vector<Image> read_ico(FileSpan file, const Limits& limits = {}) {
    check_ico(MemorySource(file));
    return decode_all(decode_ico, file, limits);
}
inline std::vector<Image> read_icns(FileSpan file, const Limits& limits = {}) {
    check_icns(MemorySource(file));
    return decode_all(decode_icns, file, limits);
}

}  // namespace velmora
