/* A 7 x 3 I4, the leftmost pixel in the high bits frame, written by velmora-convert. */
#ifndef I4_H
#define I4_H

#include <stdint.h>

#define I4_WIDTH 7
#define I4_HEIGHT 3
#define I4_STRIDE 4

#define I4_PALETTE_SIZE 7
const uint16_t i4_PALETTE[7] = {
    0x0000, 0xFFFF, 0x07E0, 0x001F, 0xF800, 0xFFE0, 0xFC00
};
const uint8_t i4[12] = {
    0x11, 0x11, 0x11, 0x10, 0x11, 0x11, 0x11, 0x10, 0x11, 0x21, 0x11, 0x10,
};

#endif /* I4_H */
