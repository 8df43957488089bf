#include "core/formats/icns.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/byte_cursor.h"
#include "core/error.h"
#include "core/image.h"
#include "core/formats/jp2.h"
#include "core/formats/png.h"

namespace velmora {
namespace {

constexpr std::uint32_t tag(const char (&name)[5]) {
    return std::uint32_t(std::uint8_t(name[0])) << 24 | std::uint32_t(std::uint8_t(name[1])) << 16 |
           std::uint32_t(std::uint8_t(name[2])) << 8 | std::uint32_t(std::uint8_t(name[3]));
}

std::string tag_name(std::uint32_t type) {
    std::string name;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((type >> shift) & 0xFF);
        name += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return name;
}

enum class Encoding {
    Mono,          // 1 bit per pixel, no mask
    MonoAndMask,   // a 1-bit image followed by its 1-bit mask
    Indexed4,      // 4 bits per pixel, the 16-colour system palette
    Indexed8,      // 8 bits per pixel, the 256-colour system palette
    Rle24,         // RGB, each channel run-length packed, alpha from an 8-bit mask element
    Argb,          // ARGB: raw, or "ARGB" followed by four run-length packed channels
    Mask8,         // 8-bit alpha of an Rle24 element
};

struct ElementKind {
    std::uint32_t type;
    int width;
    int height;
    Encoding encoding;
    std::uint32_t mask_type;  // the element holding this one's mask, 0 for none
};

constexpr ElementKind kElementKinds[] = {
    {tag("ICON"), 32, 32, Encoding::Mono, 0},
    {tag("ICN#"), 32, 32, Encoding::MonoAndMask, 0},
    {tag("icm#"), 16, 12, Encoding::MonoAndMask, 0},
    {tag("ics#"), 16, 16, Encoding::MonoAndMask, 0},
    {tag("ich#"), 48, 48, Encoding::MonoAndMask, 0},
    {tag("icl4"), 32, 32, Encoding::Indexed4, tag("ICN#")},
    {tag("icm4"), 16, 12, Encoding::Indexed4, tag("icm#")},
    {tag("ics4"), 16, 16, Encoding::Indexed4, tag("ics#")},
    {tag("ich4"), 48, 48, Encoding::Indexed4, tag("ich#")},
    {tag("icl8"), 32, 32, Encoding::Indexed8, tag("ICN#")},
    {tag("icm8"), 16, 12, Encoding::Indexed8, tag("icm#")},
    {tag("ics8"), 16, 16, Encoding::Indexed8, tag("ics#")},
    {tag("ich8"), 48, 48, Encoding::Indexed8, tag("ich#")},
    {tag("is32"), 16, 16, Encoding::Rle24, tag("s8mk")},
    {tag("il32"), 32, 32, Encoding::Rle24, tag("l8mk")},
    {tag("ih32"), 48, 48, Encoding::Rle24, tag("h8mk")},
    {tag("it32"), 128, 128, Encoding::Rle24, tag("t8mk")},
    {tag("ic04"), 16, 16, Encoding::Argb, 0},
    {tag("ic05"), 32, 32, Encoding::Argb, 0},
    {tag("s8mk"), 16, 16, Encoding::Mask8, 0},
    {tag("l8mk"), 32, 32, Encoding::Mask8, 0},
    {tag("h8mk"), 48, 48, Encoding::Mask8, 0},
    {tag("t8mk"), 128, 128, Encoding::Mask8, 0},
};

const ElementKind* find_kind(std::uint32_t type) {
    for (const auto& kind : kElementKinds) {
        if (kind.type == type)
            return &kind;
    }
    return nullptr;
}

constexpr std::array<std::uint32_t, 16> kPalette16 = {
    rgba(0xFF, 0xFF, 0xFF), rgba(0xFC, 0xF3, 0x05), rgba(0xFF, 0x64, 0x02), rgba(0xDD, 0x08, 0x06),
    rgba(0xF2, 0x08, 0x84), rgba(0x46, 0x00, 0xA5), rgba(0x00, 0x00, 0xD4), rgba(0x02, 0xAB, 0xEA),
    rgba(0x1F, 0xB7, 0x14), rgba(0x00, 0x64, 0x11), rgba(0x56, 0x2C, 0x05), rgba(0x90, 0x71, 0x3A),
    rgba(0xC0, 0xC0, 0xC0), rgba(0x80, 0x80, 0x80), rgba(0x40, 0x40, 0x40), rgba(0x00, 0x00, 0x00),
};

// The 256-colour system palette: the 6 x 6 x 6 cube of the levels FF, CC, 99, 66, 33, 00
// (red slowest) without its black corner, then ten-step ramps of red, green, blue and
// grey through EE, DD, BB, AA, 88, 77, 55, 44, 22, 11, and black last.
constexpr std::array<std::uint32_t, 256> make_palette256() {
    std::array<std::uint32_t, 256> palette{};
    std::size_t i = 0;
    for (int r = 5; r >= 0; --r)
        for (int g = 5; g >= 0; --g)
            for (int b = 5; b >= 0; --b)
                if (r || g || b)
                    palette[i++] = rgba(std::uint8_t(r * 0x33), std::uint8_t(g * 0x33), std::uint8_t(b * 0x33));
    constexpr std::uint8_t ramp[] = {0xEE, 0xDD, 0xBB, 0xAA, 0x88, 0x77, 0x55, 0x44, 0x22, 0x11};
    for (auto v : ramp) palette[i++] = rgba(v, 0, 0);
    for (auto v : ramp) palette[i++] = rgba(0, v, 0);
    for (auto v : ramp) palette[i++] = rgba(0, 0, v);
    for (auto v : ramp) palette[i++] = rgba(v, v, v);
    palette[i] = rgba(0, 0, 0);
    return palette;
}
constexpr auto kPalette256 = make_palette256();

// An element's type and where its data lies in the file.
struct Element {
    std::uint32_t type = 0;
    std::size_t offset = 0;
    std::size_t length = 0;
};

// The elements inside the header's length, in file order, read from their headers
// alone; each length is checked against what is left: a length under 8 or past the end
// is an error, never a loop or an over-read.
class ElementWalk {
public:
    explicit ElementWalk(const ByteSource& file) {
        if (file.size() < 8)
            throw Error("ICNS file is too short");
        ByteCursor header(file);
        header.skip(4);
        const std::uint32_t total = header.u32be();
        if (total < 8)
            throw Error("ICNS file has an invalid length");
        if (total > file.size())
            throw Error("ICNS file is truncated: its header gives " + std::to_string(total) + " bytes, the file has " +
                        std::to_string(file.size()));
        cursor_ = ByteCursor(file).slice(0, total);
        cursor_.skip(8);
    }

