/* The device's decoder on its own, as firmware builds it: compiled as C99 with every
 * warning an error, and the same file again as C++. A hand-made clip of 3 x 2 pixels
 * holds a raw, an rle, an lz4 and a delta frame, and a version-2 clip of 2-bit indices
 * a key and a delta frame; every mode of decoding must give their bytes, and every
 * shortened or changed copy must decode safely or be refused. */
#define VELMORA_UNPACK_IMPLEMENTATION
#include "velmora_unpack.h"

#include <stdio.h>
#include <string.h>

static int passed, failed;

static void expect(int ok, const char *what) {
    if (ok) {
        ++passed;
    } else {
        ++failed;
        printf("FAILED: %s\n", what);
    }
}

/* Header: 3 x 2, 4 frames, a band a row, largest payload 8, largest stored 8. */
static const uint8_t clip[] = {
    'V', 'M', 'P', 'K', 1, 0, 3, 0, 2, 0, 4, 0, 1, 0, 0, 0, 8, 0, 0, 0, 8, 0, 0, 0,
    /* table: offset, size, delay, method, flags */
    72, 0, 0, 0, 28, 0, 0, 0, 100, 0, 0, 0,
    100, 0, 0, 0, 26, 0, 0, 0, 50, 0, 1, 0,
    126, 0, 0, 0, 24, 0, 0, 0, 40, 0, 0, 1,
    150, 0, 0, 0, 29, 0, 0, 0, 30, 0, 2, 0,
    /* frame 0, raw: rows 01..06 and 11..16 */
    6, 0, 0, 0, 6, 0, 0, 0, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
    6, 0, 0, 0, 6, 0, 0, 0, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16,
    /* frame 1, rle: a run of three 0x1234, then a literal stretch of three words */
    3, 0, 0, 0, 6, 0, 0, 0, 129, 0x34, 0x12,
    7, 0, 0, 0, 6, 0, 0, 0, 2, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26,
    /* frame 2, delta of frame 1, raw: row 0 as it was, row 1 column 1 becomes 0xBEEF */
    0, 0, 0, 0, 0, 0, 0, 0,
    8, 0, 0, 0, 8, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0xEF, 0xBE,
    /* frame 3, lz4: six literals; two literals and a match of four two bytes back */
    7, 0, 0, 0, 6, 0, 0, 0, 0x60, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46,
    6, 0, 0, 0, 6, 0, 0, 0, 0x20, 0xAA, 0xBB, 2, 0, 0,
};

static const uint8_t frames[4][12] = {
    {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16},
    {0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26},
    {0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0x21, 0x22, 0xEF, 0xBE, 0x25, 0x26},
    {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0xAA, 0xBB, 0xAA, 0xBB, 0xAA, 0xBB},
};

/* A display that keeps what it shows: spans land in its memory. */
typedef struct display {
    uint8_t pixels[12];
    int spans;
} display;

static int show_span(void *user, uint16_t y, uint16_t x, uint16_t count, const uint8_t *words, const uint8_t *alpha) {
    display *d = (display *)user;
    (void)alpha;
    if (y >= 2 || x + count > 3)
        return 1;
    memcpy(d->pixels + (y * 3 + x) * 2, words, (size_t)count * 2);
    ++d->spans;
    return 0;
}

static int stop_at_once(void *user, uint16_t y, uint16_t x, uint16_t count, const uint8_t *words,
                        const uint8_t *alpha) {
    (void)user; (void)y; (void)x; (void)count; (void)words; (void)alpha;
    return 1;
}

typedef struct memory_reader {
    const uint8_t *data;
    uint32_t size;
} memory_reader;

static int read_at(void *user, uint32_t offset, uint8_t *dst, uint32_t length) {
    const memory_reader *m = (const memory_reader *)user;
    if (offset > m->size || length > m->size - offset)
        return 1;
    memcpy(dst, m->data + offset, length);
    return 0;
}

