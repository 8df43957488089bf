#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/color.h"
#include "core/dither.h"
#include "core/encoding/palette.h"
#include "core/encoding/pixel_format.h"

namespace velmora {

// What becomes of transparency kept in the painted pixels (byte 3): nothing (the box
// blends it, or the format keeps it as its own alpha), a key code for every pixel less
// opaque than a threshold, or a plane of alpha bytes after the colours (--alpha a8).
enum class AlphaOutput { None, Key, A8 };

// How painted colours become codes; the defaults give the window's frame.
struct QuantiseOptions {
    Dither dither = Dither::None;
    AlphaOutput alpha = AlphaOutput::None;
    TColor key = 0;           // with AlphaOutput::Key: the key colour
    int key_threshold = 128;  // and the alpha below which a pixel takes it
    int threshold = 128;      // mono: a pixel is lit where its grey is at least this
    Palette palette;          // Indexed and Planes
    bool operator==(const QuantiseOptions&) const = default;
};

// A pixel's code, by the format's kind (levels are the top bits of the 8-bit values, or
// the dither's choice):
//   Colour   red level << 16 | green level << 8 | blue level
//   Grey     grey level, grey = (19595 R + 38470 G + 7471 B + 32768) >> 16
//   Indexed, Planes  the palette index
// and in bits 24-31 the alpha level, where the format keeps alpha (an Alpha format only
// that) or an alpha plane follows (--alpha a8: 8 bits). A pixel whose alpha level is 0
// has every other level 0 too.
class Quantiser {
public:
    // Throws Error for an indexed format with no palette or one larger than it holds
    // (with a key, one entry is the key's own, after the palette's).
    Quantiser(const PixelFormatInfo& format, const QuantiseOptions& options);
    Quantiser(const Quantiser& other);
    Quantiser& operator=(const Quantiser&) = delete;
    ~Quantiser();

    const PixelFormatInfo& format() const { return format_; }
    const QuantiseOptions& options() const { return options_; }
    // The palette the codes index: the options' one, and the key's entry after it.
    const Palette& palette() const { return palette_; }

    // The codes of a row of painted colours (alpha in byte 3), without dithering.
    void codes(std::span<const TColor> colours, std::span<std::uint32_t> codes) const;
    // The codes of a width x height block of colours (row-major) with the options' dither,
    // its ordered pattern anchored at the block's top-left. Deterministic.
    std::vector<std::uint32_t> dithered(std::span<const TColor> colours, int width, int height) const;
    // The code of the box's white columns.
    std::uint32_t fill_code() const { return fill_code_; }
    // What the display shows for a code: its levels widened back to 8 bits by bit
    // replication (a palette's own colour), alpha in byte 3 (0xFF without alpha, 0 for
    // the key).
    TColor shown(std::uint32_t code) const;
    // With a key: whether a code is the key's.
    bool is_key(std::uint32_t code) const { return options_.alpha == AlphaOutput::Key && code == key_code_; }
    // With a key: the code every pixel less opaque than the threshold takes.
    std::uint32_t key_code() const { return key_code_; }

private:
    class Values;

    std::uint32_t code_of(TColor colour) const;
    std::uint32_t next_code(std::uint32_t code) const;
    int alpha_bits() const;
    void apply_alpha(std::span<const TColor> colours, std::span<std::uint32_t> codes) const;

    const PixelFormatInfo& format_;
    QuantiseOptions options_;
    Palette palette_;
    std::uint32_t key_code_ = 0, fill_code_ = 0;
    std::shared_ptr<const NearestEntry> nearest_;
    std::shared_ptr<const Values> values_;
};

}  // namespace velmora
