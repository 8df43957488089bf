#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/colour_levels.h"
#include "core/frame_export.h"
#include "core/frame_words.h"

namespace velmora {

// A 240 x 220 (or width x height) 8-bit RGB PNG of what the display shows for the frame:
// every word's levels widened back to 8 bits, so the banding of the packing is visible.
// With `alpha` (one byte per word) each pixel is shown over a grey checkerboard of
// 8 x 8 squares as that alpha says.
std::vector<std::uint8_t> preview_png(const FrameWords& words, ColourOrder order, int width = kFrameWidth,
                                      int height = kFrameHeight, const std::vector<std::uint8_t>* alpha = nullptr);

// Row y of what preview_png shows: the row's words as 8-bit RGB into `rgb` (3 bytes a
// word), with `alpha` (one byte a word) over row y of the checkerboard.
void preview_row(std::span<const std::uint16_t> words, ColourOrder order, int y, std::span<std::uint8_t> rgb,
                 const std::uint8_t* alpha = nullptr);

// The alpha a preview shows of transparency kept as `pack` says: the alpha plane with
// --alpha a8 (`alpha`), the key's pixels transparent and every other one opaque with a key.
std::vector<std::uint8_t> preview_alpha(const FrameWords& words, const std::vector<std::uint8_t>& alpha,
                                        const PackOptions& pack);

}  // namespace velmora