static void check_decoding(vmu_file *f, const char *how) {
    uint8_t frame[12], scratch[32];
    display d;
    uint16_t k;
    char what[96];
    for (k = 0; k < 4; ++k) {
        sprintf(what, "%s: frame %u in order", how, (unsigned)k);
        expect(vmu_decode_frame(f, k, frame, sizeof frame, scratch, sizeof scratch) == VMU_OK &&
                   memcmp(frame, frames[k], 12) == 0, what);
    }
    /* The delta frame into a fresh buffer goes back to its key frame. */
    {
        uint8_t other[12];
        memset(other, 0, sizeof other);
        sprintf(what, "%s: delta frame alone", how);
        expect(vmu_decode_frame(f, 2, other, sizeof other, scratch, sizeof scratch) == VMU_OK &&
                   memcmp(other, frames[2], 12) == 0, what);
    }
    memset(&d, 0, sizeof d);
    sprintf(what, "%s: drawn frames 1 and 2", how);
    expect(vmu_draw_frame(f, 1, show_span, &d, scratch, sizeof scratch) == VMU_OK && d.spans == 2 &&
               vmu_draw_frame(f, 2, show_span, &d, scratch, sizeof scratch) == VMU_OK && d.spans == 3 &&
               memcmp(d.pixels, frames[2], 12) == 0, what);
    sprintf(what, "%s: too small a scratch or buffer, a callback that stops", how);
    vmu_forget(f);
    expect(vmu_decode_frame(f, 2, frame, sizeof frame, scratch, 7) == VMU_ERR_SCRATCH &&
               vmu_decode_frame(f, 0, frame, 11, scratch, sizeof scratch) == VMU_ERR_BUFFER &&
               vmu_decode_frame(f, 4, frame, sizeof frame, scratch, sizeof scratch) == VMU_ERR_ARGUMENT &&
               vmu_draw_frame(f, 0, stop_at_once, NULL, scratch, sizeof scratch) == VMU_ERR_STOPPED, what);
}

/* Decodes every frame of a damaged copy in both modes: it must never touch memory
 * outside what it was given (the sanitizer build watches), and the buffer sizes hold. */
static int decodes_safely(const uint8_t *data, uint32_t size) {
    vmu_file f;
    uint8_t frame[12], scratch[64];
    display d;
    uint16_t k;
    int ok = 0;
    if (vmu_open_memory(&f, data, size) != VMU_OK)
        return 0;
    memset(&d, 0, sizeof d);
    for (k = 0; k < f.frame_count; ++k) {
        uint32_t need = vmu_frame_bytes(&f);
        if (need <= sizeof frame && vmu_scratch_size(&f) <= sizeof scratch) {
            ok += vmu_decode_frame(&f, k, frame, need, scratch, vmu_scratch_size(&f)) == VMU_OK;
            ok += vmu_draw_frame(&f, k, show_span, &d, scratch, vmu_scratch_size(&f)) == VMU_OK;
        }
    }
    return ok;
}

static int fail_to_read(void *user, uint32_t offset, uint8_t *dst, uint32_t length) {
    (void)user; (void)offset; (void)dst; (void)length;
    return 1;
}

