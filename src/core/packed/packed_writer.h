#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "core/colour_levels.h"
#include "core/encoding/packer.h"

namespace velmora {

// The name a batch gives a packed file after its picture.
inline constexpr const char* kPackedSuffix = ".vmpk";

// How the words of a packed file are laid out; recorded in its header.
struct PackedLayout {
    int width = 0;
    int height = 0;
    ByteOrder byte_order = ByteOrder::Little;
    ColourOrder colour_order = ColourOrder::Rgb;
    bool alpha = false;  // RGB565A8: an alpha byte per pixel
};

enum class Compression { Rle, Lz4 };

struct PackSettings {
    Compression compression = Compression::Rle;
    bool delta = false;         // a frame may store only what differs from the previous one
    int band_rows = 16;         // rows packed together: the device's scratch holds one band
    std::uint16_t plays = 0;    // how often a clip is shown, 0 for ever
};

// One frame of a still, a sprite or a clip: width x height words (their values, put in the
// layout's byte order here), width x height alpha bytes with alpha, and its delay.
struct PackedFrameInput {
    std::span<const std::uint16_t> words;
    std::span<const std::uint8_t> alpha;
    std::uint16_t delay_ms = 0;
};

// Packs frames, given one after the other, into the file decoder/velmora_unpack.h reads
// (its header comment describes the format). Each frame is stored with the settings'
// compression, or raw where compression would not make it smaller; with delta, as the
// spans that differ from the previous frame where that is smaller than the whole frame.
class PackedWriter {
public:
    // Throws Error for a size outside 1..65535 or no band rows; more band rows than the
    // height make one band.
    PackedWriter(const PackedLayout& layout, const PackSettings& settings);

    // Throws Error for words or alpha of the wrong count, or a 65,535th frame.
    void add(const PackedFrameInput& frame);
    // A clip may say how often it plays only once it has been read through. The file holds
    // at most 65,535 plays: a clip asking for more is played that often.
    void set_plays(std::uint32_t plays) { settings_.plays = std::uint16_t(std::min<std::uint32_t>(plays, 65535)); }

    // The file; throws Error without frames or past 4 GiB.
    std::vector<std::uint8_t> finish() const;

private:
    struct StoredFrame {
        std::vector<std::uint8_t> bands;  // each band's sizes and stored bytes
        std::uint8_t method = 0;
        bool delta = false;
        std::uint16_t delay_ms = 0;
    };
    // The bands of the frame, from key payloads or delta payloads, packed.
    StoredFrame store(const std::vector<std::vector<std::uint8_t>>& payloads, bool delta);

    PackedLayout layout_;
    PackSettings settings_;
    std::vector<StoredFrame> frames_;
    std::vector<std::uint8_t> previous_words_, previous_alpha_;
    std::uint32_t max_payload_ = 0, max_stored_ = 0;
};

// A still picture or sprite as a packed file of one frame.
std::vector<std::uint8_t> pack_still(const PackedLayout& layout, const PackSettings& settings,
                                     std::span<const std::uint16_t> words, std::span<const std::uint8_t> alpha = {});

}  // namespace velmora
