#include "core/formats/tiff.h"

#include "core/byte_cursor.h"
#include "core/error.h"

namespace velmora {

void check_tiff(const ByteSource& file) {
    ByteCursor cursor(file);
    if (cursor.remaining() < 8)
        throw Error(kWrongImageFormat);
    const auto header = cursor.bytes(4);
    const bool little = header[0] == 'I' && header[1] == 'I' && header[3] == 0 && (header[2] == 42 || header[2] == 43);
    const bool big = header[0] == 'M' && header[1] == 'M' && header[2] == 0 && (header[3] == 42 || header[3] == 43);
    if (!little && !big)
        throw Error(kWrongImageFormat);
}

}  // namespace velmora

#ifndef VELMORA_HAVE_TIFF

namespace velmora {

void decode_tiff(const ByteSource&, const Limits&, ImageSink&) { throw Error(kTiffNotBuiltIn); }
TiffRows decode_tiff_rows(const ByteSource&, const Limits&, ImageSink&, TiffRows) { throw Error(kTiffNotBuiltIn); }

}  // namespace velmora

#else

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// libtiff reads the file through our byte source (it is never given a path) and converts
// the first page's pixels to RGBA a band of rows at a time, so memory holds a band and the
// strip or tile libtiff decodes, never the picture. Where a strip's rows are more than a
// band, and its kind lets libtiff decode it a row at a time, the rows are read one by one
// and converted by the RGBA interface's own routine, so libtiff holds the strip only as
// stored.
namespace velmora {
namespace {

// The RGBA rows held at a time: whole strips or tiles up to kBandBytes, more of them
// together up to kFewRowsBytes. A tile, or a strip that cannot be read a row at a time,
// larger than kBandBytes is taken in up to kMostParts parts: libtiff holds the whole strip
// (or a tile) decoded either way, and decodes it again from its start for each part, so
// more parts would save little memory for much time.
constexpr std::size_t kFewRowsBytes = std::size_t(1) << 20;
constexpr std::size_t kBandBytes = std::size_t(4) << 20;
constexpr std::size_t kMostParts = 8;
// The most libtiff may allocate at once: a strip or tile as stored or decoded, a table
// (a 6000 x 4000 RGB picture in one strip is 72 MB decoded).
constexpr tmsize_t kMaxLibraryAllocation = tmsize_t(256) << 20;

constexpr char kClientName[] = "TIFF";

// What libtiff reads through, and what went wrong on the way.
struct Client {
    const ByteSource* file = nullptr;
    std::uint64_t position = 0;
    std::optional<Error> read_failure;  // the byte source's own error wins over libtiff's
    std::string message;                // libtiff's first error since it was last cleared
    // Where libtiff reads each uncompressed tile's bytes (see read_tiles_into_own_buffer):
    // it must outlive the handle, which points into it.
    std::vector<std::uint8_t> tile_bytes;
};

Client& client_of(thandle_t handle) { return *static_cast<Client*>(handle); }

tmsize_t read_proc(thandle_t handle, void* buffer, tmsize_t size) {
    Client& client = client_of(handle);
    if (size < 0)
        return -1;
    try {
        const std::size_t got =
            read_fully(*client.file, client.position, {static_cast<std::uint8_t*>(buffer), std::size_t(size)});
        client.position += got;
        return tmsize_t(got);
    } catch (const Error& error) {
        if (!client.read_failure)
            client.read_failure = error;
        return -1;
    }
}

tmsize_t write_proc(thandle_t, void*, tmsize_t) { return -1; }

toff_t seek_proc(thandle_t handle, toff_t offset, int whence) {
    Client& client = client_of(handle);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = client.position;
    else if (whence == SEEK_END)
        base = client.file->size();
    else if (whence != SEEK_SET)
        return toff_t(-1);
    // libtiff seeks backwards relative to the end only by offsets it computed as unsigned
    // (two's complement), which the sum undoes.
    const std::uint64_t position = base + offset;
    if (whence != SEEK_SET && std::int64_t(offset) < 0 && position > base)
        return toff_t(-1);
    client.position = position;
    return position;
}

int close_proc(thandle_t) { return 0; }
toff_t size_proc(thandle_t handle) { return client_of(handle).file->size(); }
int map_proc(thandle_t, void**, toff_t*) { return 0; }  // never mapped: read through the source
void unmap_proc(thandle_t, void*, toff_t) {}

int on_error(TIFF*, void* user_data, const char*, const char* format, va_list arguments) {
    Client& client = *static_cast<Client*>(user_data);
    if (client.message.empty()) {
        std::array<char, 512> text{};
        std::vsnprintf(text.data(), text.size(), format, arguments);
        client.message = text.data();
        // Messages about the whole file start with its name, which is ours and says nothing.
        const std::string name = std::string(kClientName) + ": ";
        if (client.message.starts_with(name))
            client.message.erase(0, name.size());
    }
    return 1;  // handled: nothing reaches libtiff's own handlers
}

int on_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// libtiff's process-wide handlers print to standard error; every handle here has its own,
// and a message that reaches the process-wide ones anyway is dropped.
void silence_process_handlers() {
    static const bool silenced = [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
        return true;
    }();
    (void)silenced;
}

[[noreturn]] void fail(const Client& client, const std::string& fallback) {
    if (client.read_failure)
        throw *client.read_failure;
    std::string message = client.message.empty() ? fallback : client.message;
    if (message.empty())
        message = "the picture cannot be read";
    throw Error("TIFF error: " + message);
}

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

TiffHandle open_tiff(Client& client) {
    silence_process_handlers();
    const std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(),
                                                                                TIFFOpenOptionsFree);
    if (!options)
        throw Error("TIFF error: out of memory");
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxLibraryAllocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), on_error, &client);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), on_warning, &client);
    // "r": read only; "C": one large uncompressed strip is read as many small ones;
    // "m": never mapped.
    TiffHandle tiff(TIFFClientOpenExt(kClientName, "rCm", &client, read_proc, write_proc, seek_proc, close_proc,
                                      size_proc, map_proc, unmap_proc, options.get()));
    if (!tiff)
        fail(client, "not a TIFF file");
    return tiff;
}

