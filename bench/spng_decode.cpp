// The floor for a PNG: libspng decoding a file to 8-bit RGBA and nothing else, the file
// read whole first as the converter does. Used by bench/figures.sh as the reference.
#include <spng.h>

#include <cstdio>
#include <fstream>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: spng_decode FILE.png\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary | std::ios::ate);
    std::vector<char> file(std::size_t(in.tellg()));
    in.seekg(0);
    in.read(file.data(), std::streamsize(file.size()));
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, file.data(), file.size());
    std::size_t size = 0;
    int error = spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size);
    std::vector<unsigned char> pixels(error ? 0 : size);
    if (!error)
        error = spng_decode_image(ctx, pixels.data(), pixels.size(), SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
    spng_ctx_free(ctx);
    if (error) {
        std::fprintf(stderr, "spng_decode: %s\n", spng_strerror(error));
        return 1;
    }
    return 0;
}