    // The next element, or false after the last.
    bool next(Element& element) {
        if (cursor_.at_end())
            return false;
        if (cursor_.remaining() < 8)
            throw Error("ICNS file ends inside an element header");
        const std::uint32_t type = cursor_.u32be();
        const std::uint32_t length = cursor_.u32be();
        if (length < 8 || length - 8 > cursor_.remaining())
            throw Error("ICNS element '" + tag_name(type) + "' has an invalid length (" + std::to_string(length) + ")");
        element = {type, cursor_.position(), length - 8};
        cursor_.skip(length - 8);
        return true;
    }

private:
    ByteCursor cursor_;
};

ByteRange data_of(const ByteSource& file, const Element& element) {
    return ByteRange(file, element.offset, element.length);
}

// The first `size` bytes of an element's data, which must hold them.
std::vector<std::uint8_t> exactly(const ByteSource& file, const Element& element, std::size_t size) {
    if (element.length < size)
        throw Error("data too short");
    std::vector<std::uint8_t> bytes(size);
    if (read_fully(file, element.offset, bytes) < size)
        throw Error(kStreamReadError);
    return bytes;
}

// The elements that classic and RLE images take their masks from: the first of each
// mask type in the file, or none.
class MaskElements {
public:
    void note(const Element& element) {
        for (std::size_t i = 0; i < kTypes.size(); ++i) {
            if (element.type == kTypes[i] && !found_[i]) {
                found_[i] = element;
                return;
            }
        }
    }
    const Element* find(std::uint32_t type) const {
        for (std::size_t i = 0; i < kTypes.size(); ++i) {
            if (type == kTypes[i] && found_[i])
                return &*found_[i];
        }
        return nullptr;
    }

private:
    static constexpr std::array<std::uint32_t, 8> kTypes = {tag("ICN#"), tag("icm#"), tag("ics#"), tag("ich#"),
                                                            tag("s8mk"), tag("l8mk"), tag("h8mk"), tag("t8mk")};
    std::array<std::optional<Element>, 8> found_;
};

// Packed runs: a control byte below 0x80 is followed by control + 1 literal bytes, one
// of 0x80 or more by a single byte repeated control - 125 times.
void unpack_runs(ByteCursor& in, std::span<std::uint8_t> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        const std::uint8_t control = in.u8();
        if (control & 0x80) {
            const std::size_t count = std::size_t(control) - 125;
            const std::uint8_t value = in.u8();
            if (count > out.size() - done)
                throw Error("run-length data overruns the image");
            std::fill_n(out.begin() + std::ptrdiff_t(done), count, value);
            done += count;
        } else {
            const std::size_t count = std::size_t(control) + 1;
            if (count > out.size() - done)
                throw Error("run-length data overruns the image");
            auto bytes = in.bytes(count);
            std::copy(bytes.begin(), bytes.end(), out.begin() + std::ptrdiff_t(done));
            done += count;
        }
    }
}

Image blank_image(int width, int height, int bits_per_pixel) {
    Image image = Image::blank(width, height);
    image.bits_per_pixel = bits_per_pixel;
    return image;
}

bool bit_at(std::span<const std::uint8_t> bits, std::size_t index) {
    return (bits[index / 8] >> (7 - index % 8)) & 1;
}

// A 1-bit mask marks opaque pixels with 1; the image's mask marks transparent ones.
void apply_bit_mask(Image& image, std::span<const std::uint8_t> mask_bits) {
    image.mask.resize(image.pixels.size());
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.mask[i] = bit_at(mask_bits, i) ? 0 : 1;
}

// Pixels of alpha 0 are left out of the drawing through the mask too, so that a
// picture whose alpha holds only 0 and 255 still shows its transparent parts.
class AlphaMask final : public ImageSink {
public:
    explicit AlphaMask(ImageSink& sink) : sink_(sink) {}
    void begin(const ImageHeader& header) override {
        header_ = header;
        header_.bits_per_pixel = bits_per_pixel_ ? bits_per_pixel_ : header.bits_per_pixel;
        mask_.assign(header.has_alpha ? std::size_t(header.width) : 0, 0);
        pixels = std::uint64_t(header.width) * std::uint64_t(header.height);
        sink_.begin(header_);
    }
    void row(int y, const std::uint32_t* pixels_of_row, const std::uint8_t* mask) override {
        sink_.row(y, pixels_of_row, mask_of(pixels_of_row, 0, 1, mask));
    }
    void scattered(int y, int first, int step, const std::uint32_t* pixels_of_row, const std::uint8_t* mask) override {
        sink_.scattered(y, first, step, pixels_of_row, mask_of(pixels_of_row, first, step, mask));
    }
    void end() override { sink_.end(); }
    // Embedded pictures count as 32 bits per pixel, whatever they store.
    void count_as_32_bits() { bits_per_pixel_ = 32; }
    std::uint64_t pixels = 0;

private:
    const std::uint8_t* mask_of(const std::uint32_t* row, int first, int step, const std::uint8_t* mask) {
        if (!header_.has_alpha)
            return mask;
        for (int x = first; x < header_.width; x += step)
            mask_[std::size_t(x)] = (row[x] >> 24) == 0 ? 1 : 0;
        return mask_.data();
    }

