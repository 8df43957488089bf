/* velmora_unpack.h - unpacks the frames, sprites and clips velmora-convert packs.
 *
 * MIT License. Copyright (c) 2026 the Velmora developers.
 * Permission is hereby granted, free of charge, to any person obtaining a copy of this
 * software and associated documentation files (the "Software"), to deal in the Software
 * without restriction, including without limitation the rights to use, copy, modify,
 * merge, publish, distribute, sublicense, and/or sell copies of the Software, and to
 * permit persons to whom the Software is furnished to do so, subject to the following
 * conditions: The above copyright notice and this permission notice shall be included in
 * all copies or substantial portions of the Software. THE SOFTWARE IS PROVIDED "AS IS",
 * WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED, INCLUDING BUT NOT LIMITED TO THE
 * WARRANTIES OF MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN
 * NO EVENT SHALL THE AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR
 * OTHER LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT
 * OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE SOFTWARE.
 *
 * One C99 file, no allocation, no library beyond <stdint.h>, <stddef.h> and <string.h>,
 * no assumption on the size of int: for 8-bit and 32-bit microcontrollers alike.
 * Whatever the bytes, it reads only inside the file it is given and writes only inside
 * the buffers it is given; a file whose sizes or offsets do not add up is refused.
 *
 * USE
 *   In exactly one C or C++ file:
 *       #define VELMORA_UNPACK_IMPLEMENTATION
 *       #include "velmora_unpack.h"
 *   elsewhere include it plainly.
 *
 *       vmu_file f;
 *       static uint8_t scratch[...];              // at least vmu_scratch_size(&f)
 *       vmu_result r = vmu_open_memory(&f, packed, packed_size);
 *       if (r == VMU_OK) r = vmu_check_scratch(&f, sizeof scratch);
 *       if (r != VMU_OK) print(vmu_message(r));
 *       // either the whole frame into a buffer of vmu_frame_bytes(&f) bytes ...
 *       r = vmu_decode_frame(&f, k, frame, sizeof frame, scratch, sizeof scratch);
 *       // ... or span by span to a display that keeps what it shows:
 *       r = vmu_draw_frame(&f, k, send_span, display, scratch, sizeof scratch);
 *
 *   A file in external flash or on a card is opened with vmu_open_reader() and a
 *   callback that reads `length` bytes at `offset`.
 *
 *   f.format says what the bytes are (a VMU_FORMAT_ id; f.layout their orders), and an
 *   indexed format's colours are vmu_palette_entry(&f, i, &rgb) for i < f.palette_count.
 *
 *   Every failure is a vmu_result other than VMU_OK, and vmu_message() gives each one a
 *   sentence. A file that failed to open is left with no frames: every later call on it
 *   fails with VMU_ERR_ARGUMENT, and its sizes are 0.
 *
 * THE FILE FORMAT. Every number is unsigned and little-endian. Version 1 holds RGB565
 * words (and an alpha plane); version 2 any pixel format of the converter. Both are
 * described together; what differs is marked.
 *
 *   Header, 24 bytes in version 1, 28 plus the palette in version 2:
 *     0  4  magic "VMPK"
 *     4  1  version, 1 or 2
 *     5  1  layout, the bits the format takes (others 0):
 *             bit 0  words big-endian (high byte first)
 *             bit 1  BGR: red and blue trade places
 *             bit 2  an alpha plane: one alpha byte a pixel, a plane after the first
 *                    (version 1: RGB565A8)
 *             bit 3  version 2: below a byte, the leftmost pixel in the lowest bits (lsb
 *                    first; clear: in the highest); with pages, bit 0 is the top pixel
 *             bit 4  version 2: pages, see below (never with an alpha plane)
 *             bit 5  version 2: inverted, every pixel's bits flipped (padding stays 0)
 *     6  2  width in pixels (>= 1)
 *     8  2  height in pixels (>= 1)
 *    10  2  frame count (1 .. 65534)
 *    12  2  band rows: rows of pixels per band (1 .. height; with pages a multiple of 8,
 *           up to the height rounded up to 8), see below
 *    14  2  plays: how often a clip is shown, 0 = for ever
 *    16  4  largest band payload in bytes (what a band unpacks to)
 *    20  4  largest band stored in bytes (what a band takes in the file)
 *   Version 2 goes on:
 *    24  1  pixel format, one of the VMU_FORMAT_ ids below
 *    25  1  0
 *    26  2  palette entries: 1 .. 2^bits for an indexed format (i1 .. i8: 2^bits;
 *           planes: at most 4), 0 for any other
 *    28     the palette: 3 bytes an entry, red, green, blue, entry 0 first
 *
 *   Pixel formats, by id, with the bits of a pixel in the first plane and the layout bits
 *   each takes (W: bits 0 and 1, C: bit 1, B: bit 3, P: bit 4; every format takes bit 5,
 *   and bit 2 unless it has alpha of its own). Version 1 is id 1 (with bit 2, RGB565A8).
 *     1 rgb565 16 W        2 rgb565a8 16 W +A8   3 argb8565 24 W     4 rgb666 24 C
 *     5 rgb888 24 C        6 xrgb8888 32 W       7 argb8888 32 W     8 rgb444 12 C
 *     9 rgb332 8          10 argb1555 16 W      11 argb4444 16 W    12 grey8 8
 *    13 grey4 4 B         14 grey2 2 B          15 mono 1 B P       16 al88 16
 *    17 a8 8              18 a4 4 B             19 a2 2 B           20 a1 1 B
 *    21 i1 1 B            22 i2 2 B             23 i4 4 B           24 i8 8
 *    25 planes 1 B + a second 1-bit plane
 *   rgb565a8 and planes have a second plane of their own; they take no bit 2. A pixel's
 *   bits are those velmora-convert --pixel-format writes for the format (see its --help).
 *
 *   A frame's bytes are those of the raw frame the converter writes: each plane whole,
 *   one after the other. A plane is `rows` rows of `row bytes`: the first plane's rows
 *   are the pixel rows, each of ceil(width x bits / 8) bytes from the left (a row starts
 *   on a byte; padding bits are 0); an alpha plane's are width bytes; planes' second
 *   plane is shaped as its first. With pages (mono only) the first plane's rows are
 *   pages: ceil(height / 8) of them, each of width bytes, a byte being a column of 8
 *   pixels (the rows past the height 0).
 *
 *   Frame table, 12 bytes per frame, right after the header (and palette):
 *     0  4  offset of the frame from the start of the file
 *     4  4  size of the frame in the file
 *     8  2  delay in milliseconds before the next frame
 *    10  1  method: 0 raw, 1 rle, 2 lz4
 *    11  1  flags: bit 0 = delta (the frame changes the previous one); other bits 0
 *   The frames follow the table in order, each starting where the previous one ends,
 *   the first right after the table, the last ending at the end of the file. The first
 *   frame is never a delta frame.
 *
 *   A frame is cut into bands of `band rows` rows of pixels (the last band may have
 *   fewer), each packed on its own, so that a band can be unpacked into a small scratch
 *   buffer and drawn alone. A band of pixel rows is the same rows of every plane (with
 *   pages, its band rows / 8 pages). The unit of a file is the bytes of a pixel of the
 *   first plane where that is whole bytes (2 for version 1; 1, 2, 3 or 4), and 1 byte
 *   for rgb444 and the formats below a byte. In the frame, each band is:
 *     0  4  stored size S, 4  4  payload size P, then S stored bytes,
 *   which unpack by the frame's method into P payload bytes (P is whole units):
 *     raw  the stored bytes are the payload (S = P);
 *     rle  a control byte c, then: c < 128, a literal stretch of c + 1 units follows;
 *          c >= 128, one unit follows that repeats c - 126 times (2 .. 129); until P
 *          bytes are made, with every stored byte used;
 *     lz4  one LZ4 block (the block format of the LZ4 library, without a frame header)
 *          that unpacks to exactly P bytes, with every stored byte used.
 *   The payload of a band of a key frame (flag clear) is the band's rows of the first
 *   plane, then its rows of the second plane if there is one, then zero bytes up to a
 *   whole unit (version 1: the words row by row, then the alpha bytes row by row and
 *   one zero byte when their count is odd).
 *   The payload of a band of a delta frame is a list of spans, each of
 *     0 2 row y, 2 2 first pixel x, 4 2 count n (>= 1), then the first plane's bytes
 *     of those pixels, then the second plane's bytes of the same pixels, then zero
 *     bytes up to a whole unit for the span (its 6 bytes included),
 *   replacing n pixels of row y from pixel x of the previous frame. With pages, y is a
 *   page and x and n count columns. Below a byte (and for rgb444), a span starts on a
 *   byte and ends on one or at the row's end: its bytes are those from the one holding
 *   pixel x to the one holding pixel x + n - 1. The rows are inside the band and
 *   strictly increasing; an empty payload leaves the band as it was.
 *
 *   A decoded frame (vmu_decode_frame) is the frame's bytes: the raw frame the
 *   converter writes without packing.
 *
 * DELTA FRAMES. vmu_decode_frame() changes the caller's buffer from frame k - 1 to k,
 * and vmu_draw_frame() sends only the spans that differ to a display that keeps what it
 * shows. Each remembers what it last put into which buffer (or sent to which callback
 * and user pointer); when asked for a delta frame whose previous frame is not there, it
 * goes back to the frame's key frame and applies every frame from it, so any frame can
 * be asked for in any order. Call vmu_forget() after changing the buffer or the screen
 * behind the decoder's back.
 */
