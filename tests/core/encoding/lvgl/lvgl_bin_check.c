/* Reads an LVGL 9 .bin file as LVGL's file decoder does and undoes its compression with a
   model of its own: LVGL's RLE as LVGL describes it, LZ4 through liblz4. Prints the header
   (cf flags w h stride; for a compressed file also the method and both sizes) and writes the
   image's data, decompressed, to the file named by the second argument. */
#include <lz4.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static unsigned le(const unsigned char * p, int bytes) {
    unsigned value = 0;
    int i;
    for(i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
    return value;
}

/* The bytes a pixel, as LVGL's RLE counts them: RGB565A8 by its colour plane. */
static unsigned rle_block(unsigned cf) {
    switch(cf) {
        case 0x0F: case 0x13: return 3;
        case 0x10: case 0x11: return 4;
        case 0x12: case 0x14: case 0x15: case 0x16: case 0x17: case 0x1B: return 2;
        default: return 1;
    }
}

/* A control byte below 0x80 repeats the next block that often; 0x80 + n is followed by n
   blocks as they are. Returns the bytes written, or 0 for a malformed stream. */
static unsigned long rle_unpack(const unsigned char * in, unsigned long in_size, unsigned char * out,
                                unsigned long out_size, unsigned block) {
    unsigned long read = 0, written = 0;
    while(read < in_size) {
        unsigned control = in[read++];
        unsigned long count = control & 0x7F, bytes = count * block;
        if(control & 0x80) {
            if(read + bytes > in_size || written + bytes > out_size) return 0;
            memcpy(out + written, in + read, bytes);
            read += bytes;
        }
        else {
            unsigned long i;
            if(read + block > in_size || written + bytes > out_size) return 0;
            for(i = 0; i < count; ++i) memcpy(out + written + i * block, in + read, block);
            read += block;
        }
        written += bytes;
    }
    return written;
}

int main(int argc, char ** argv) {
    FILE * file;
    unsigned char * bytes;
    long size;
    unsigned flags;
    int status = 1;
    if(argc != 3 || !(file = fopen(argv[1], "rb"))) return 2;
    fseek(file, 0, SEEK_END);
    size = ftell(file);
    fseek(file, 0, SEEK_SET);
    bytes = (unsigned char *)malloc((size_t)size + 1);
    if(size < 12 || fread(bytes, 1, (size_t)size, file) != (size_t)size || bytes[0] != 0x19) {
        fprintf(stderr, "not an LVGL 9 image\n");
        return 1;
    }
    fclose(file);
    flags = le(bytes + 2, 2);
    printf("%u %u %u %u %u", bytes[1], flags, le(bytes + 4, 2), le(bytes + 6, 2), le(bytes + 8, 2));
    file = fopen(argv[2], "wb");
    if(!(flags & 0x08)) {
        printf("\n");
        status = fwrite(bytes + 12, 1, (size_t)size - 12, file) == (size_t)size - 12 ? 0 : 1;
    }
    else if(size >= 24) {
        unsigned method = le(bytes + 12, 4), packed = le(bytes + 16, 4), unpacked = le(bytes + 20, 4);
        unsigned char * out = (unsigned char *)malloc(unpacked + 1);
        unsigned long got = 0;
        printf(" %u %u %u\n", method, packed, unpacked);
        if(24 + (unsigned long)packed != (unsigned long)size) {
            fprintf(stderr, "compressed size %u, but %ld bytes follow the header\n", packed, size - 24);
        }
        else if(method == 1) {
            got = rle_unpack(bytes + 24, packed, out, unpacked, rle_block(bytes[1]));
        }
        else if(method == 2) {
            int n = LZ4_decompress_safe((const char *)bytes + 24, (char *)out, (int)packed, (int)unpacked);
            got = n < 0 ? 0 : (unsigned long)n;
        }
        if(got == unpacked && fwrite(out, 1, got, file) == got) status = 0;
        else fprintf(stderr, "decompressed %lu bytes, not %u\n", got, unpacked);
        free(out);
    }
    free(bytes);
    return fclose(file) == 0 ? status : 1;
}
