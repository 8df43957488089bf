#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "core/color.h"
#include "core/image.h"
#include "core/image_sink.h"
#include "core/painting.h"
#include "core/placement.h"

namespace velmora {

// The eight picture kinds of the window, in the order of the format registry, then the
// kinds only the converter opens (with --all-kinds).
enum class Kind {
    Bitmap,                  // bmp; the only kind read from its own pixels
    Pixmap,                  // xpm
    PortableNetworkGraphic,  // png
    PortableAnyMapGraphic,   // pbm, pgm, ppm
    Icon,                    // ico
    IcnsIcon,                // icns
    CursorImage,             // cur
    JpegImage,               // jpg, jpeg, jpe, jfif
    Targa,                   // tga
    QuiteOkImage,            // qoi
    TaggedImage,             // tif, tiff
    XBitmap,                 // xbm
};

// A picture as the picture holder keeps it: what a pixel read or a repaint can still
// reach, never the whole decoded picture. Single-image kinds hold no image or one; icon,
// cursor and icns pictures list several, of which one is current and is drawn. A picture
// without images, or whose current image has a side of 0, is empty.
struct Picture {
    Kind kind = Kind::Bitmap;
    std::size_t image_count = 0;
    std::size_t current = 0;
    ImageHeader shown;  // the current image's size and kind
    // The current image as the box draws it in its destination rectangle (null in a
    // picture without images). Shared: the box's framebuffer shows it as it is.
    std::shared_ptr<const PaintedImage> painted;
    // The bitmap kind only: the stored colours (byte 3 zero) of the picture's top-left
    // corner, up to the box's size, which the picture surface reads.
    std::vector<TColor> stored;
    int stored_width = 0;
    int stored_height = 0;
    // Where and how the picture was painted.
    Placement placement;

    int width() const { return image_count ? shown.width : 0; }
    int height() const { return image_count ? shown.height : 0; }
    bool empty() const { return width() == 0 || height() == 0; }

    // Only the bitmap kind counts as a TBitmap.
    bool is_bitmap() const { return kind == Kind::Bitmap; }
    // A bitmap is read from its own pixels, unscaled, in the box alone.
    bool is_read_from_own_pixels() const { return is_bitmap() && placement.is_box(); }
    // Icon, cursor and icns pictures always draw through their current image's mask.
    bool draws_with_mask() const {
        return kind == Kind::Icon || kind == Kind::CursorImage || kind == Kind::IcnsIcon;
    }
    bool holds_image_list() const { return draws_with_mask(); }
};

// System metrics the icon kinds choose their current image against.
inline constexpr int kStandardIconSize = 32;
inline constexpr int kStandardCursorSize = 32;
inline constexpr int kScreenBitsPerPixel = 32;

// Builds a picture from what its reader delivers, painting as the rows arrive. For the
// icon kinds the current image is the one nearest the requested size: nearest width
// first, then nearest height, then the colour depth nearest the screen's, the first of
// equals winning. Each image is judged at its begin(), so only the best so far is
// painted; the others are decoded and checked by their reader but not kept.
class PictureBuilder final : public ImageSink {
public:
    explicit PictureBuilder(Kind kind, const Placement& placement = {});
    ~PictureBuilder() override;
    void begin(const ImageHeader& header) override;
    void row(int y, const std::uint32_t* pixels, const std::uint8_t* mask) override;
    void scattered(int y, int first, int step, const std::uint32_t* pixels, const std::uint8_t* mask) override;
    void end() override;
    ImageSink* split() override;
    void join() override;
    Picture finish();

private:
    class Part;
    void keep_stored(int y, int first, int step, const std::uint32_t* pixels);

    Picture picture_;
    Placement placement_;
    std::optional<ImagePainter> painter_;  // the image being painted, when it may become current
    std::unique_ptr<Part> part_;  // a second thread's rows of the image being painted
    ImageHeader candidate_;
    int wanted_size_;
};

// The picture that the given images make, as if a reader of the kind had delivered them.
Picture picture_from_images(Kind kind, const std::vector<Image>& images);

// The black 176 x 220 bitmap picture that the box makes for itself when it is asked for
// its canvas while it holds no picture.
Picture blank_picture();

}  // namespace velmora
