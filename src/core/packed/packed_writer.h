#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "core/encoding/packer.h"
#include "core/encoding/palette.h"
#include "core/encoding/pixel_format.h"
#include "core/packed/band_payload.h"

namespace velmora {

// The name a batch gives a packed file after its picture.
inline constexpr const char* kPackedSuffix = ".vmpk";

// What a packed file's frames are: their size, pixel format and layout; recorded in its
// header. rgb565 (with or without an alpha plane, which is rgb565a8) is written as
// version 1, byte for byte as before there were other formats; any other as version 2.
struct PackedLayout {
    int width = 0;
    int height = 0;
    PixelFormat format = PixelFormat::Rgb565;
    bool alpha_plane = false;  // an alpha byte a pixel in a plane of its own (--alpha a8)
    PackLayout pack;           // only the options the format takes are recorded
    Palette palette;           // an indexed format's entries, none for any other
};

// The version a file of the layout is written as: 1 or 2.
int packed_version(const PackedLayout& layout);
// Whether the frames carry alpha: of the format's own, or an alpha plane.
bool packed_has_alpha(const PackedLayout& layout);
// The shape of a frame's bytes, as the raw output file holds it.
FrameShape packed_frame_shape(const PackedLayout& layout);
// How the bands cut a frame of the layout.
BandGeometry band_geometry(const PackedLayout& layout);

enum class Compression { Rle, Lz4 };

struct PackSettings {
    Compression compression = Compression::Rle;
    bool delta = false;         // a frame may store only what differs from the previous one
    int band_rows = 16;         // rows packed together: the device's scratch holds one band
    std::uint16_t plays = 0;    // how often a clip is shown, 0 for ever
};

// One frame of a still, a sprite or a clip: its bytes exactly as the raw output file
// holds them (packed_frame_shape: each plane whole, one after the other, words already in
// their byte order), and its delay.
struct PackedFrameInput {
    std::span<const std::uint8_t> bytes;
    std::uint16_t delay_ms = 0;
};

// Packs frames, given one after the other, into the file decoder/velmora_unpack.h reads
// (its header comment describes the format). Each frame is stored with the settings'
// compression, or raw where compression would not make it smaller; with delta, as the
// spans that differ from the previous frame where that is smaller than the whole frame.
class PackedWriter {
public:
    // Throws Error for a size outside 1..65535, no band rows, an alpha plane on a format
    // with alpha of its own or with pages, or a palette an indexed format cannot take (or
    // any palette on another format). More band rows than the height make one band; with
    // pages, band rows are rounded up to whole pages.
    PackedWriter(const PackedLayout& layout, const PackSettings& settings);

    // Throws Error for bytes of the wrong count, or a 65,535th frame.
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
    std::vector<std::uint8_t> header() const;

    PackedLayout layout_;
    PackSettings settings_;
    BandGeometry geometry_;
    int band_plane_rows_ = 0;  // rows of the planes a band holds: band rows, or its pages
    std::vector<StoredFrame> frames_;
    std::vector<std::uint8_t> previous_;
    std::uint32_t max_payload_ = 0, max_stored_ = 0;
};

// A still picture or sprite as a packed file of one frame.
std::vector<std::uint8_t> pack_still(const PackedLayout& layout, const PackSettings& settings,
                                     std::span<const std::uint8_t> bytes);

}  // namespace velmora