/* Every way a call can fail gives its own code, and every code a sentence of its own. */
static void check_failures(void) {
    static const uint8_t not_packed[10] = {'V', 'M', 'P', 'X', 1, 0, 3, 0, 2, 0};
    static const uint8_t cut_header[10] = {'V', 'M', 'P', 'K', 1, 0, 3, 0, 2, 0};
    vmu_file f, reader_file, refused;
    memory_reader reader;
    vmu_frame_info info;
    uint8_t frame[12], scratch[32], copy[sizeof clip];
    display d;
    struct failure {
        const char *what;
        vmu_result got, want;
    } cases[64];
    unsigned n = 0, i, j;
#define FAILS(text, call, code) (cases[n].what = (text), cases[n].got = (call), cases[n].want = (code), ++n)
    vmu_open_memory(&f, clip, sizeof clip);
    reader.data = clip;
    reader.size = sizeof clip;
    vmu_open_reader(&reader_file, read_at, &reader, sizeof clip);
    memset(&d, 0, sizeof d);

    FAILS("open: no file", vmu_open_memory(NULL, clip, sizeof clip), VMU_ERR_ARGUMENT);
    FAILS("open: no data", vmu_open_memory(&refused, NULL, sizeof clip), VMU_ERR_ARGUMENT);
    FAILS("open: no callback", vmu_open_reader(&refused, NULL, &reader, sizeof clip), VMU_ERR_ARGUMENT);
    FAILS("open: the callback fails", vmu_open_reader(&refused, fail_to_read, NULL, sizeof clip), VMU_ERR_READ);
    FAILS("open: three bytes", vmu_open_memory(&refused, clip, 3), VMU_ERR_MAGIC);
    FAILS("open: ten bytes of something else", vmu_open_memory(&refused, not_packed, sizeof not_packed), VMU_ERR_MAGIC);
    FAILS("open: a header cut short", vmu_open_memory(&refused, cut_header, sizeof cut_header), VMU_ERR_HEADER);
    FAILS("open: the table cut short", vmu_open_memory(&refused, clip, 40), VMU_ERR_TABLE);
    memcpy(copy, clip, sizeof clip);
    copy[4] = 3;
    FAILS("open: a later version", vmu_open_memory(&refused, copy, sizeof copy), VMU_ERR_VERSION);
    FAILS("frame: past the last", vmu_frame(&f, 4, &info), VMU_ERR_ARGUMENT);
    FAILS("frame: nowhere to put it", vmu_frame(&f, 0, NULL), VMU_ERR_ARGUMENT);
    FAILS("decode: no buffer", vmu_decode_frame(&f, 0, NULL, sizeof frame, scratch, sizeof scratch), VMU_ERR_ARGUMENT);
    FAILS("decode: a size without a scratch buffer", vmu_decode_frame(&f, 0, frame, sizeof frame, NULL, 8),
          VMU_ERR_ARGUMENT);
    FAILS("decode: too small a buffer", vmu_decode_frame(&f, 0, frame, 11, scratch, sizeof scratch), VMU_ERR_BUFFER);
    FAILS("decode: no scratch for a delta frame", vmu_decode_frame(&f, 2, frame, sizeof frame, NULL, 0),
          VMU_ERR_SCRATCH);
    FAILS("decode: through a callback, no room for a band as stored",
          vmu_decode_frame(&reader_file, 1, frame, sizeof frame, scratch, 8), VMU_ERR_SCRATCH);
    FAILS("draw: no callback", vmu_draw_frame(&f, 0, NULL, &d, scratch, sizeof scratch), VMU_ERR_ARGUMENT);
    FAILS("draw: past the last", vmu_draw_frame(&f, 4, show_span, &d, scratch, sizeof scratch), VMU_ERR_ARGUMENT);
    FAILS("draw: too small a scratch", vmu_draw_frame(&f, 0, show_span, &d, scratch, 5), VMU_ERR_SCRATCH);
    FAILS("draw: the callback stops", vmu_draw_frame(&f, 0, stop_at_once, NULL, scratch, sizeof scratch),
          VMU_ERR_STOPPED);
    FAILS("check: no file", vmu_check_scratch(NULL, 64), VMU_ERR_ARGUMENT);
    FAILS("check: one byte short", vmu_check_scratch(&f, 7), VMU_ERR_SCRATCH);
    FAILS("check: through a callback, room for the payload only", vmu_check_scratch(&reader_file, 8),
          VMU_ERR_SCRATCH);

    /* A file that failed to open has no frames and no sizes. */
    vmu_open_memory(&refused, clip, 40);
    FAILS("refused file: check", vmu_check_scratch(&refused, 64), VMU_ERR_ARGUMENT);
    FAILS("refused file: decode", vmu_decode_frame(&refused, 0, frame, sizeof frame, scratch, sizeof scratch),
          VMU_ERR_ARGUMENT);
    FAILS("refused file: frame", vmu_frame(&refused, 0, &info), VMU_ERR_ARGUMENT);
    expect(vmu_frame_bytes(&refused) == 0 && vmu_scratch_size(&refused) == 0 && refused.frame_count == 0,
           "a refused file has no sizes");
    expect(vmu_check_scratch(&f, 8) == VMU_OK && vmu_check_scratch(&reader_file, 16) == VMU_OK,
           "a scratch buffer of vmu_scratch_size() is enough");

    /* Damage found only when a frame is decoded. */
    memcpy(copy, clip, sizeof clip);
    copy[72] = 7; /* frame 0's first band said to store 7 bytes of its 6 */
    vmu_open_memory(&refused, copy, sizeof copy);
    FAILS("decode: a raw band of the wrong size",
          vmu_decode_frame(&refused, 0, frame, sizeof frame, scratch, sizeof scratch), VMU_ERR_FRAME);
    memcpy(copy, clip, sizeof clip);
    copy[108] = 130; /* frame 1's run of three words becomes four, past its band */
    vmu_open_memory(&refused, copy, sizeof copy);
    FAILS("decode: rle data that overruns its band",
          vmu_decode_frame(&refused, 1, frame, sizeof frame, scratch, sizeof scratch), VMU_ERR_DATA);
    memcpy(copy, clip, sizeof clip);
    copy[142] = 0; /* the delta span's row, 1, becomes 0: outside its band */
    vmu_open_memory(&refused, copy, sizeof copy);
    FAILS("decode: a span outside its band",
          vmu_decode_frame(&refused, 2, frame, sizeof frame, scratch, sizeof scratch), VMU_ERR_SPANS);
    reader.size = 100; /* the card now ends before frame 1 */
    FAILS("decode: the callback fails later",
          vmu_decode_frame(&reader_file, 1, frame, sizeof frame, scratch, sizeof scratch), VMU_ERR_READ);
#undef FAILS

    for (i = 0; i < n; ++i) {
        if (cases[i].got != cases[i].want) {
            char what[160];
            sprintf(what, "%s: result %d (%s), not %d", cases[i].what, (int)cases[i].got, vmu_message(cases[i].got),
                    (int)cases[i].want);
            expect(0, what);
        } else {
            ++passed;
        }
    }
    /* The case the device's example meets: a scratch buffer smaller than the file needs. */
    expect(strcmp(vmu_message(vmu_check_scratch(&f, 7)), "the scratch buffer is smaller than vmu_scratch_size()") == 0,
           "the sentence for too small a scratch buffer");
    expect(strcmp(vmu_message(VMU_OK), "no error") == 0 && strcmp(vmu_message((vmu_result)99), "unknown error") == 0,
           "the sentences for success and for a code that is none");
    for (i = VMU_ERR_ARGUMENT; i <= VMU_ERR_STOPPED; ++i) {
        const char *m = vmu_message((vmu_result)i);
        int ok = m && m[0] && strcmp(m, vmu_message(VMU_OK)) != 0 && strcmp(m, vmu_message((vmu_result)99)) != 0;
        for (j = VMU_ERR_ARGUMENT; j < i; ++j)
            ok = ok && strcmp(m, vmu_message((vmu_result)j)) != 0;
        expect(ok, "a sentence of its own for every failure code");
    }
    for (i = VMU_ERR_ARGUMENT; i <= VMU_ERR_STOPPED; ++i) {
        int met = 0;
        for (j = 0; j < n; ++j)
            met = met || cases[j].want == (vmu_result)i;
        expect(met, "every failure code is met by a case");
    }
}

