/* Compiles the device's decoder header, decoder/velmora_unpack.h, as C99 exactly as
 * firmware compiles it; the converter reads packed files back with it. */
#define VELMORA_UNPACK_IMPLEMENTATION
#include "velmora_unpack.h"
