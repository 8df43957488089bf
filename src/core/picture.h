#pragma once

#include <cstddef>
#include <vector>

#include "core/image.h"

namespace velmora {

// The eight picture kinds, in the order of the format registry.
enum class Kind {
    Bitmap,                  // bmp; the only kind read from its own pixels
    Pixmap,                  // xpm
    PortableNetworkGraphic,  // png
    PortableAnyMapGraphic,   // pbm, pgm, ppm
    Icon,                    // ico
    IcnsIcon,                // icns
    CursorImage,             // cur
    JpegImage,               // jpg, jpeg, jpe, jfif
};

// A picture as the picture holder keeps it. Single-image kinds hold no image or
// one; icon, cursor and icns pictures hold a list of images of which one is current.
// A picture without images, or whose current image has a side of 0, is empty.
struct Picture {
    Kind kind = Kind::Bitmap;
    std::vector<Image> images;
    std::size_t current = 0;

    const Image* current_image() const { return current < images.size() ? &images[current] : nullptr; }
    int width() const { return current_image() ? current_image()->width : 0; }
    int height() const { return current_image() ? current_image()->height : 0; }
    bool empty() const { return width() == 0 || height() == 0; }

    // Only the bitmap kind counts as a TBitmap.
    bool is_bitmap() const { return kind == Kind::Bitmap; }
    // Icon, cursor and icns pictures always draw through their current image's mask.
    bool draws_with_mask() const {
        return kind == Kind::Icon || kind == Kind::CursorImage || kind == Kind::IcnsIcon;
    }
    bool holds_image_list() const { return draws_with_mask(); }
};

// The image of a list nearest the requested size: nearest width first, then nearest
// height, then the colour depth nearest the screen's; the first of equals wins.
std::size_t choose_current_image(const std::vector<Image>& images, int wanted_width, int wanted_height,
                                 int screen_bits_per_pixel);

// System metrics the icon kinds choose their current image against.
inline constexpr int kStandardIconSize = 32;
inline constexpr int kStandardCursorSize = 32;
inline constexpr int kScreenBitsPerPixel = 32;

}  // namespace velmora