/* Version 2: i2 of 5 x 2 pixels (two bytes a row, the last pixel alone in its byte),
 * a palette of red and blue, a band a row, a key frame and a delta frame. */
static const uint8_t indexed[] = {
    'V',
    'M',
    'P',
    'K',
    2,
    0,
    5,
    0,
    2,
    0,
    2,
    0,
    1,
    0,
    0,
    0,
    7,
    0,
    0,
    0,
    7,
    0,
    0,
    0,
    22,
    0,
    2,
    0,
    0xFF,
    0x00,
    0x00,
    0x00,
    0x00,
    0xFF,
    58,
    0,
    0,
    0,
    20,
    0,
    0,
    0,
    100,
    0,
    0,
    0,
    78,
    0,
    0,
    0,
    23,
    0,
    0,
    0,
    100,
    0,
    0,
    1,
    /* frame 0, raw: pixels 0 1 2 3 0 and 3 2 1 0 0 */
    2,
    0,
    0,
    0,
    2,
    0,
    0,
    0,
    0x1B,
    0x00,
    2,
    0,
    0,
    0,
    2,
    0,
    0,
    0,
    0xE4,
    0x00,
    /* frame 1, delta: row 0 as it was; row 1 from pixel 4, one pixel, becomes 3 */
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    7,
    0,
    0,
    0,
    7,
    0,
    0,
    0,
    1,
    0,
    4,
    0,
    1,
    0,
    0xC0,
};

