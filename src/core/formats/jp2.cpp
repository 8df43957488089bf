/*
 * Turns a JPEG 2000 stream into pixel rows with OpenJPEG, which pulls its input through callbacks
 * sharing one Source position. The leading bytes choose the codec, then the header is read and
 * judged before any samples are decoded. The whole picture is decoded into memory and its
 * components checked before the sink's first call, so a refused image leaves the sink untouched.
 * OpenJPEG reports failures by return value and message handler; the first message kept becomes
 * the text of the thrown Error.
 */
#include "core/formats/jp2.h"

#include <openjpeg.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/error.h"

namespace velmora {
namespace {

constexpr std::array<std::uint8_t, 12> kFileSignature = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50,
                                                         0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
// Inclusive, and it counts samples only, at four bytes each: 8192 x 8192 with four components is
// exactly 1 GiB and passes; one more row is refused.
constexpr std::size_t kDecoderMemoryLimit = std::size_t(1) << 30;
constexpr std::array<std::uint8_t, 4> kCodestreamStart = {0xFF, 0x4F, 0xFF, 0x51};

// The prefix may be at most 12 bytes long, the size of head. Data shorter than the prefix gives
// false, since read_fully then returns a smaller count.
bool starts_with(const ByteSource& data, std::span<const std::uint8_t> prefix) {
    std::array<std::uint8_t, 12> head{};
    const auto want = std::span(head).first(prefix.size());
    return read_fully(data, 0, want) == prefix.size() && std::equal(prefix.begin(), prefix.end(), want.begin());
}

// The decoder reads the file through its stream callbacks, in pieces of the chunk size
// given to opj_stream_create, from the position it keeps here.
struct Source {
    const ByteSource& data;
    std::uint64_t position = 0;
    bool failed = false;  // a read error, not the end of the data
};

OPJ_SIZE_T read_source(void* buffer, OPJ_SIZE_T count, void* user) {
    auto* source = static_cast<Source*>(user);
    try {
        const std::size_t n = read_fully(source->data, source->position, std::span(static_cast<std::uint8_t*>(buffer), count));
        // OpenJPEG takes this value, not 0, as the end of the stream.
        if (n == 0)
            return OPJ_SIZE_T(-1);
        source->position += n;
        return n;
    } catch (const Error&) {
        // An exception must not unwind through the C library's frames, so the failure is only
        // noted here. The library sees an ordinary end of data, and decode_jpeg2000 uses the flag
        // to tell the two apart.
        source->failed = true;
        return OPJ_SIZE_T(-1);
    }
}

// Returns the distance really moved. A step back past the start is refused; a step forward stops
// at the end: at position 90 of 100 bytes, a skip of 25 moves and returns 10.
OPJ_OFF_T skip_source(OPJ_OFF_T count, void* user) {
    auto* source = static_cast<Source*>(user);
    if (count < 0) {
        if (std::uint64_t(-count) > source->position)
            return -1;
        source->position -= std::uint64_t(-count);
        return count;
    }
    // Position never exceeds the data size in any of the callbacks, so this subtraction cannot
    // wrap.
    const std::uint64_t n = std::min<std::uint64_t>(std::uint64_t(count), source->data.size() - source->position);
    source->position += n;
    return OPJ_OFF_T(n);
}

OPJ_BOOL seek_source(OPJ_OFF_T position, void* user) {
    auto* source = static_cast<Source*>(user);
    // A position equal to the size is allowed: it is the end, where the next read finds nothing.
    if (position < 0 || std::uint64_t(position) > source->data.size())
        return OPJ_FALSE;
    source->position = std::uint64_t(position);
    return OPJ_TRUE;
}

void keep_message(const char* message, void* user) {
    auto* text = static_cast<std::string*>(user);
    // Only the first message is kept, as later ones tend to be consequences of it. Trailing
    // newlines and spaces go because the text ends up in an Error.
    if (text->empty() && message) {
        *text = message;
        while (!text->empty() && (text->back() == '\n' || text->back() == ' '))
            text->pop_back();
    }
}
void ignore_message(const char*, void*) {}

struct CodecFree {
    void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct StreamFree {
    void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct ImageFree {
    void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};

// A sample of the given precision and signedness as an 8-bit value.
std::uint8_t to_8_bits(OPJ_INT32 sample, const opj_image_comp_t& component) {
    std::int64_t value = sample;
    // Signed samples centre on zero, so half the range is added: at 8 bits, -128 becomes 0 and 127
    // becomes 255. Precisions of 1 to 31, which judge_header accepts, keep the shifts valid.
    if (component.sgnd)
        value += std::int64_t(1) << (component.prec - 1);
    const std::int64_t top = (std::int64_t(1) << component.prec) - 1;
    // Without the clamp an out-of-range sample would wrap in the cast: an 8-bit 260 would come out
    // as 4 instead of 255.
    value = std::clamp<std::int64_t>(value, 0, top);
    // Deeper samples keep their top eight bits: at 12 bits, 4095 >> 4 is 255.
    if (component.prec > 8)
        return std::uint8_t(value >> (component.prec - 8));
    // Shallower samples are stretched so that the largest reaches 255: at 4 bits, 15 gives 255 and
    // 7 gives 119. A plain shift would leave full white at 240.
    return std::uint8_t(value * 255 / top);
}

// The image's width and height from its header, after refusing what we do not decode:
// no pixels, more than four components, subsampled components, odd precisions, colour
// spaces other than grey and RGB, and images whose samples would not fit the decoder's
// memory limit.
template <typename Fail>
std::pair<std::int64_t, std::int64_t> judge_header(const opj_image_t& image, const Limits& limits, Fail fail) {
    if (image.x1 <= image.x0 || image.y1 <= image.y0)
        throw fail("empty image");
    // The corners are unsigned 32-bit values, widened first so that a large extent keeps its
    // value.
    const std::int64_t width = std::int64_t(image.x1) - image.x0;
    const std::int64_t height = std::int64_t(image.y1) - image.y0;
    check_picture_size(width, height, limits);
    const OPJ_UINT32 components = image.numcomps;
    if (components < 1 || components > 4)
        throw fail("unsupported number of colour components");
    for (OPJ_UINT32 i = 0; i < components; ++i) {
        const auto& component = image.comps[i];
        if (component.dx != 1 || component.dy != 1)
            throw Error("JPEG 2000 error: subsampled colour components are not supported");
        if (component.prec < 1 || component.prec > 31)
            throw fail("unsupported sample precision");
    }
    // The decoder holds every sample as a 32-bit integer besides our own pixels.
    if (checked_mul(checked_mul(std::size_t(width), std::size_t(height)), std::size_t(components) * 4) >
        kDecoderMemoryLimit)
        throw Error("JPEG 2000 error: image too large to decode");
    // An unknown or unspecified colour space passes, and send_rows then goes by the number of
    // components.
    if (image.color_space == OPJ_CLRSPC_SYCC || image.color_space == OPJ_CLRSPC_EYCC ||
        image.color_space == OPJ_CLRSPC_CMYK)
        throw Error("JPEG 2000 error: unsupported colour space");
    return {width, height};
}

// The decoded components as rows of pixels: one or two components are grey (and
// alpha), three or four RGB (and alpha).
void send_rows(const opj_image_t& image, std::int64_t width, std::int64_t height, ImageSink& sink) {
    const OPJ_UINT32 components = image.numcomps;
    const bool grey = components <= 2;
    const bool alpha = components == 2 || components == 4;
    const auto& c0 = image.comps[0];
    // Grey reads component 0 three times. With two components, ca is component 1; without alpha,
    // ca names a colour component but is not read.
    const auto& c1 = image.comps[grey ? 0 : 1];
    const auto& c2 = image.comps[grey ? 0 : 2];
    const auto& ca = image.comps[components - 1];
    sink.begin({int(width), int(height), alpha, alpha ? 32 : 24});
    std::vector<std::uint32_t> row(static_cast<std::size_t>(width));
    // The index i runs on across rows without a reset, which is right only if each component is
    // exactly width x height samples.
    for (std::size_t y = 0, i = 0; y < std::size_t(height); ++y) {
        for (std::size_t x = 0; x < row.size(); ++x, ++i) {
            const std::uint8_t a = alpha ? to_8_bits(ca.data[i], ca) : std::uint8_t(0xFF);
            row[x] = rgba(to_8_bits(c0.data[i], c0), to_8_bits(c1.data[i], c1), to_8_bits(c2.data[i], c2), a);
        }
        sink.row(int(y), row.data());
    }
}

}  // namespace

bool looks_like_jpeg2000(const ByteSource& data) {
    return starts_with(data, kFileSignature) || starts_with(data, kCodestreamStart);
}

void decode_jpeg2000(const ByteSource& data, const Limits& limits, ImageSink& sink) {
    std::string message;
    // Captures message by reference, so text that arrives later is still seen; the library's own
    // words win over what.
    auto fail = [&](const char* what) -> Error {
        return Error(std::string("JPEG 2000 error: ") + (message.empty() ? what : message));
    };

    const bool whole_file = starts_with(data, kFileSignature);
    std::unique_ptr<opj_codec_t, CodecFree> codec(opj_create_decompress(whole_file ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    if (!codec)
        throw fail("cannot create decoder");
    opj_set_error_handler(codec.get(), keep_message, &message);
    opj_set_warning_handler(codec.get(), ignore_message, nullptr);
    opj_set_info_handler(codec.get(), ignore_message, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters))
        throw fail("cannot set up decoder");
    // A truncated codestream is an error, not a partly decoded picture.
    opj_decoder_set_strict_mode(codec.get(), OPJ_TRUE);

    Source source{data};
    std::unique_ptr<opj_stream_t, StreamFree> stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
    if (!stream)
        throw fail("cannot create stream");
    // No free function is given because source lives on this stack frame. It is declared before
    // the stream, so it outlives it.
    opj_stream_set_user_data(stream.get(), &source, nullptr);
    // OpenJPEG works out how many bytes remain from this length; the callbacks alone do not tell
    // it.
    opj_stream_set_user_data_length(stream.get(), data.size());
    opj_stream_set_read_function(stream.get(), read_source);
    opj_stream_set_skip_function(stream.get(), skip_source);
    opj_stream_set_seek_function(stream.get(), seek_source);

    opj_image_t* raw_image = nullptr;
    if (!opj_read_header(stream.get(), codec.get(), &raw_image))
        throw fail("unreadable header");
    std::unique_ptr<opj_image_t, ImageFree> decoded(raw_image);

    const auto [width, height] = judge_header(*decoded, limits, fail);

    if (!opj_decode(codec.get(), stream.get(), decoded.get()) || !opj_end_decompress(codec.get(), stream.get())) {
        // Checked first, or a failed read would be reported as damaged data.
        if (source.failed)
            throw Error(kStreamReadError);
        throw fail("damaged image data");
    }

    // The header's sizes are not enough: send_rows indexes the decoded arrays directly, so a
    // missing or smaller one would be read out of bounds.
    for (OPJ_UINT32 i = 0; i < decoded->numcomps; ++i) {
        const auto& component = decoded->comps[i];
        if (!component.data || component.w != OPJ_UINT32(width) || component.h != OPJ_UINT32(height))
            throw fail("component size differs from the image size");
    }

    send_rows(*decoded, width, height, sink);
    sink.end();
}

}  // namespace velmora
