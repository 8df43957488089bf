#pragma once

#include <cstdint>
#include <span>

namespace velmora {

// The orientation tag (0x0112) of Exif data's first image directory, 1 to 8; 0 where the
// data holds none, or is damaged (an orientation is never worth refusing a picture for).
// `tiff` starts at the TIFF header ("II*\0" or "MM\0*"), as a PNG's eXIf chunk does;
// a JPEG's APP1 segment has "Exif\0\0" before it (exif_orientation_of_app1).
int exif_orientation(std::span<const std::uint8_t> tiff);
int exif_orientation_of_app1(std::span<const std::uint8_t> segment);

}  // namespace velmora