    ImageSink& sink_;
    ImageHeader header_;
    std::vector<std::uint8_t> mask_;
    int bits_per_pixel_ = 0;
};

// The 1-bit mask of a classic element, or nothing when the file has none.
std::vector<std::uint8_t> classic_mask(const ByteSource& file, const MaskElements& masks, const ElementKind& kind) {
    const Element* holder = masks.find(kind.mask_type);
    if (!holder)
        return {};
    const std::size_t half = std::size_t(kind.width) * std::size_t(kind.height) / 8;
    auto bits = exactly(file, *holder, 2 * half);
    bits.erase(bits.begin(), bits.begin() + std::ptrdiff_t(half));
    return bits;
}

Image decode_classic(const ByteSource& file, const Element& element, const ElementKind& kind,
                     const MaskElements& masks) {
    const std::size_t count = std::size_t(kind.width) * std::size_t(kind.height);
    switch (kind.encoding) {
        case Encoding::Mono:
        case Encoding::MonoAndMask: {
            const bool masked = kind.encoding == Encoding::MonoAndMask;
            const auto bits = exactly(file, element, count / 8 * (masked ? 2 : 1));
            Image image = blank_image(kind.width, kind.height, 1);
            for (std::size_t i = 0; i < count; ++i)
                image.pixels[i] = bit_at(bits, i) ? rgba(0, 0, 0) : rgba(0xFF, 0xFF, 0xFF);
            if (masked)
                apply_bit_mask(image, std::span(bits).subspan(count / 8));
            return image;
        }
        case Encoding::Indexed4:
        case Encoding::Indexed8: {
            const bool four = kind.encoding == Encoding::Indexed4;
            const auto indices = exactly(file, element, four ? count / 2 : count);
            Image image = blank_image(kind.width, kind.height, four ? 4 : 8);
            for (std::size_t i = 0; i < count; ++i) {
                image.pixels[i] = four ? kPalette16[(indices[i / 2] >> (i % 2 ? 0 : 4)) & 0x0F]
                                       : kPalette256[indices[i]];
            }
            const auto mask_bits = classic_mask(file, masks, kind);
            if (!mask_bits.empty())
                apply_bit_mask(image, mask_bits);
            return image;
        }
        default:
            throw Error("not a classic element");
    }
}

Image decode_rle24(const ByteSource& file, const Element& element, const ElementKind& kind,
                   const MaskElements& masks) {
    const std::size_t count = std::size_t(kind.width) * std::size_t(kind.height);
    const ByteRange data = data_of(file, element);
    ByteCursor in(data);
    if (kind.type == tag("it32"))
        in.skip(4);  // this element's data always begins with four zero bytes
    std::vector<std::uint8_t> planes(3 * count);
    unpack_runs(in, planes);
    const Element* mask = masks.find(kind.mask_type);
    std::vector<std::uint8_t> alpha;
    if (mask) {
        if (mask->length < count)
            throw Error("mask '" + tag_name(kind.mask_type) + "' is too short");
        alpha = exactly(file, *mask, count);
    }
    Image image = blank_image(kind.width, kind.height, mask ? 32 : 24);
    for (std::size_t i = 0; i < count; ++i)
        image.pixels[i] = rgba(planes[i], planes[count + i], planes[2 * count + i], mask ? alpha[i] : 0xFF);
    image.has_alpha = mask != nullptr;
    return image;
}

Image decode_argb(const ByteSource& file, const Element& element, const ElementKind& kind) {
    const std::size_t count = std::size_t(kind.width) * std::size_t(kind.height);
    std::vector<std::uint8_t> planes(4 * count);
    const ByteRange data = data_of(file, element);
    ByteCursor in(data);
    constexpr std::array<std::uint8_t, 4> kArgb = {'A', 'R', 'G', 'B'};
    if (in.starts_with(kArgb)) {
        in.skip(4);
        unpack_runs(in, planes);
    } else if (element.length == 4 * count) {
        const auto pixels = exactly(file, element, 4 * count);
        for (std::size_t i = 0; i < count; ++i)
            for (std::size_t c = 0; c < 4; ++c)
                planes[c * count + i] = pixels[4 * i + c];
    } else {
        throw Error("unknown pixel data");
    }
    Image image = blank_image(kind.width, kind.height, 32);
    for (std::size_t i = 0; i < count; ++i)
        image.pixels[i] = rgba(planes[count + i], planes[2 * count + i], planes[3 * count + i], planes[i]);
    image.has_alpha = true;
    return image;
}

bool is_embedded(const ByteSource& data) {
    return ByteCursor(data).starts_with(kPngSignature) || looks_like_jpeg2000(data);
}

// PNG and JPEG 2000 data are recognised by their signatures, whatever the element's type.
void decode_embedded(const ByteSource& data, const Limits& limits, AlphaMask& sink) {
    sink.count_as_32_bits();
    if (ByteCursor(data).starts_with(kPngSignature)) {
        check_png(data);
        decode_png(data, limits, sink);
    } else {
        decode_jpeg2000(data, limits, sink);
    }
}

// The width x height that an embedded PNG states in its header; 0 for anything else (a
// JPEG 2000 element is judged by its decoder against the budget).
std::uint64_t stated_pixels(const ByteSource& data) {
    try {
        ByteCursor in(data);
        if (!in.starts_with(kPngSignature))
            return 0;
        in.skip(16);
        const std::uint64_t width = in.u32be();
        return width * in.u32be();
    } catch (const Error&) {
        return 0;
    }
}

// Whether an element holds an image of its own (masks join the image they belong to).
bool holds_image(const ByteSource& file, const Element& element) {
    const ElementKind* kind = find_kind(element.type);
    return kind ? kind->encoding != Encoding::Mask8 : is_embedded(data_of(file, element));
}

}  // namespace