typedef struct span_log {
    int spans;
    uint16_t y, x, count;
    uint8_t first;
    int second;
} span_log;

static int log_span(void *user, uint16_t y, uint16_t x, uint16_t count, const uint8_t *first, const uint8_t *second) {
    span_log *log = (span_log *)user;
    ++log->spans;
    log->y = y;
    log->x = x;
    log->count = count;
    log->first = first[0];
    log->second = second != NULL;
    return 0;
}

static void check_version_2(void) {
    static const uint8_t frames2[2][4] = {{0x1B, 0x00, 0xE4, 0x00}, {0x1B, 0x00, 0xE4, 0xC0}};
    vmu_file f;
    uint8_t frame[4], scratch[7], copy[sizeof indexed];
    uint32_t rgb = 0, i, accepted_cuts = 0;
    span_log log;
    expect(vmu_open_memory(&f, indexed, sizeof indexed) == VMU_OK, "version 2: opens");
    expect(f.version == 2 && f.format == VMU_FORMAT_I2 && f.palette_count == 2 && vmu_frame_bytes(&f) == 4 &&
               vmu_span_bytes(&f, 0, 0, 5) == 2 && vmu_span_bytes(&f, 0, 4, 1) == 1 &&
               vmu_span_bytes(&f, 1, 0, 5) == 0 && vmu_scratch_size(&f) == 7,
           "version 2: format, palette, sizes");
    expect(vmu_palette_entry(&f, 1, &rgb) == VMU_OK && rgb == 0x0000FFu &&
               vmu_palette_entry(&f, 2, &rgb) == VMU_ERR_ARGUMENT,
           "version 2: palette entries");
    expect(vmu_decode_frame(&f, 0, frame, sizeof frame, NULL, 0) == VMU_OK && memcmp(frame, frames2[0], 4) == 0,
           "version 2: a key frame straight into the buffer, without scratch");
    expect(vmu_decode_frame(&f, 1, frame, sizeof frame, scratch, sizeof scratch) == VMU_OK &&
               memcmp(frame, frames2[1], 4) == 0,
           "version 2: the delta frame");
    memset(&log, 0, sizeof log);
    expect(vmu_draw_frame(&f, 0, log_span, &log, scratch, sizeof scratch) == VMU_OK && log.spans == 2 &&
               vmu_draw_frame(&f, 1, log_span, &log, scratch, sizeof scratch) == VMU_OK && log.spans == 3 &&
               log.y == 1 && log.x == 4 && log.count == 1 && log.first == 0xC0 && !log.second,
           "version 2: drawn, the delta as one span of one pixel");
    for (i = 0; i < sizeof indexed; ++i)
        accepted_cuts += vmu_open_memory(&f, indexed, i) == VMU_OK;
    expect(accepted_cuts == 0, "version 2: every shortened file is refused");
    memcpy(copy, indexed, sizeof indexed);
    copy[96] = 3; /* the span starts at pixel 3, inside a byte */
    expect(vmu_open_memory(&f, copy, sizeof copy) == VMU_OK &&
               vmu_decode_frame(&f, 1, frame, sizeof frame, scratch, sizeof scratch) == VMU_ERR_SPANS,
           "version 2: a span that starts inside a byte");
    memcpy(copy, indexed, sizeof indexed);
    copy[24] = 26;
    expect(vmu_open_memory(&f, copy, sizeof copy) == VMU_ERR_HEADER, "version 2: an unknown format");
    for (i = 0; i < sizeof indexed; ++i) {
        unsigned v;
        for (v = 0; v < 256; ++v) {
            memcpy(copy, indexed, sizeof indexed);
            copy[i] = (uint8_t)v;
            (void)decodes_safely(copy, sizeof copy);
        }
    }
}