// Unmapped, libtiff reads a tile into a buffer of its own rounded up to a multiple of 1024
// bytes, and its RGBA interface then refuses an uncompressed tile whose buffer is not
// exactly the tile's size ("Invalid tile byte count"), which a mapped file never meets:
// so a 16 x 16 grey tile of 256 bytes would be refused. Given a buffer of exactly one
// tile, libtiff reads into it at most that many bytes, and refuses a tile stated as larger
// ("Data buffer too small to hold tile") or shorter than that, as mapped it does.
void read_tiles_into_own_buffer(TIFF* tiff, Client& client) {
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    if (!TIFFIsTiled(tiff) || compression != COMPRESSION_NONE)
        return;
    const std::uint64_t tile_size = TIFFTileSize64(tiff);
    // Past the bound libtiff's own buffer would be refused too, when the tile is read.
    if (tile_size == 0 || tile_size > std::uint64_t(kMaxLibraryAllocation))
        return;
    client.tile_bytes.assign(std::size_t(tile_size), 0);
    client.message.clear();
    if (!TIFFReadBufferSetup(tiff, client.tile_bytes.data(), tmsize_t(tile_size)))
        fail(client, "the picture's data cannot be read");
}

// libtiff's RGBA interface multiplies unassociated alpha into the colours. Said to be
// associated, the samples are copied as they are: straight colours, as the sink takes
// them. True when the file's alpha was unassociated.
bool keep_unassociated_alpha(TIFF* tiff) {
    std::uint16_t count = 0;
    std::uint16_t* kinds = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &kinds) || count == 0 || !kinds ||
        kinds[0] != EXTRASAMPLE_UNASSALPHA)
        return false;
    std::vector<std::uint16_t> said_associated(kinds, kinds + count);
    said_associated[0] = EXTRASAMPLE_ASSOCALPHA;
    return TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, count, said_associated.data()) == 1;
}

