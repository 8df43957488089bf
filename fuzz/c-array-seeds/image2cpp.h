// 'logo', 16x4px
const unsigned char epd_bitmap_logo [] PROGMEM = {
	0xff, 0x00, 0x81, 0x7e, 0x3c, 0xc3, 0x00, 0xff
};
// Array of all bitmaps for convenience. (Total bytes used to store images in PROGMEM = 8)
const int epd_bitmap_allArray_LEN = 1;
const unsigned char* epd_bitmap_allArray[1] = {
	epd_bitmap_logo
};
