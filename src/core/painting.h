#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/color.h"
#include "core/framebuffer.h"
#include "core/image.h"
#include "core/image_sink.h"
#include "core/painted_image.h"
#include "core/alpha_shrink.h"
#include "core/area_shrink.h"
#include "core/placement.h"

namespace velmora {

// Where a picture goes in the box, anchored at the top-left corner: its own size when it
// fits, otherwise shrunk to fit with its aspect ratio kept (never enlarged). Products are
// 64-bit and divisions truncate, so a very flat picture can get a side of 0.
Size destination_size(int picture_width, int picture_height, int box_width = Framebuffer::kWidth,
                      int box_height = Framebuffer::kHeight);

// The blend rule, fed alpha values one by one: an image that carries alpha is blended
// when its alpha values include one from 1 to 254, or both 0 and 255. All-0 and all-255
// alpha images are drawn opaque.
class BlendRule {
public:
    void merge(const BlendRule& other) {
        seen_zero_ |= other.seen_zero_;
        seen_full_ |= other.seen_full_;
        seen_partial_ |= other.seen_partial_;
    }
    void see(std::uint32_t alpha) {
        if (alpha == 0)
            seen_zero_ = true;
        else if (alpha == 255)
            seen_full_ = true;
        else
            seen_partial_ = true;
    }
    bool blends() const { return seen_partial_ || (seen_zero_ && seen_full_); }

private:
    bool seen_zero_ = false, seen_full_ = false, seen_partial_ = false;
};

bool blends_with_alpha(const Image& image);

// Paints one image as its rows arrive, as the placement asks (by default as the box
// does: shrunk to fit at its top-left corner). Icon, cursor and icns pictures draw
// through the image's mask: a masked pixel shows the background. Whether the image is
// blended is known only once its last alpha value has arrived, so an image with alpha
// is painted both ways and finish() keeps the one the blend rule asks for. A blended
// image is stretched without averaging (rows and columns dropped or repeated); every
// other image is copied at its own size or shrunk by area averaging, its alpha ignored.
// Where the placement keeps alpha nothing is blended: the shrink averages alpha too.
//
// A turned or mirrored picture is painted unturned and its painted part turned at the
// end: the area average and the copy give the same pixels either way, and the stretch
// chooses its rows and columns as if the picture had been turned first. So only the
// painted part is ever held, whatever the picture's size; likewise only the part of the
// fitted picture inside the target is painted.
class ImagePainter {
public:
    ImagePainter(const ImageHeader& header, bool draws_with_mask, const Placement& placement = {});
    void row(int y, const std::uint32_t* pixels, const std::uint8_t* mask);
    void scattered(int y, int first, int step, const std::uint32_t* pixels, const std::uint8_t* mask);
    // Takes in the rows that another painter of the same image painted (each row was
    // given to one of them).
    void merge(ImagePainter&& other);
    PaintedImage finish();

private:
    bool paints() const { return !window_.empty(); }
    const std::uint32_t* prepared(const std::uint32_t* pixels, const std::uint8_t* mask, int first, int step);
    void paint(int y, const std::uint32_t* decoded, const std::uint32_t* pixels, int first, int step);
    void copy_row(int y, const std::uint32_t* pixels, int first, int step);
    void blend_row(int y, const std::uint32_t* pixels, int first, int step);
    void shrink_row(int y, const std::uint32_t* pixels, int first, int step);

    ImageHeader header_;
    bool draws_with_mask_;
    Placement placement_;
    Orientation orientation_;  // the picture's own (Exif), then the placement's
    Size destination_;         // the fitted picture, unturned
    Rect window_;              // its part that shows in the target, unturned
    Rect shown_;               // where that part goes in the target, turned
    Size grown_;               // the source with rows and columns repeated where a stretch enlarges
    bool same_size_;
    BlendRule rule_;
    std::vector<TColor> opaque_;    // at the same size: the copied colours (pixels, with kept alpha)
    std::vector<TColor> blended_;   // images with alpha: the blended stretch
    std::vector<int> source_column_;                // of each window column in the stretch
    std::vector<std::pair<int, int>> source_row_;  // (source row, window row) of the stretch, sorted
    std::vector<int> grown_column_;                 // source column of each grown column
    std::vector<std::pair<int, int>> grown_rows_;  // (source row, grown row), sorted
    std::vector<std::uint32_t> scratch_, grown_row_;
    std::vector<int> columns_;
    std::optional<AreaShrink> shrink_;             // when shrinking
    std::optional<AlphaAreaShrink> alpha_shrink_;  // when shrinking with alpha kept
};

// Turns a width x height block of pixels as the orientation says.
std::vector<TColor> oriented(std::vector<TColor> pixels, int width, int height, Orientation orientation);

}  // namespace velmora