#ifndef VELMORA_UNPACK_H
#define VELMORA_UNPACK_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VMU_HEADER_BYTES 24u /* version 1; version 2 adds 4 and the palette */
#define VMU_HEADER_V2_BYTES 28u
#define VMU_FRAME_ENTRY_BYTES 12u
#define VMU_BAND_HEADER_BYTES 8u
#define VMU_LAYOUT_BIG_ENDIAN 1u
#define VMU_LAYOUT_BGR 2u
#define VMU_LAYOUT_ALPHA 4u
#define VMU_LAYOUT_LSB_FIRST 8u
#define VMU_LAYOUT_PAGES 16u
#define VMU_LAYOUT_INVERT 32u
#define VMU_FORMAT_RGB565 1u
#define VMU_FORMAT_RGB565A8 2u
#define VMU_FORMAT_ARGB8565 3u
#define VMU_FORMAT_RGB666 4u
#define VMU_FORMAT_RGB888 5u
#define VMU_FORMAT_XRGB8888 6u
#define VMU_FORMAT_ARGB8888 7u
#define VMU_FORMAT_RGB444 8u
#define VMU_FORMAT_RGB332 9u
#define VMU_FORMAT_ARGB1555 10u
#define VMU_FORMAT_ARGB4444 11u
#define VMU_FORMAT_GREY8 12u
#define VMU_FORMAT_GREY4 13u
#define VMU_FORMAT_GREY2 14u
#define VMU_FORMAT_MONO 15u
#define VMU_FORMAT_AL88 16u
#define VMU_FORMAT_A8 17u
#define VMU_FORMAT_A4 18u
#define VMU_FORMAT_A2 19u
#define VMU_FORMAT_A1 20u
#define VMU_FORMAT_I1 21u
#define VMU_FORMAT_I2 22u
#define VMU_FORMAT_I4 23u
#define VMU_FORMAT_I8 24u
#define VMU_FORMAT_PLANES 25u
#define VMU_METHOD_RAW 0u
#define VMU_METHOD_RLE 1u
#define VMU_METHOD_LZ4 2u
#define VMU_FLAG_DELTA 1u
#define VMU_MAX_FRAMES 0xFFFEu

