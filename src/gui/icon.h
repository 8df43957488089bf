#pragma once

#include <QIcon>
#include <QImage>
#include <span>

#include "core/image.h"

namespace velmora {

// The image as a QImage with alpha; pixels that its mask marks transparent get alpha 0.
QImage to_qimage(const Image& image);

// Every image of an ICO file, decoded by our own reader. A file the reader refuses
// gives a null icon: the program then simply runs without one.
QIcon icon_from_ico(std::span<const unsigned char> file);

}  // namespace velmora
