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
 *   Every failure is a vmu_result other than VMU_OK, and vmu_message() gives each one a
 *   sentence. A file that failed to open is left with no frames: every later call on it
 *   fails with VMU_ERR_ARGUMENT, and its sizes are 0.
 *
 * THE FILE FORMAT (version 1). Every number is unsigned and little-endian.
 *
 *   Header, 24 bytes:
 *     0  4  magic "VMPK"
 *     4  1  version, 1
 *     5  1  layout: bit 0 = words big-endian (high byte first), bit 1 = BGR (blue in the
 *           high five bits), bit 2 = RGB565A8 (an alpha byte per pixel); other bits 0
 *     6  2  width in pixels (>= 1)
 *     8  2  height in pixels (>= 1)
 *    10  2  frame count (1 .. 65534)
 *    12  2  band rows: rows per band (1 .. height), see below
 *    14  2  plays: how often a clip is shown, 0 = for ever
 *    16  4  largest band payload in bytes (what a band unpacks to)
 *    20  4  largest band stored in bytes (what a band takes in the file)
 *   Frame table, 12 bytes per frame, right after the header:
 *     0  4  offset of the frame from the start of the file
 *     4  4  size of the frame in the file
 *     8  2  delay in milliseconds before the next frame
 *    10  1  method: 0 raw, 1 rle, 2 lz4
 *    11  1  flags: bit 0 = delta (the frame changes the previous one); other bits 0
 *   The frames follow the table in order, each starting where the previous one ends,
 *   the first right after the table, the last ending at the end of the file. The first
 *   frame is never a delta frame.
 *
 *   A frame is cut into bands of `band rows` rows (the last band may have fewer), each
 *   packed on its own, so that a band can be unpacked into a small scratch buffer. In
 *   the frame, each band is:
 *     0  4  stored size S, 4  4  payload size P, then S stored bytes,
 *   which unpack by the frame's method into P payload bytes (P is even):
 *     raw  the stored bytes are the payload (S = P);
 *     rle  a control byte c, then: c < 128, a literal stretch of c + 1 two-byte units
 *          follows; c >= 128, one two-byte unit follows that repeats c - 126 times
 *          (2 .. 129); until P bytes are made, with every stored byte used;
 *     lz4  one LZ4 block (the block format of the LZ4 library, without a frame header)
 *          that unpacks to exactly P bytes, with every stored byte used.
 *   The payload of a band of a key frame (flag clear) is the band's words, row by row
 *   from the left, two bytes each in the file's byte order; with RGB565A8 the band's
 *   alpha bytes follow, row by row, and one zero byte pads them to an even count.
 *   The payload of a band of a delta frame is a list of spans, each of
 *     0 2 row y, 2 2 first column x, 4 2 count n (>= 1), n words, and with RGB565A8
 *     n alpha bytes and a zero byte if n is odd,
 *   replacing n pixels of row y from column x of the previous frame; the rows are
 *   inside the band and strictly increasing; an empty payload leaves the band as it was.
 *
 *   A decoded frame (vmu_decode_frame) is width x height words row by row, in the
 *   file's byte order, followed with RGB565A8 by width x height alpha bytes: it is the
 *   raw frame the converter writes without packing.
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

#define VMU_HEADER_BYTES 24u
#define VMU_FRAME_ENTRY_BYTES 12u
#define VMU_BAND_HEADER_BYTES 8u
#define VMU_LAYOUT_BIG_ENDIAN 1u
#define VMU_LAYOUT_BGR 2u
#define VMU_LAYOUT_ALPHA 4u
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

/* Receives count pixels of row y from column x: 2 x count bytes of words in the file's
 * byte order, and with RGB565A8 count alpha bytes (alpha is NULL otherwise). Returns 0
 * to go on, anything else to stop. */
typedef int (*vmu_span_fn)(void *user, uint16_t y, uint16_t x, uint16_t count, const uint8_t *words,
                           const uint8_t *alpha);

