#pragma once

namespace velmora {

// How the quantiser spreads its error over the picture: not at all, Floyd-Steinberg
// error diffusion (serpentine), an 8 x 8 Bayer pattern, or Atkinson's diffusion (6/8 of
// the error, left to right).
enum class Dither { None, FloydSteinberg, Ordered, Atkinson };

}  // namespace velmora
