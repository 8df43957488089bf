#include "core/formats/ico.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/byte_cursor.h"
#include "core/error.h"
#include "core/formats/bmp.h"
#include "core/formats/png.h"

namespace velmora {
namespace {

constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kEntrySize = 16;
// The width x height an entry's data states (a DIB counts its AND mask in its height),
// or 0 when the data is too short to say; the decoders check the rest.
std::uint64_t stated_pixels(const ByteCursor& data) {
    try {
        ByteCursor in = data.rest();
        if (in.starts_with(kPngSignature)) {
            in.skip(16);
            const std::uint64_t width = in.u32be();
            return width * in.u32be();
        }
        if (in.u32le() == 12) {
            const std::uint64_t width = in.u16le();
            return width * (in.u16le() / 2);
        }
        const std::int64_t width = in.i32le(), height = in.i32le();
        return width > 0 ? std::uint64_t(width) * std::uint64_t(height < 0 ? -height : height) / 2 : 0;
    } catch (const Error&) {
        return 0;
    }
}

}  // namespace

void check_ico(const ByteSource& file) {
    if (file.size() < kHeaderSize)
        throw Error("Stream is not an Icon type");
    ByteCursor header(file);
    header.skip(2);  // reserved, ignored
    auto type = header.u16le();
    if (type != 1 && type != 2)
        throw Error("Stream is not an Icon type");
}

namespace {

// A PNG image of an icon counts as 32 bits per pixel, whatever the PNG stores.
class PngInIcon final : public ImageSink {
public:
    explicit PngInIcon(ImageSink& sink) : sink_(sink) {}
    void begin(const ImageHeader& header) override {
        ImageHeader shown = header;
        shown.bits_per_pixel = 32;
        sink_.begin(shown);
    }
    void row(int y, const std::uint32_t* pixels, const std::uint8_t* mask) override { sink_.row(y, pixels, mask); }
    void scattered(int y, int first, int step, const std::uint32_t* pixels, const std::uint8_t* mask) override {
        sink_.scattered(y, first, step, pixels, mask);
    }
    void end() override { sink_.end(); }

private:
    ImageSink& sink_;
};

// Counts the pixels of each image that passes, for the shared budget.
class PixelCounter final : public ImageSink {
public:
    explicit PixelCounter(ImageSink& sink) : sink_(sink) {}
    void begin(const ImageHeader& header) override {
        pixels = std::uint64_t(header.width) * std::uint64_t(header.height);
        sink_.begin(header);
    }
    void row(int y, const std::uint32_t* p, const std::uint8_t* mask) override { sink_.row(y, p, mask); }
    void scattered(int y, int first, int step, const std::uint32_t* p, const std::uint8_t* mask) override {
        sink_.scattered(y, first, step, p, mask);
    }
    void end() override { sink_.end(); }
    std::uint64_t pixels = 0;

private:
    ImageSink& sink_;
};

}  // namespace

void decode_ico(const ByteSource& file, const Limits& limits, ImageSink& sink) {
    ByteCursor in(file);
    in.skip(4);
    const std::size_t count = in.u16le();
    if (count > (file.size() - kHeaderSize) / kEntrySize)
        throw Error("Invalid icon directory: " + std::to_string(count) + " entries do not fit in the file");
    // Every entry's pixels count against one budget. A file of one image may hold as
    // large a picture as any other file; several images share a smaller one.
    const std::uint64_t total = count == 1 ? limits.max_pixels : std::min(limits.max_pixels, limits.max_icon_pixels);
    Limits budget = limits;
    budget.max_pixels = total;
    for (std::size_t i = 0; i < count; ++i) {
        ByteCursor entry = in.slice(kHeaderSize + i * kEntrySize, kEntrySize);
        // Width, height, colour count, reserved, then planes and bit count (the hotspot of
        // a cursor): the image data states all of these itself.
        entry.skip(8);
        const std::size_t size = entry.u32le();
        const std::size_t offset = entry.u32le();
        if (offset >= file.size())
            throw Error("Invalid icon directory: image " + std::to_string(i + 1) + " lies past the end of the file");
        // A size reaching past the end is cut to the file; the image's own data decides
        // whether that is enough.
        const ByteCursor data = in.slice(offset, std::min<std::size_t>(size, file.size() - offset));
        const std::uint64_t stated = stated_pixels(data);
        if (stated > budget.max_pixels && stated <= limits.max_pixels)
            throw icon_too_large(total);
        PixelCounter counted(sink);
        const ByteRange image = data.range();
        if (data.starts_with(kPngSignature)) {
            check_png(image);
            PngInIcon png(counted);
            decode_png(image, budget, png);
        } else {
            decode_icon_dib(image, budget, counted);
        }
        budget.max_pixels -= std::min(budget.max_pixels, counted.pixels);
    }
}

}  // namespace velmora