typedef struct vmu_file {
    const uint8_t *memory; /* the file, when opened from memory */
    vmu_read_fn read;
    void *read_user;
    uint32_t size;
    uint16_t width, height, frame_count, band_rows, plays;
    uint8_t layout;
    uint32_t max_payload, max_stored;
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
/* Bytes of a decoded frame: width x height x 2, plus width x height with RGB565A8. */
uint32_t vmu_frame_bytes(const vmu_file *file);
/* A scratch buffer this large decodes every frame of the file in either mode. */
uint32_t vmu_scratch_size(const vmu_file *file);
/* VMU_ERR_SCRATCH when a scratch buffer of scratch_size bytes is smaller than
 * vmu_scratch_size(), so that some frame may fail to decode; VMU_OK otherwise. A smaller
 * one still decodes the frames that need less (a key frame of RGB565 unpacks straight
 * into a frame buffer, without scratch); the others fail with VMU_ERR_SCRATCH. */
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

static uint32_t vmu_alpha_bytes(const vmu_file *file, uint32_t pixels) {
    return (file->layout & VMU_LAYOUT_ALPHA) ? pixels + (pixels & 1u) : 0u;
}

/* The payload of a key frame's band of `rows` rows. */
static uint32_t vmu_key_band_payload(const vmu_file *file, uint16_t rows) {
    uint32_t pixels = (uint32_t)file->width * rows;
    return pixels * 2u + vmu_alpha_bytes(file, pixels);
}

static vmu_result vmu_check_header(vmu_file *file, const uint8_t *h) {
    uint32_t pixels, limit;
    if (memcmp(h, "VMPK", 4) != 0)
        return VMU_ERR_MAGIC;
    if (h[4] != 1)
        return VMU_ERR_VERSION;
    file->layout = h[5];
    file->width = vmu_u16(h + 6);
    file->height = vmu_u16(h + 8);
    file->frame_count = vmu_u16(h + 10);
    file->band_rows = vmu_u16(h + 12);
    file->plays = vmu_u16(h + 14);
    file->max_payload = vmu_u32(h + 16);
    file->max_stored = vmu_u32(h + 20);
    if ((file->layout & ~7u) != 0 || file->width == 0 || file->height == 0 || file->frame_count == 0 ||
        file->frame_count > VMU_MAX_FRAMES || file->band_rows == 0 || file->band_rows > file->height)
        return VMU_ERR_HEADER;
    /* A frame of at most 0xFFFFFFFF bytes: 3 bytes a pixel with alpha, and one pad. */
    pixels = (uint32_t)file->width * file->height;
    limit = (file->layout & VMU_LAYOUT_ALPHA) ? 0xFFFFFFFEu / 3u : 0xFFFFFFFFu / 2u;
    if (pixels > limit)
        return VMU_ERR_HEADER;
    if (file->max_payload < vmu_key_band_payload(file, file->band_rows) || (file->max_payload & 1u) ||
        file->max_stored > file->size || file->max_payload > 0xFFFFFFFFu - file->max_stored)
        return VMU_ERR_HEADER;
    return VMU_OK;
}

static vmu_result vmu_read_entry(const vmu_file *file, uint16_t frame, vmu_frame_info *info) {
    uint8_t e[VMU_FRAME_ENTRY_BYTES];
    vmu_result r = vmu_read(file, VMU_HEADER_BYTES + (uint32_t)frame * VMU_FRAME_ENTRY_BYTES, e, sizeof e);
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
    uint32_t expected = VMU_HEADER_BYTES + (uint32_t)file->frame_count * VMU_FRAME_ENTRY_BYTES;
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
    uint8_t header[VMU_HEADER_BYTES];
    vmu_result r;
    if (file->size < VMU_HEADER_BYTES) {
        /* Too short for a header: a packed file cut short, or not a packed file at all. */
        r = file->size >= 4u ? vmu_read(file, 0, header, 4u) : VMU_ERR_MAGIC;
        if (r == VMU_OK)
            r = memcmp(header, "VMPK", 4) == 0 ? VMU_ERR_HEADER : VMU_ERR_MAGIC;
    } else {
        r = vmu_read(file, 0, header, sizeof header);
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
    uint32_t pixels;
    if (!file)
        return 0;
    pixels = (uint32_t)file->width * file->height;
    return pixels * 2u + ((file->layout & VMU_LAYOUT_ALPHA) ? pixels : 0u);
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

vmu_result vmu_unpack_rle(const uint8_t *src, uint32_t src_size, uint8_t *dst, uint32_t dst_size) {
    uint32_t in = 0, out = 0;
    while (out < dst_size) {
        uint32_t c, units;
        if (in >= src_size)
            return VMU_ERR_DATA;
        c = src[in++];
        units = c < 128u ? c + 1u : c - 126u;
        if (units > (dst_size - out) / 2u)
            return VMU_ERR_DATA;
        if (c < 128u) {
            uint32_t n = units * 2u;
            if (n > src_size - in)
                return VMU_ERR_DATA;
            memcpy(dst + out, src + in, n);
            in += n;
            out += n;
        } else {
            uint8_t lo, hi;
            if (src_size - in < 2u)
                return VMU_ERR_DATA;
            lo = src[in];
            hi = src[in + 1];
            in += 2u;
            if (lo == hi) {
                memset(dst + out, lo, units * 2u);
                out += units * 2u;
            } else {
                while (units--) {
                    dst[out++] = lo;
                    dst[out++] = hi;
                }
            }
        }
    }
    return in == src_size && out == dst_size ? VMU_OK : VMU_ERR_DATA;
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

static vmu_result vmu_emit(const vmu_file *file, const vmu_target *t, uint16_t y, uint16_t x, uint16_t n,
                           const uint8_t *words, const uint8_t *alpha) {
    if (t->buffer) {
        uint32_t at = (uint32_t)y * file->width + x;
        memcpy(t->buffer + at * 2u, words, (size_t)n * 2u);
        if (alpha)
            memcpy(t->buffer + (uint32_t)file->width * file->height * 2u + at, alpha, n);
        return VMU_OK;
    }
    return t->span(t->user, y, x, n, words, alpha) == 0 ? VMU_OK : VMU_ERR_STOPPED;
}

static vmu_result vmu_emit_key_band(const vmu_file *file, const vmu_target *t, uint16_t y0, uint16_t rows,
                                    const uint8_t *payload) {
    uint32_t words_bytes = (uint32_t)file->width * rows * 2u;
    uint16_t r;
    for (r = 0; r < rows; ++r) {
        const uint8_t *alpha = (file->layout & VMU_LAYOUT_ALPHA)
                                   ? payload + words_bytes + (uint32_t)r * file->width
                                   : NULL;
        vmu_result res = vmu_emit(file, t, (uint16_t)(y0 + r), 0, file->width,
                                  payload + (uint32_t)r * file->width * 2u, alpha);
        if (res != VMU_OK)
            return res;
    }
    return VMU_OK;
}

static vmu_result vmu_emit_spans(const vmu_file *file, const vmu_target *t, uint16_t y0, uint16_t rows,
                                 const uint8_t *p, uint32_t size) {
    uint32_t at = 0, next_row = y0;
    int has_alpha = (file->layout & VMU_LAYOUT_ALPHA) != 0;
    while (at < size) {
        uint32_t y, x, n, need;
        vmu_result res;
        if (size - at < 6u)
            return VMU_ERR_SPANS;
        y = vmu_u16(p + at);
        x = vmu_u16(p + at + 2);
        n = vmu_u16(p + at + 4);
        at += 6u;
        if (y < next_row || y >= (uint32_t)y0 + rows || n == 0 || x >= file->width || n > file->width - x)
            return VMU_ERR_SPANS;
        need = n * 2u + (has_alpha ? n + (n & 1u) : 0u);
        if (need > size - at)
            return VMU_ERR_SPANS;
        res = vmu_emit(file, t, (uint16_t)y, (uint16_t)x, (uint16_t)n, p + at, has_alpha ? p + at + n * 2u : NULL);
        if (res != VMU_OK)
            return res;
        at += need;
        next_row = y + 1u;
    }
    return VMU_OK;
}

static vmu_result vmu_unpack(uint8_t method, const uint8_t *src, uint32_t s, uint8_t *dst, uint32_t p) {
    if (method == VMU_METHOD_RLE)
        return vmu_unpack_rle(src, s, dst, p);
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
    int direct = t->buffer && !(file->layout & VMU_LAYOUT_ALPHA);
    vmu_result r = vmu_read_entry(file, frame, &info);
    if (r != VMU_OK)
        return r;
    /* Checked at opening; again here, since bytes read through a callback may change. */
    if (info.offset > file->size || info.size > file->size - info.offset)
        return VMU_ERR_TABLE;
    at = info.offset;
    end = info.offset + info.size;
    while (y0 < file->height) {
        uint8_t band[VMU_BAND_HEADER_BYTES];
        uint16_t rows = (uint16_t)(file->height - y0 < file->band_rows ? file->height - y0 : file->band_rows);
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
        if (s > end - at || (p & 1u) || p > file->max_payload || s > file->max_stored ||
            (!info.delta && p != vmu_key_band_payload(file, rows)))
            return VMU_ERR_FRAME;
        /* A key band of RGB565 unpacks straight into the frame buffer; anything else
         * into the scratch buffer. */
        if (!info.delta && direct) {
            payload = t->buffer + (uint32_t)y0 * file->width * 2u;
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
            r = vmu_unpack(info.method, stored, s, payload, p);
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