// Colours stored multiplied by their alpha, divided back (rounded) to straight colours.
void unpremultiply(std::uint32_t* pixels, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t pixel = pixels[i];
        const std::uint32_t alpha = pixel >> 24;
        if (alpha == 0 || alpha == 255)
            continue;
        const auto straight = [alpha](std::uint32_t channel) {
            return std::uint8_t(std::min<std::uint32_t>(255, (channel * 255 + alpha / 2) / alpha));
        };
        pixels[i] = rgba(straight(pixel & 0xFF), straight((pixel >> 8) & 0xFF), straight((pixel >> 16) & 0xFF),
                         std::uint8_t(alpha));
    }
}

// Rows per strip or tile, at least 1 and at most the height.
std::uint32_t rows_per_unit(TIFF* tiff, std::uint32_t height) {
    std::uint32_t rows = 0;
    if (TIFFIsTiled(tiff))
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &rows);
    else
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rows);
    return std::clamp<std::uint32_t>(rows, 1, height);
}

std::uint32_t band_rows(std::uint32_t unit_rows, std::uint32_t width, std::uint32_t height) {
    const std::size_t row_bytes = checked_mul(width, 4);
    const std::size_t unit_bytes = checked_mul(unit_rows, row_bytes);
    std::size_t rows = 0;
    if (unit_bytes > kBandBytes) {
        const std::size_t parts = std::min(kMostParts, (unit_bytes + kBandBytes - 1) / kBandBytes);
        // Parts start on a multiple of 16 rows, so that no part starts inside a block of
        // subsampled chroma.
        rows = std::min<std::size_t>(unit_rows, ((unit_rows + parts - 1) / parts + 15) / 16 * 16);
    } else
        rows = unit_rows * std::max<std::size_t>(1, kFewRowsBytes / unit_bytes);
    return std::uint32_t(std::min<std::size_t>(rows, height));
}

struct RgbaImage {
    TIFFRGBAImage image{};
    bool begun = false;
    ~RgbaImage() {
        if (begun)
            TIFFRGBAImageEnd(&image);
    }
};

// Whether the rows can be read one at a time: strips of one plane, in a kind whose RGBA
// conversion is a single routine over a row of samples, compressed in a way that libtiff
// decodes row by row.
bool scanlines_possible(TIFF* tiff, const TIFFRGBAImage& image) {
    if (TIFFIsTiled(tiff) || !image.isContig || !image.put.contig)
        return false;
    switch (image.photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_RGB:
    case PHOTOMETRIC_PALETTE:
        break;
    default:
        return false;
    }
    switch (image.bitspersample) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
        break;
    default:
        return false;
    }
    // A row of samples is held here rather than by libtiff, under the same bound.
    if (TIFFScanlineSize64(tiff) > std::uint64_t(kMaxLibraryAllocation))
        return false;
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    switch (compression) {
    case COMPRESSION_NONE:
    case COMPRESSION_PACKBITS:
    case COMPRESSION_LZW:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
        return true;
    default:
        return false;
    }
}

bool strip_is_more_than_a_band(std::uint32_t unit_rows, std::uint32_t width) {
    return checked_mul(checked_mul(unit_rows, width), 4) > kBandBytes;
}

void deliver(std::uint32_t* row, std::uint32_t y, std::uint32_t width, bool premultiplied, ImageSink& sink) {
    if (premultiplied)
        unpremultiply(row, width);
    sink.row(int(y), row);
}