typedef enum vmu_result {
    VMU_OK = 0,
    VMU_ERR_ARGUMENT,      /* a null pointer, a frame number past the last, a file not open */
    VMU_ERR_READ,          /* the read callback failed */
    VMU_ERR_MAGIC,         /* not a packed file */
    VMU_ERR_VERSION,       /* a version this decoder does not know */
    VMU_ERR_HEADER,        /* a header field out of range */
    VMU_ERR_TABLE,         /* frames outside the file, overlapping, or not adding up to it */
    VMU_ERR_FRAME,         /* a frame whose bands do not add up to its size */
    VMU_ERR_DATA,          /* compressed data that does not unpack to its payload */
    VMU_ERR_SPANS,         /* a delta frame's span outside its band or out of order */
    VMU_ERR_BUFFER,        /* the frame buffer is smaller than vmu_frame_bytes() */
    VMU_ERR_SCRATCH,       /* the scratch buffer is smaller than this frame needs */
    VMU_ERR_STOPPED        /* the span callback asked to stop */
} vmu_result;

/* Reads length bytes at offset into dst; returns 0 on success. */
typedef int (*vmu_read_fn)(void *user, uint32_t offset, uint8_t *dst, uint32_t length);

/* Receives count pixels of row y from pixel x (with pages: count columns of page y):
 * the first plane's bytes of them, vmu_span_bytes(file, 0, x, count) bytes from the one
 * holding pixel x (version 1: 2 x count bytes of words in the file's byte order), and
 * the second plane's bytes of the same pixels (with an alpha plane count alpha bytes),
 * NULL without a second plane. Returns 0 to go on, anything else to stop. */
typedef int (*vmu_span_fn)(void *user, uint16_t y, uint16_t x, uint16_t count, const uint8_t *first,
                           const uint8_t *second);

typedef struct vmu_file {
    const uint8_t *memory; /* the file, when opened from memory */
    vmu_read_fn read;
    void *read_user;
    uint32_t size;
    uint16_t width, height, frame_count, band_rows, plays;
    uint8_t version, layout;
    uint8_t format;         /* a VMU_FORMAT_ id; VMU_FORMAT_RGB565 for version 1 */
    uint16_t palette_count; /* entries, read with vmu_palette_entry() */
    uint32_t max_payload, max_stored;
    /* Derived from the header. */
    uint8_t unit;                    /* bytes rle repeats and payloads are whole numbers of */
    uint8_t first_bits, second_bits; /* bits a pixel (a column with pages) takes in each plane; 0: no second plane */
    uint16_t plane_rows, band_plane_rows, table_offset;
    /* What the decoder last put where, for delta frames. */
    const void *buffer_target;
    uint16_t buffer_frame;
    vmu_span_fn draw_target;
    const void *draw_user;
    uint16_t draw_frame;
} vmu_file;

typedef struct vmu_frame_info {
    uint32_t offset, size;
    uint16_t delay_ms;
    uint8_t method;
    uint8_t delta; /* 1 for a delta frame */
} vmu_frame_info;

vmu_result vmu_open_memory(vmu_file *file, const uint8_t *data, uint32_t size);
vmu_result vmu_open_reader(vmu_file *file, vmu_read_fn read, void *user, uint32_t size);
/* A frame's entry in the table; frame < frame_count. */
vmu_result vmu_frame(const vmu_file *file, uint16_t frame, vmu_frame_info *info);
/* Bytes of a decoded frame: every plane (version 1: width x height x 2, plus width x
 * height with RGB565A8). */
uint32_t vmu_frame_bytes(const vmu_file *file);
/* Bytes that pixels [x, x + count) of a row take in plane 0 or 1 (with pages: columns);
 * vmu_span_bytes(file, plane, 0, file->width) is the plane's row. 0 for no such plane. */
uint32_t vmu_span_bytes(const vmu_file *file, uint8_t plane, uint16_t x, uint16_t count);
/* Palette entry `index` (< palette_count) as 0xRRGGBB. */
vmu_result vmu_palette_entry(const vmu_file *file, uint16_t index, uint32_t *rgb);
/* A scratch buffer this large decodes every frame of the file in either mode. */
uint32_t vmu_scratch_size(const vmu_file *file);
/* VMU_ERR_SCRATCH when a scratch buffer of scratch_size bytes is smaller than
 * vmu_scratch_size(), so that some frame may fail to decode; VMU_OK otherwise. A smaller
 * one still decodes the frames that need less (a key frame of a format of one plane
 * unpacks straight into a frame buffer, without scratch); the others fail with
 * VMU_ERR_SCRATCH. */
vmu_result vmu_check_scratch(const vmu_file *file, uint32_t scratch_size);
vmu_result vmu_decode_frame(vmu_file *file, uint16_t frame, uint8_t *buffer, uint32_t buffer_size, uint8_t *scratch,
                            uint32_t scratch_size);
vmu_result vmu_draw_frame(vmu_file *file, uint16_t frame, vmu_span_fn span, void *user, uint8_t *scratch,
                          uint32_t scratch_size);
/* Makes the next delta frame start again from its key frame. */
void vmu_forget(vmu_file *file);
/* A sentence for the result, in English. */
const char *vmu_message(vmu_result result);

/* Unpacks one band's stored bytes; exposed for tests and benchmarks. */
vmu_result vmu_unpack_rle(const uint8_t *src, uint32_t src_size, uint8_t *dst, uint32_t dst_size);
/* Rle of units of `unit` bytes (vmu_unpack_rle: 2). */
vmu_result vmu_unpack_rle_units(const uint8_t *src, uint32_t src_size, uint8_t *dst, uint32_t dst_size, uint8_t unit);
vmu_result vmu_unpack_lz4(const uint8_t *src, uint32_t src_size, uint8_t *dst, uint32_t dst_size);

#ifdef __cplusplus
}
#endif

#endif /* VELMORA_UNPACK_H */

#ifdef VELMORA_UNPACK_IMPLEMENTATION
#ifndef VELMORA_UNPACK_IMPLEMENTED
#define VELMORA_UNPACK_IMPLEMENTED

