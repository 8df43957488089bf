/*******************************************************************************
* preset name: Color R5G6B5
* data block size: 16 bit(s), uint16_t
*******************************************************************************/
#include <stdint.h>

static const uint16_t image_data_pic[8] = {
    // ██░░
    0xf800, 0x07e0, 0x001f, 0xffff,
    0x0000, 0x8410, 0xfc00, 0x1234
};
const tImage pic = { image_data_pic, 4, 2,
    16 };