void read_by_bands(TIFFRGBAImage& image, std::uint32_t band, bool premultiplied, Client& client, ImageSink& sink) {
    const std::uint32_t width = image.width, height = image.height;
    std::vector<std::uint32_t> raster(checked_mul(width, band));
    for (std::uint32_t top = 0; top < height; top += band) {
        const std::uint32_t rows = std::min(band, height - top);
        image.row_offset = int(top);
        image.col_offset = 0;
        client.message.clear();
        if (!TIFFRGBAImageGet(&image, raster.data(), width, rows))
            fail(client, "the picture's data cannot be read");
        for (std::uint32_t r = 0; r < rows; ++r)
            deliver(&raster[std::size_t(r) * width], top + r, width, premultiplied, sink);
    }
}

// The rows in order, each decoded by libtiff into its samples as stored and converted by
// the routine the RGBA interface would put a strip through (with no skew: one whole row).
void read_by_scanlines(TIFF* tiff, TIFFRGBAImage& image, bool premultiplied, Client& client, ImageSink& sink) {
    const std::uint32_t width = image.width, height = image.height;
    client.message.clear();
    const tmsize_t scanline_bytes = TIFFScanlineSize(tiff);
    if (scanline_bytes <= 0)
        fail(client, "the picture's data cannot be read");
    std::vector<unsigned char> samples(static_cast<std::size_t>(scanline_bytes));
    std::vector<std::uint32_t> row(width);
    for (std::uint32_t y = 0; y < height; ++y) {
        client.message.clear();
        if (TIFFReadScanline(tiff, samples.data(), y, 0) != 1)
            fail(client, "the picture's data cannot be read");
        image.put.contig(&image, row.data(), 0, y, width, 1, 0, 0, samples.data());
        deliver(row.data(), y, width, premultiplied, sink);
    }
}

}  // namespace

void decode_tiff(const ByteSource& file, const Limits& limits, ImageSink& sink) {
    decode_tiff_rows(file, limits, sink, TiffRows::Chosen);
}

TiffRows decode_tiff_rows(const ByteSource& file, const Limits& limits, ImageSink& sink, TiffRows wanted) {
    Client client;
    client.file = &file;
    const TiffHandle tiff = open_tiff(client);

    read_tiles_into_own_buffer(tiff.get(), client);
    const bool was_unassociated = keep_unassociated_alpha(tiff.get());
    RgbaImage rgba_image;
    TIFFRGBAImage& image = rgba_image.image;
    std::array<char, 1024> refusal{};
    client.message.clear();
    if (!TIFFRGBAImageBegin(&image, tiff.get(), 1, refusal.data()))
        fail(client, refusal.data());
    rgba_image.begun = true;

    const std::uint32_t width = image.width, height = image.height;
    check_picture_size(width, height, limits);
    if (width == 0 || height == 0)
        throw Error("TIFF error: a picture of no pixels");
    const bool has_alpha = image.alpha != 0;
    // The samples libtiff hands over are the file's: multiplied by alpha unless the file
    // said they are not.
    const bool premultiplied = has_alpha && !was_unassociated;
    // Rows as stored, top row first: libtiff flips nothing when asked for the file's own
    // orientation, which is stated instead and applied only where asked for.
    image.req_orientation = image.orientation;

    const std::uint32_t unit_rows = rows_per_unit(tiff.get(), height);
    if (wanted == TiffRows::Chosen)
        wanted = strip_is_more_than_a_band(unit_rows, width) ? TiffRows::Scanlines : TiffRows::Bands;
    const TiffRows taken =
        wanted == TiffRows::Scanlines && scanlines_possible(tiff.get(), image) ? TiffRows::Scanlines : TiffRows::Bands;

    sink.begin({int(width), int(height), has_alpha, image.bitspersample * image.samplesperpixel,
                int(image.orientation)});
    if (taken == TiffRows::Scanlines)
        read_by_scanlines(tiff.get(), image, premultiplied, client, sink);
    else
        read_by_bands(image, band_rows(unit_rows, width, height), premultiplied, client, sink);
    sink.end();
    return taken;
}

}  // namespace velmora

#endif  // VELMORA_HAVE_TIFF