#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VMU_NO_FRAME 0xFFFFu

static uint16_t vmu_u16(const uint8_t *p) { return (uint16_t)(p[0] | ((uint16_t)p[1] << 8)); }

static uint32_t vmu_u32(const uint8_t *p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

/* Reads bytes [offset, offset + length) of the file into dst; the range is checked. */
static vmu_result vmu_read(const vmu_file *file, uint32_t offset, uint8_t *dst, uint32_t length) {
    if (offset > file->size || length > file->size - offset)
        return VMU_ERR_TABLE;
    if (length == 0)
        return VMU_OK;
    if (file->memory) {
        memcpy(dst, file->memory + offset, length);
        return VMU_OK;
    }
    return file->read(file->read_user, offset, dst, length) == 0 ? VMU_OK : VMU_ERR_READ;
}

/* Per format id - 1: the bits of a pixel in the first plane, then the layout bits it
 * takes with two of its own: */
#define VMU_KIND_PALETTE 64u    /* indexed: a palette of 1 .. 2^bits entries */
#define VMU_KIND_OWN_PLANE 128u /* a second plane of its own: alpha bytes, or with a palette a 1-bit plane */
#define VMU_W (VMU_LAYOUT_BIG_ENDIAN | VMU_LAYOUT_BGR | VMU_LAYOUT_INVERT)
#define VMU_C (VMU_LAYOUT_BGR | VMU_LAYOUT_INVERT)
#define VMU_B (VMU_LAYOUT_LSB_FIRST | VMU_LAYOUT_INVERT)
#define VMU_I VMU_LAYOUT_INVERT
#define VMU_A VMU_LAYOUT_ALPHA
#define VMU_P VMU_KIND_PALETTE
#define VMU_FORMAT_COUNT 25u
static const uint8_t vmu_formats[VMU_FORMAT_COUNT][2] = {
    {16, VMU_W | VMU_A},                        /*  1 rgb565 */
    {16, VMU_W | VMU_KIND_OWN_PLANE},           /*  2 rgb565a8 */
    {24, VMU_W},                                /*  3 argb8565 */
    {24, VMU_C | VMU_A},                        /*  4 rgb666 */
    {24, VMU_C | VMU_A},                        /*  5 rgb888 */
    {32, VMU_W | VMU_A},                        /*  6 xrgb8888 */
    {32, VMU_W},                                /*  7 argb8888 */
    {12, VMU_C | VMU_A},                        /*  8 rgb444 */
    {8, VMU_I | VMU_A},                         /*  9 rgb332 */
    {16, VMU_W},                                /* 10 argb1555 */
    {16, VMU_W},                                /* 11 argb4444 */
    {8, VMU_I | VMU_A},                         /* 12 grey8 */
    {4, VMU_B | VMU_A},                         /* 13 grey4 */
    {2, VMU_B | VMU_A},                         /* 14 grey2 */
    {1, VMU_B | VMU_LAYOUT_PAGES | VMU_A},      /* 15 mono */
    {16, VMU_I},                                /* 16 al88 */
    {8, VMU_I},                                 /* 17 a8 */
    {4, VMU_B},                                 /* 18 a4 */
    {2, VMU_B},                                 /* 19 a2 */
    {1, VMU_B},                                 /* 20 a1 */
    {1, VMU_B | VMU_A | VMU_P},                 /* 21 i1 */
    {2, VMU_B | VMU_A | VMU_P},                 /* 22 i2 */
    {4, VMU_B | VMU_A | VMU_P},                 /* 23 i4 */
    {8, VMU_I | VMU_A | VMU_P},                 /* 24 i8 */
    {1, VMU_B | VMU_P | VMU_KIND_OWN_PLANE},    /* 25 planes */
};

/* Bytes from the one holding pixel `from` to the one holding pixel `to` - 1, pixels
 * of `bits` each. */
static uint32_t vmu_bytes_between(uint16_t from, uint16_t to, uint8_t bits) {
    return (((uint32_t)to * bits + 7u) >> 3) - (((uint32_t)from * bits) >> 3);
}

static uint32_t vmu_whole_units(const vmu_file *file, uint32_t bytes) {
    uint32_t rest = bytes % file->unit;
    return rest ? bytes + (file->unit - rest) : bytes;
}

/* Bytes of a row of every plane together. */
static uint32_t vmu_row_bytes(const vmu_file *file) {
    return vmu_bytes_between(0, file->width, file->first_bits) + vmu_bytes_between(0, file->width, file->second_bits);
}

/* The payload of a key frame's band of `rows` rows of the planes. */
static uint32_t vmu_key_band_payload(const vmu_file *file, uint16_t rows) {
    return vmu_whole_units(file, vmu_row_bytes(file) * rows);
}

static vmu_result vmu_check_header(vmu_file *file, const uint8_t *h) {
    uint8_t bits = 16, kind = VMU_LAYOUT_BIG_ENDIAN | VMU_LAYOUT_BGR | VMU_LAYOUT_ALPHA, pages;
    uint32_t row;
    if (memcmp(h, "VMPK", 4) != 0)
        return VMU_ERR_MAGIC;
    if (h[4] != 1 && h[4] != 2)
        return VMU_ERR_VERSION;
    file->version = h[4];
    file->layout = h[5];
    file->width = vmu_u16(h + 6);
    file->height = vmu_u16(h + 8);
    file->frame_count = vmu_u16(h + 10);
    file->band_rows = vmu_u16(h + 12);
    file->plays = vmu_u16(h + 14);
    file->max_payload = vmu_u32(h + 16);
    file->max_stored = vmu_u32(h + 20);
    file->format = VMU_FORMAT_RGB565;
    file->table_offset = VMU_HEADER_BYTES;
    if (file->version == 2) {
        if (h[24] == 0 || h[24] > VMU_FORMAT_COUNT || h[25] != 0)
            return VMU_ERR_HEADER;
        file->format = h[24];
        bits = vmu_formats[h[24] - 1u][0];
        kind = vmu_formats[h[24] - 1u][1];
        file->palette_count = vmu_u16(h + 26);
        /* planes: two bits a pixel, so four entries at most */
        if ((kind & VMU_KIND_PALETTE)
                ? file->palette_count == 0 || file->palette_count > (1u << (kind & VMU_KIND_OWN_PLANE ? 2 : bits))
                : file->palette_count != 0)
            return VMU_ERR_HEADER;
        file->table_offset = (uint16_t)(VMU_HEADER_V2_BYTES + 3u * file->palette_count);
        if (file->table_offset > file->size)
            return VMU_ERR_HEADER;
    }
    pages = (file->layout & VMU_LAYOUT_PAGES) ? 3 : 0;
    file->first_bits = pages ? 8 : bits;
    file->second_bits = (kind & VMU_KIND_OWN_PLANE)         ? ((kind & VMU_KIND_PALETTE) ? bits : 8)
                        : (file->layout & VMU_LAYOUT_ALPHA) ? 8
                                                            : 0;
    file->unit = (bits & 7u) ? 1 : (uint8_t)(bits >> 3);
    file->plane_rows = (uint16_t)(((uint32_t)file->height + (1u << pages) - 1u) >> pages);
    file->band_plane_rows = (uint16_t)(file->band_rows >> pages);
    if ((file->layout & ~(kind & 63u)) != 0 || (pages && (file->layout & VMU_LAYOUT_ALPHA)) || file->width == 0 ||
        file->height == 0 || file->frame_count == 0 || file->frame_count > VMU_MAX_FRAMES || file->band_rows == 0 ||
        file->band_rows > ((uint32_t)file->plane_rows << pages) || (file->band_rows & ((1u << pages) - 1u)))
        return VMU_ERR_HEADER;
    /* A frame of at most 0xFFFFFFFF bytes, with its band's padding. */
    row = vmu_row_bytes(file);
    if (file->plane_rows > (0xFFFFFFFFu - (file->unit - 1u)) / row)
        return VMU_ERR_HEADER;
    if (file->max_payload < vmu_key_band_payload(file, file->band_plane_rows) || file->max_payload % file->unit ||
        file->max_stored > file->size || file->max_payload > 0xFFFFFFFFu - file->max_stored)
        return VMU_ERR_HEADER;
    return VMU_OK;
}

static vmu_result vmu_read_entry(const vmu_file *file, uint16_t frame, vmu_frame_info *info) {
    uint8_t e[VMU_FRAME_ENTRY_BYTES];
    vmu_result r = vmu_read(file, file->table_offset + (uint32_t)frame * VMU_FRAME_ENTRY_BYTES, e, sizeof e);
    if (r != VMU_OK)
        return r;
    info->offset = vmu_u32(e);
    info->size = vmu_u32(e + 4);
    info->delay_ms = vmu_u16(e + 8);
    info->method = e[10];
    info->delta = (uint8_t)(e[11] & VMU_FLAG_DELTA);
    if (info->method > VMU_METHOD_LZ4 || (e[11] & ~VMU_FLAG_DELTA) != 0 || (frame == 0 && info->delta))
        return VMU_ERR_TABLE;
    return VMU_OK;
}

/* The frames must tile the file from the end of the table to its end. */
static vmu_result vmu_check_table(const vmu_file *file) {
    uint32_t expected = file->table_offset + (uint32_t)file->frame_count * VMU_FRAME_ENTRY_BYTES;
    uint16_t k;
    vmu_frame_info info;
    if (expected > file->size)
        return VMU_ERR_TABLE;
    for (k = 0; k < file->frame_count; ++k) {
        vmu_result r = vmu_read_entry(file, k, &info);
        if (r != VMU_OK)
            return r;
        if (info.offset != expected || info.size > file->size - expected)
            return VMU_ERR_TABLE;
        expected += info.size;
    }
    return expected == file->size ? VMU_OK : VMU_ERR_TABLE;
}

static vmu_result vmu_open(vmu_file *file) {
    uint8_t header[VMU_HEADER_V2_BYTES];
    vmu_result r;
    if (file->size < VMU_HEADER_BYTES) {
        /* Too short for a header: a packed file cut short, or not a packed file at all. */
        r = file->size >= 4u ? vmu_read(file, 0, header, 4u) : VMU_ERR_MAGIC;
        if (r == VMU_OK)
            r = memcmp(header, "VMPK", 4) == 0 ? VMU_ERR_HEADER : VMU_ERR_MAGIC;
    } else {
        r = vmu_read(file, 0, header, VMU_HEADER_BYTES);
        if (r == VMU_OK && header[4] == 2 && memcmp(header, "VMPK", 4) == 0)
            r = file->size < VMU_HEADER_V2_BYTES ? VMU_ERR_HEADER
                                                 : vmu_read(file, VMU_HEADER_BYTES, header + VMU_HEADER_BYTES, 4u);
        if (r == VMU_OK)
            r = vmu_check_header(file, header);
        if (r == VMU_OK)
            r = vmu_check_table(file);
    }
    /* A refused file keeps nothing of what was read: no frames, no sizes. */
    if (r != VMU_OK)
        memset(file, 0, sizeof *file);
    vmu_forget(file);
    return r;
}

vmu_result vmu_open_memory(vmu_file *file, const uint8_t *data, uint32_t size) {
    if (!file || !data)
        return VMU_ERR_ARGUMENT;
    memset(file, 0, sizeof *file);
    file->memory = data;
    file->size = size;
    return vmu_open(file);
}

vmu_result vmu_open_reader(vmu_file *file, vmu_read_fn read, void *user, uint32_t size) {
    if (!file || !read)
        return VMU_ERR_ARGUMENT;
    memset(file, 0, sizeof *file);
    file->read = read;
    file->read_user = user;
    file->size = size;
    return vmu_open(file);
}

vmu_result vmu_frame(const vmu_file *file, uint16_t frame, vmu_frame_info *info) {
    if (!file || !info || frame >= file->frame_count)
        return VMU_ERR_ARGUMENT;
    return vmu_read_entry(file, frame, info);
}

uint32_t vmu_frame_bytes(const vmu_file *file) {
    if (!file)
        return 0;
    return vmu_row_bytes(file) * file->plane_rows;
}

uint32_t vmu_span_bytes(const vmu_file *file, uint8_t plane, uint16_t x, uint16_t count) {
    uint8_t bits;
    if (!file || plane > 1 || x > file->width || count > file->width - x)
        return 0;
    bits = plane ? file->second_bits : file->first_bits;
    return vmu_bytes_between(x, (uint16_t)(x + count), bits);
}

vmu_result vmu_palette_entry(const vmu_file *file, uint16_t index, uint32_t *rgb) {
    uint8_t e[3];
    vmu_result r;
    if (!file || !rgb || index >= file->palette_count)
        return VMU_ERR_ARGUMENT;
    r = vmu_read(file, VMU_HEADER_V2_BYTES + 3u * index, e, 3u);
    if (r == VMU_OK)
        *rgb = (uint32_t)e[0] << 16 | (uint32_t)e[1] << 8 | e[2];
    return r;
}

uint32_t vmu_scratch_size(const vmu_file *file) {
    if (!file)
        return 0;
    return file->max_payload + (file->memory ? 0u : file->max_stored);
}

vmu_result vmu_check_scratch(const vmu_file *file, uint32_t scratch_size) {
    if (!file || file->frame_count == 0)
        return VMU_ERR_ARGUMENT;
    return scratch_size < vmu_scratch_size(file) ? VMU_ERR_SCRATCH : VMU_OK;
}

void vmu_forget(vmu_file *file) {
    if (!file)
        return;
    file->buffer_target = NULL;
    file->buffer_frame = VMU_NO_FRAME;
    file->draw_target = NULL;
    file->draw_user = NULL;
    file->draw_frame = VMU_NO_FRAME;
}

const char *vmu_message(vmu_result result) {
    switch (result) {
    case VMU_OK: return "no error";
    case VMU_ERR_ARGUMENT: return "a null pointer, a frame number past the last, or a file that is not open";
    case VMU_ERR_READ: return "the packed file could not be read";
    case VMU_ERR_MAGIC: return "not a packed file";
    case VMU_ERR_VERSION: return "a packed file of a later version";
    case VMU_ERR_HEADER: return "the packed file's header is invalid";
    case VMU_ERR_TABLE: return "the packed file's frames lie outside it or do not add up to its size";
    case VMU_ERR_FRAME: return "a frame's bands do not add up to its size";
    case VMU_ERR_DATA: return "a frame's compressed data is corrupt";
    case VMU_ERR_SPANS: return "a delta frame's spans lie outside the frame";
    case VMU_ERR_BUFFER: return "the frame buffer is smaller than vmu_frame_bytes()";
    case VMU_ERR_SCRATCH: return "the scratch buffer is smaller than vmu_scratch_size()";
    case VMU_ERR_STOPPED: return "stopped by the span callback";
    }
    return "unknown error";
}

vmu_result vmu_unpack_rle_units(const uint8_t *src, uint32_t src_size, uint8_t *dst, uint32_t dst_size, uint8_t unit) {
    uint32_t in = 0, out = 0;
    while (out < dst_size) {
        uint32_t c, n;
        if (in >= src_size)
            return VMU_ERR_DATA;
        c = src[in++];
        n = (c < 128u ? c + 1u : c - 126u) * unit;
        if (n > dst_size - out)
            return VMU_ERR_DATA;
        if (c < 128u) {
            if (n > src_size - in)
                return VMU_ERR_DATA;
            memcpy(dst + out, src + in, n);
            in += n;
        } else {
            /* A unit of one byte value repeated is a memset; another is made once, then
             * each copy doubles the stretch of it already made. */
            uint32_t made = 1;
            if (src_size - in < unit)
                return VMU_ERR_DATA;
            while (made < unit && src[in + made] == src[in])
                ++made;
            if (made == unit) {
                memset(dst + out, src[in], n);
            } else {
                memcpy(dst + out, src + in, unit);
                for (made = unit; made < n;) {
                    uint32_t more = n - made < made ? n - made : made;
                    memcpy(dst + out + made, dst + out, more);
                    made += more;
                }
            }
            in += unit;
        }
        out += n;
    }
    return in == src_size ? VMU_OK : VMU_ERR_DATA;
}

vmu_result vmu_unpack_rle(const uint8_t *src, uint32_t src_size, uint8_t *dst, uint32_t dst_size) {
    return vmu_unpack_rle_units(src, src_size, dst, dst_size, 2);
}

/* An LZ4 length: the 4-bit field, plus bytes of 255 and a final byte below 255. */
static int vmu_lz4_length(const uint8_t *src, uint32_t src_size, uint32_t *in, uint32_t *length) {
    if (*length == 15u) {
        uint8_t b;
        do {
            if (*in >= src_size)
                return 0;
            b = src[(*in)++];
            if (*length > 0xFFFFFFFFu - 255u)
                return 0;
            *length += b;
        } while (b == 255u);
    }
    return 1;
}

/* Most literal runs and matches are short: copied 8 bytes at a time, which may copy up
 * to 7 bytes more than asked. Only used where both buffers have VMU_SHORT bytes left, so
 * the extra bytes stay inside them; the extra output is overwritten by what follows,
 * since a block must fill its output exactly. Chunks of 8 never overlap when the source
 * is at least 8 bytes behind. */
#define VMU_SHORT 32u

static void vmu_copy_short(uint8_t *dst, const uint8_t *src, uint32_t length) {
    uint32_t i;
    for (i = 0; i < length; i += 8u)
        memcpy(dst + i, src + i, 8);
}

vmu_result vmu_unpack_lz4(const uint8_t *src, uint32_t src_size, uint8_t *dst, uint32_t dst_size) {
    uint32_t in = 0, out = 0;
    if (src_size == 0)
        return dst_size == 0 ? VMU_OK : VMU_ERR_DATA;
    for (;;) {
        uint32_t token, literals, offset, match;
        if (in >= src_size)
            return VMU_ERR_DATA;
        token = src[in++];
        literals = token >> 4;
        if (!vmu_lz4_length(src, src_size, &in, &literals))
            return VMU_ERR_DATA;
        if (literals > src_size - in || literals > dst_size - out)
            return VMU_ERR_DATA;
        if (literals <= VMU_SHORT && src_size - in >= VMU_SHORT && dst_size - out >= VMU_SHORT)
            vmu_copy_short(dst + out, src + in, literals);
        else
            memcpy(dst + out, src + in, literals);
        in += literals;
        out += literals;
        if (in == src_size)
            break; /* the last sequence has literals only */
        if (src_size - in < 2u)
            return VMU_ERR_DATA;
        offset = vmu_u16(src + in);
        in += 2u;
        if (offset == 0 || offset > out)
            return VMU_ERR_DATA;
        match = token & 15u;
        if (!vmu_lz4_length(src, src_size, &in, &match))
            return VMU_ERR_DATA;
        if (match > 0xFFFFFFFFu - 4u)
            return VMU_ERR_DATA;
        match += 4u;
        if (match > dst_size - out)
            return VMU_ERR_DATA;
        if (offset >= 8u && match <= VMU_SHORT && dst_size - out >= VMU_SHORT) {
            vmu_copy_short(dst + out, dst + out - offset, match);
            out += match;
        } else if (offset >= match) {
            memcpy(dst + out, dst + out - offset, match);
            out += match;
        } else {
            /* Overlapping: a pattern of `offset` bytes repeated. Each copy doubles the
             * stretch of pattern behind the cursor, so the distance doubles too. */
            uint32_t distance = offset;
            while (match > 0) {
                uint32_t n = match < distance ? match : distance;
                memcpy(dst + out, dst + out - distance, n);
                out += n;
                match -= n;
                if (distance <= 0x7FFFFFFFu)
                    distance *= 2u;
            }
        }
    }
    return out == dst_size ? VMU_OK : VMU_ERR_DATA;
}

/* Where a decode goes: a frame buffer, or a span callback. */
typedef struct vmu_target {
    uint8_t *buffer;
    vmu_span_fn span;
    void *user;
} vmu_target;

/* Pixels [x, x + n) of row y of the planes, whose bytes are at first and second. */
static vmu_result vmu_emit(const vmu_file *file, const vmu_target *t, uint16_t y, uint16_t x, uint16_t n,
                           const uint8_t *first, const uint8_t *second) {
    if (t->buffer) {
        /* The first plane, then the second where there is one. */
        uint8_t *plane = t->buffer;
        const uint8_t *from = first;
        uint8_t bits = file->first_bits, k;
        for (k = 0; k < 2 && from; ++k) {
            uint32_t row = vmu_bytes_between(0, file->width, bits);
            memcpy(plane + (uint32_t)y * row + (((uint32_t)x * bits) >> 3), from,
                   vmu_bytes_between(x, (uint16_t)(x + n), bits));
            plane += row * file->plane_rows;
            from = second;
            bits = file->second_bits;
        }
        return VMU_OK;
    }
    return t->span(t->user, y, x, n, first, second) == 0 ? VMU_OK : VMU_ERR_STOPPED;
}

static vmu_result vmu_emit_key_band(const vmu_file *file, const vmu_target *t, uint16_t y0, uint16_t rows,
                                    const uint8_t *payload) {
    uint32_t first = vmu_bytes_between(0, file->width, file->first_bits);
    uint32_t second = vmu_bytes_between(0, file->width, file->second_bits);
    uint16_t r;
    for (r = 0; r < rows; ++r) {
        vmu_result res = vmu_emit(file, t, (uint16_t)(y0 + r), 0, file->width, payload + (uint32_t)r * first,
                                  second ? payload + first * rows + (uint32_t)r * second : NULL);
        if (res != VMU_OK)
            return res;
    }
    return VMU_OK;
}

static vmu_result vmu_emit_spans(const vmu_file *file, const vmu_target *t, uint16_t y0, uint16_t rows,
                                 const uint8_t *p, uint32_t size) {
    uint32_t at = 0, next_row = y0;
    while (at < size) {
        uint32_t y, x, n, first, need;
        vmu_result res;
        if (size - at < 6u)
            return VMU_ERR_SPANS;
        y = vmu_u16(p + at);
        x = vmu_u16(p + at + 2);
        n = vmu_u16(p + at + 4);
        if (y < next_row || y >= (uint32_t)y0 + rows || n == 0 || x >= file->width || n > file->width - x ||
            ((x * file->first_bits) & 7u) || (((x + n) * file->first_bits) & 7u && x + n != file->width))
            return VMU_ERR_SPANS;
        first = vmu_bytes_between((uint16_t)x, (uint16_t)(x + n), file->first_bits);
        need = vmu_whole_units(file, 6u + first + vmu_bytes_between((uint16_t)x, (uint16_t)(x + n), file->second_bits));
        if (need > size - at)
            return VMU_ERR_SPANS;
        res = vmu_emit(file, t, (uint16_t)y, (uint16_t)x, (uint16_t)n, p + at + 6u,
                       file->second_bits ? p + at + 6u + first : NULL);
        if (res != VMU_OK)
            return res;
        at += need;
        next_row = y + 1u;
    }
    return VMU_OK;
}

static vmu_result vmu_unpack(const vmu_file *file, uint8_t method, const uint8_t *src, uint32_t s, uint8_t *dst,
                             uint32_t p) {
    if (method == VMU_METHOD_RLE)
        return vmu_unpack_rle_units(src, s, dst, p, file->unit);
    if (method == VMU_METHOD_LZ4)
        return vmu_unpack_lz4(src, s, dst, p);
    if (s != p)
        return VMU_ERR_FRAME;
    if (p != 0) /* an empty band may come with no scratch buffer at all */
        memcpy(dst, src, p);
    return VMU_OK;
}

/* Decodes one frame onto the target, which must hold the previous frame if it is a
 * delta frame. */
static vmu_result vmu_apply_frame(const vmu_file *file, uint16_t frame, const vmu_target *t, uint8_t *scratch,
                                  uint32_t scratch_size) {
    vmu_frame_info info;
    uint32_t at, end;
    uint16_t y0 = 0;
    int direct = t->buffer && !file->second_bits;
    vmu_result r = vmu_read_entry(file, frame, &info);
    if (r != VMU_OK)
        return r;
    /* Checked at opening; again here, since bytes read through a callback may change. */
    if (info.offset > file->size || info.size > file->size - info.offset)
        return VMU_ERR_TABLE;
    at = info.offset;
    end = info.offset + info.size;
    while (y0 < file->plane_rows) {
        uint8_t band[VMU_BAND_HEADER_BYTES];
        uint16_t rows =
            (uint16_t)(file->plane_rows - y0 < file->band_plane_rows ? file->plane_rows - y0 : file->band_plane_rows);
        uint32_t s, p;
        uint8_t *payload;
        const uint8_t *stored;
        if (end - at < VMU_BAND_HEADER_BYTES)
            return VMU_ERR_FRAME;
        r = vmu_read(file, at, band, sizeof band);
        if (r != VMU_OK)
            return r;
        at += VMU_BAND_HEADER_BYTES;
        s = vmu_u32(band);
        p = vmu_u32(band + 4);
        if (s > end - at || p % file->unit || p > file->max_payload || s > file->max_stored ||
            (!info.delta && p != vmu_key_band_payload(file, rows)))
            return VMU_ERR_FRAME;
        /* A key band of one plane unpacks straight into the frame buffer; anything else
         * into the scratch buffer. */
        if (!info.delta && direct) {
            payload = t->buffer + (uint32_t)y0 * vmu_bytes_between(0, file->width, file->first_bits);
        } else {
            if (scratch_size < p)
                return VMU_ERR_SCRATCH;
            payload = scratch;
        }
        if (file->memory) {
            stored = file->memory + at;
        } else if (info.method == VMU_METHOD_RAW) {
            stored = payload; /* read in place below */
        } else {
            if (p > scratch_size || s > scratch_size - p)
                return VMU_ERR_SCRATCH;
            r = vmu_read(file, at, scratch + p, s);
            if (r != VMU_OK)
                return r;
            stored = scratch + p;
        }
        if (stored == payload) {
            if (s != p)
                return VMU_ERR_FRAME;
            r = vmu_read(file, at, payload, p);
        } else {
            r = vmu_unpack(file, info.method, stored, s, payload, p);
        }
        if (r != VMU_OK)
            return r;
        if (info.delta)
            r = vmu_emit_spans(file, t, y0, rows, payload, p);
        else if (!direct)
            r = vmu_emit_key_band(file, t, y0, rows, payload);
        if (r != VMU_OK)
            return r;
        at += s;
        y0 = (uint16_t)(y0 + rows);
    }
    return at == end ? VMU_OK : VMU_ERR_FRAME;
}

/* Decodes frame onto a target that holds frame `held` (VMU_NO_FRAME: unknown), from
 * the key frame before it where the previous frame is not there. */
static vmu_result vmu_decode_onto(const vmu_file *file, uint16_t frame, uint16_t held, const vmu_target *t,
                                  uint8_t *scratch, uint32_t scratch_size, uint16_t *now_held) {
    uint16_t k = frame;
    vmu_result r;
    vmu_frame_info info;
    for (;;) {
        r = vmu_read_entry(file, k, &info);
        if (r != VMU_OK)
            return r;
        if (!info.delta || (held != VMU_NO_FRAME && held + 1u == k))
            break;
        --k; /* frame 0 is never a delta frame */
    }
    for (; k <= frame; ++k) {
        *now_held = VMU_NO_FRAME;
        r = vmu_apply_frame(file, k, t, scratch, scratch_size);
        if (r != VMU_OK)
            return r;
        *now_held = k;
    }
    return VMU_OK;
}

vmu_result vmu_decode_frame(vmu_file *file, uint16_t frame, uint8_t *buffer, uint32_t buffer_size, uint8_t *scratch,
                            uint32_t scratch_size) {
    vmu_target t;
    uint16_t held;
    if (!file || !buffer || frame >= file->frame_count || (!scratch && scratch_size))
        return VMU_ERR_ARGUMENT;
    if (buffer_size < vmu_frame_bytes(file))
        return VMU_ERR_BUFFER;
    t.buffer = buffer;
    t.span = NULL;
    t.user = NULL;
    held = file->buffer_target == buffer ? file->buffer_frame : VMU_NO_FRAME;
    file->buffer_target = buffer;
    return vmu_decode_onto(file, frame, held, &t, scratch, scratch_size, &file->buffer_frame);
}

vmu_result vmu_draw_frame(vmu_file *file, uint16_t frame, vmu_span_fn span, void *user, uint8_t *scratch,
                          uint32_t scratch_size) {
    vmu_target t;
    uint16_t held;
    if (!file || !span || frame >= file->frame_count || (!scratch && scratch_size))
        return VMU_ERR_ARGUMENT;
    t.buffer = NULL;
    t.span = span;
    t.user = user;
    held = file->draw_target == span && file->draw_user == user ? file->draw_frame : VMU_NO_FRAME;
    file->draw_target = span;
    file->draw_user = user;
    return vmu_decode_onto(file, frame, held, &t, scratch, scratch_size, &file->draw_frame);
}

#ifdef __cplusplus
}
#endif

#endif /* VELMORA_UNPACK_IMPLEMENTED */
#endif /* VELMORA_UNPACK_IMPLEMENTATION */