void check_icns(const ByteSource& file) {
    constexpr std::array<std::uint8_t, 4> kSignature = {'i', 'c', 'n', 's'};
    if (!ByteCursor(file).starts_with(kSignature))
        throw Error("Stream is not an ICNS type");
}

// Every element that holds an image gives one, in file order; masks join the image
// they belong to, and elements of unknown type (tables of contents, versions, names,
// nested variants) are passed over. As in an icon file, all images share one pixel
// budget when there is more than one. The elements are walked twice, from their
// headers: first to check them all, count the images and find the masks, then to
// decode; none is held meanwhile.
void decode_icns(const ByteSource& file, const Limits& limits, ImageSink& sink) {
    std::size_t count = 0;
    MaskElements masks;
    Element element;
    for (ElementWalk walk(file); walk.next(element);) {
        masks.note(element);
        if (holds_image(file, element))
            ++count;
    }
    if (count == 0)
        throw Error("ICNS file holds no usable image");
    const std::uint64_t total = count == 1 ? limits.max_pixels : std::min(limits.max_pixels, limits.max_icon_pixels);
    Limits budget = limits;
    budget.max_pixels = total;
    for (ElementWalk walk(file); walk.next(element);) {
        if (!holds_image(file, element))
            continue;
        const ElementKind* kind = find_kind(element.type);
        const ByteRange data = data_of(file, element);
        const bool embedded = is_embedded(data);
        const std::uint64_t stated = embedded ? stated_pixels(data)
                                              : std::uint64_t(kind->width) * std::uint64_t(kind->height);
        if (stated > budget.max_pixels && stated <= limits.max_pixels)
            throw icon_too_large(total);
        AlphaMask masked(sink);
        try {
            if (!kind || (kind->encoding == Encoding::Argb && embedded)) {
                decode_embedded(data, budget, masked);
            } else {
                const Image image = kind->encoding == Encoding::Rle24  ? decode_rle24(file, element, *kind, masks)
                                    : kind->encoding == Encoding::Argb ? decode_argb(file, element, *kind)
                                                                       : decode_classic(file, element, *kind, masks);
                image.send_to(masked);
            }
        } catch (const Error& e) {
            throw Error("ICNS element '" + tag_name(element.type) + "': " + e.what());
        }
        budget.max_pixels -= std::min(budget.max_pixels, masked.pixels);
    }
}

}  // namespace velmora
