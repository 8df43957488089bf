#pragma once

#include <cstdint>

#include "core/colour_levels.h"
#include "core/frame_words.h"
#include "core/system/files.h"

namespace velmora {

// An animated PNG of what the display shows, written a frame at a time: 240 x 220 8-bit
// RGB, every frame whole, each with its delay, played in a loop. Colours as in the still
// preview (the words' levels widened back to 8 bits).
class AnimatedPreview {
public:
    // Writes the signature, the header and the animation control chunk for `frames` frames.
    AnimatedPreview(OutputFile& file, std::uint32_t frames);
    void add(const FrameWords& words, ColourOrder order, int delay_ms);
    // Writes the end chunk; throws Error unless every frame announced was added.
    void finish();

private:
    void chunk(const char* type, const std::vector<std::uint8_t>& data);

    OutputFile& file_;
    std::uint32_t frames_;
    std::uint32_t added_ = 0;
    std::uint32_t sequence_ = 0;
};

}  // namespace velmora