int main(void) {
    vmu_file f;
    vmu_frame_info info;
    memory_reader reader;
    uint8_t copy[sizeof clip];
    uint32_t i, accepted_cuts = 0;

    expect(vmu_open_memory(&f, clip, sizeof clip) == VMU_OK, "opens from memory");
    expect(f.width == 3 && f.height == 2 && f.frame_count == 4 && vmu_frame_bytes(&f) == 12 &&
               vmu_scratch_size(&f) == 8, "size, frame count, scratch");
    expect(vmu_frame(&f, 1, &info) == VMU_OK && info.delay_ms == 50 && info.method == VMU_METHOD_RLE &&
               !info.delta && vmu_frame(&f, 2, &info) == VMU_OK && info.delta, "frame table");
    check_decoding(&f, "memory");

    reader.data = clip;
    reader.size = sizeof clip;
    expect(vmu_open_reader(&f, read_at, &reader, sizeof clip) == VMU_OK && vmu_scratch_size(&f) == 16,
           "opens through a read callback");
    check_decoding(&f, "reader");

    for (i = 0; i < sizeof clip; ++i)
        accepted_cuts += vmu_open_memory(&f, clip, i) == VMU_OK;
    expect(accepted_cuts == 0, "every shortened file is refused");
    expect(vmu_open_memory(&f, clip, 3) == VMU_ERR_MAGIC, "three bytes are not a packed file");

    memcpy(copy, clip, sizeof clip);
    copy[28] = 29;
    expect(vmu_open_memory(&f, copy, sizeof copy) == VMU_ERR_TABLE, "a frame size that does not add up");
    memcpy(copy, clip, sizeof clip);
    copy[24] = 73;
    expect(vmu_open_memory(&f, copy, sizeof copy) == VMU_ERR_TABLE, "a frame offset past the table's end");
    memcpy(copy, clip, sizeof clip);
    copy[35] = 1;
    expect(vmu_open_memory(&f, copy, sizeof copy) == VMU_ERR_TABLE, "a first frame that is a delta");
    memcpy(copy, clip, sizeof clip);
    copy[4] = 3;
    expect(vmu_open_memory(&f, copy, sizeof copy) == VMU_ERR_VERSION, "a later version");
    memcpy(copy, clip, sizeof clip);
    copy[12] = 3;
    expect(vmu_open_memory(&f, copy, sizeof copy) == VMU_ERR_HEADER, "more band rows than rows");

    /* Every byte changed to every value: decoded safely or refused. */
    for (i = 0; i < sizeof clip; ++i) {
        unsigned v;
        for (v = 0; v < 256; ++v) {
            memcpy(copy, clip, sizeof clip);
            copy[i] = (uint8_t)v;
            (void)decodes_safely(copy, sizeof copy);
        }
    }
    memcpy(copy, clip, sizeof clip);
    copy[142] = 0; /* the delta span's row, 1, becomes 0: outside its band */
    {
        uint8_t frame[12], scratch[8];
        expect(vmu_open_memory(&f, copy, sizeof copy) == VMU_OK &&
                   vmu_decode_frame(&f, 2, frame, sizeof frame, scratch, sizeof scratch) == VMU_ERR_SPANS,
               "a span outside its band");
    }
    expect(strcmp(vmu_message(VMU_ERR_TABLE), "the packed file's frames lie outside it or do not add up to its size") == 0,
           "a message for each result");

    check_failures();
    check_version_2();

    printf("%d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}
