/* Compiled with one of the converter's LVGL C files: -DIMAGE_FILE="file.c" -DIMAGE=name,
   -DLVGL8 for an LVGL 8 file, -DCLIP for a clip. Prints what the descriptors hold (one line a
   frame: cf flags w h stride data_size; and for a clip the delays) and writes their data,
   one frame after the other, to the file named by its argument. */
#include <stdio.h>

#include IMAGE_FILE

#define JOIN2(a, b) a##b
#define JOIN(a, b) JOIN2(a, b)

#ifdef LVGL8
typedef lv_img_dsc_t image_t;
#define STRIDE(d) 0u
#define FLAGS(d) 0u
#define MAGIC_OK(d) ((d)->header.always_zero == 0)
#else
typedef lv_image_dsc_t image_t;
#define STRIDE(d) (unsigned)(d)->header.stride
#define FLAGS(d) (unsigned)(d)->header.flags
#define MAGIC_OK(d) ((d)->header.magic == LV_IMAGE_HEADER_MAGIC)
#endif

static int describe(const image_t * d, FILE * data) {
    if(!MAGIC_OK(d)) {
        fprintf(stderr, "bad magic\n");
        return 1;
    }
    printf("%u %u %u %u %u %u\n", (unsigned)d->header.cf, FLAGS(d), (unsigned)d->header.w, (unsigned)d->header.h,
           STRIDE(d), (unsigned)d->data_size);
    return fwrite(d->data, 1, d->data_size, data) == d->data_size ? 0 : 1;
}

int main(int argc, char ** argv) {
    FILE * data;
    int failed = 0;
    if(argc != 2) return 2;
    data = fopen(argv[1], "wb");
    if(!data) return 2;
#ifdef CLIP
    {
        uint32_t i;
        for(i = 0; i < JOIN(IMAGE, _FRAME_COUNT); ++i)
            failed |= describe((const image_t *)JOIN(IMAGE, _frames)[i], data);
        for(i = 0; i < JOIN(IMAGE, _FRAME_COUNT); ++i)
            printf("%u%s", (unsigned)JOIN(IMAGE, _DELAYS_MS)[i], i + 1 < JOIN(IMAGE, _FRAME_COUNT) ? " " : "\n");
        printf("%u\n", (unsigned)JOIN(IMAGE, _DURATION_MS));
    }
#else
    failed = describe(&IMAGE, data);
#endif
    return fclose(data) == 0 && !failed ? 0 : 1;
}
