#pragma once

#include <span>
#include <vector>

#include "core/image.h"

namespace velmora {

// Every image of an ICO file, decoded by our own reader, empty ones left out; a file
// the reader refuses gives none, and the program then simply runs without an icon.
std::vector<Image> icon_images(std::span<const unsigned char> ico_file);

}  // namespace velmora
