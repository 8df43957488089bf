// --inspect: a frame file, a clip of frames, a C header's array or a packed file shown
// as the display shows it.

#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <string>

#include "conversion/conversion.h"
#include "conversion/interruption.h"
#include "conversion/packed_output.h"
#include "core/animation/frame_source.h"
#include "core/apng_writer.h"
#include "core/ascii.h"
#include "core/encoding/c_array.h"
#include "core/error.h"
#include "core/file_names.h"
#include "core/frame_preview.h"
#include "core/limits.h"
#include "core/packed/clip_png.h"
#include "core/packed/packed_reader.h"
#include "core/system/files.h"
#include "core/thousands.h"

namespace velmora {
namespace {

constexpr std::uint64_t kLargestPackedFile = std::numeric_limits<std::uint32_t>::max();
// A raw file holds no delays: each frame of a clip is shown this long.
constexpr int kClipDelayMs = 100;
// How much of a file is looked at to tell C source from a raw frame.
constexpr std::size_t kSniffedBytes = std::size_t(1) << 16;

// The PNG under its name once `write` has put it whole into it.
template <typename Write>
void write_png(const std::string& name, const Write& write) {
    OutputFile file = name == "-" ? OutputFile::standard_output() : OutputFile(name);
    write(file);
    stop_if_interrupted();
    file.commit();
}

// Names of C source: a header or a source file, an Arduino sketch.
bool has_c_source_name(const std::string& name) {
    const auto dot = name.rfind('.');
    const auto folder = name.find_last_of(kPathSeparators);
    if (dot == std::string::npos || (folder != std::string::npos && dot < folder))
        return false;
    std::string extension = name.substr(dot + 1);
    for (char& c : extension)
        c = ascii_lower(c);
    for (const char* known : {"h", "hh", "hpp", "c", "cc", "cpp", "ino"})
        if (extension == known)
            return true;
    return false;
}

// The bytes inspected, read from the first on: a raw file's, or a C array's values.
class InspectedBytes {
public:
    virtual ~InspectedBytes() = default;
    virtual std::uint64_t size() const = 0;
    // Fills all of `bytes` with the next ones; throws Error when they are not there.
    virtual void read(std::span<std::uint8_t> bytes) = 0;
    // What holds them, for messages: "frame.rgb565" in quotes, or an array in a header.
    virtual std::string holder() const = 0;
};

class RawBytes final : public InspectedBytes {
public:
    RawBytes(const InputFile& file, const std::string& name) : file_(file), name_(name) {}
    std::uint64_t size() const override { return file_.size(); }
    void read(std::span<std::uint8_t> bytes) override {
        const std::size_t got = read_fully(file_, offset_, bytes);
        offset_ += got;
        if (got != bytes.size())  // the file has shrunk since it was opened
            throw Error(holder() + " holds " + with_thousands(offset_) + " bytes, fewer than when it was opened");
    }
    std::string holder() const override { return "\"" + name_ + "\""; }

private:
    const InputFile& file_;
    std::string name_;
    std::uint64_t offset_ = 0;
};

class ArrayBytes final : public InspectedBytes {
public:
    ArrayBytes(const ByteSource& text, const CArray& array, const std::string& name)
        : array_(array), name_(name), values_(text, array, name) {}
    std::uint64_t size() const override { return array_.bytes(); }
    void read(std::span<std::uint8_t> bytes) override { values_.read(bytes); }
    std::string holder() const override { return "the array " + array_.name + " in \"" + name_ + "\""; }

private:
    const CArray& array_;
    std::string name_;
    CArrayBytes values_;
};

std::string bytes_counted(std::uint64_t count) { return with_thousands(count) + (count == 1 ? " byte" : " bytes"); }

// The number of whole frames the bytes hold, from 1 to kMaxFrames; throws Error for any
// other size, with the frame's size and, for one that would be a clip, what is left over.
std::uint64_t whole_frames(const InspectedBytes& bytes, std::uint64_t frame_bytes) {
    const std::uint64_t size = bytes.size();
    const std::uint64_t frames = size / frame_bytes, left = size % frame_bytes;
    std::string problem = bytes.holder() + " holds " + with_thousands(size) + " bytes; a frame holds " +
                          with_thousands(frame_bytes);
    if (frames >= 2 && left != 0)
        problem += ", so that is " + with_thousands(frames) + " frames and " + bytes_counted(left);
    if (frames == 0 || left != 0)
        throw Error(problem);
    if (frames > kMaxFrames)
        throw Error(bytes.holder() + " holds " + with_thousands(frames) + " frames of " + bytes_counted(frame_bytes) +
                    "; more than " + with_thousands(kMaxFrames) + " are refused");
    return frames;
}

// The PNG of what the display shows for a frame, or the animated PNG of a clip's frames,
// made a frame at a time, each shown for its delay where there is one for every frame.
void write_preview(InspectedBytes& bytes, Size size, const PixelEncoding& pixels, const std::string& png,
                   std::span<const std::uint32_t> delays_ms = {}) {
    const Packer packer(pixels.info(), pixels.layout, size.width, size.height, pixels.alpha_plane());
    const Quantiser quantiser(pixels.info(), pixels.quantise);
    const FramePreview shown(quantiser, packer);
    const std::uint64_t frames = whole_frames(bytes, packer.shape().bytes());
    std::vector<std::uint8_t> frame(packer.shape().bytes());
    if (frames == 1) {
        bytes.read(frame);
        const std::vector<std::uint8_t> still = shown.png(frame);
        write_png(png, [&](OutputFile& file) { file.write(still); });
        return;
    }
    write_png(png, [&](OutputFile& file) {
        // Up filtering makes the still parts of each frame runs of zeros.
        ApngWriter clip(file, ApngLayout{.width = size.width,
                                         .height = size.height,
                                         .frames = std::uint32_t(frames),
                                         .filter = PngRowFilter::Up});
        for (std::uint64_t i = 0; i < frames; ++i) {
            stop_if_interrupted();
            bytes.read(frame);
            const int delay = delays_ms.size() == frames ? int(std::min<std::uint32_t>(delays_ms[i], 65535)) : kClipDelayMs;
            clip.add(delay, [&](int y, std::span<std::uint8_t> row) { shown.row(frame, y, row); });
        }
        clip.finish();
    });
}

// A packed file holds its own layout: the orders and the format given are not needed.
void inspect_packed(PackedFrames& frames, const std::string& name, const std::string& png, std::string* description) {
    if (png.empty())
        *description = packed_summary(frames, name);
    else
        write_png(png, [&](OutputFile& file) { write_clip_png(frames, file); });
}

Error no_png_given() {
    return Error("no PNG given (--inspect FRAME -o PNG); only a packed file is described without one", ErrorKind::Usage);
}

Size frame_size_of(const Encoding& encoding, std::optional<Size> declared) {
    if (encoding.placement.frame_is_target)
        return encoding.placement.target;
    return declared.value_or(Size{kFrameWidth, kFrameHeight});
}

// A C header's first array, inspected as the raw file of its values would be; a packed
// file written as C source is a packed file.
void inspect_c_source(const InputFile& file, const std::string& name, const std::string& png, const Encoding& encoding,
                      std::string* description) {
    const std::uint64_t largest = Limits{}.max_file_bytes;
    if (file.size() > largest)
        throw Error("The C source \"" + name + "\" is larger than 1 GiB");
    const CArray array = find_c_array(file, name);
    ArrayBytes bytes(file, array, name);
    std::array<std::uint8_t, 4> magic{};
    if (array.bytes() >= magic.size()) {
        ArrayBytes(file, array, name).read(magic);
        if (looks_packed(magic)) {
            // Held whole to be read: no larger than the text could be.
            if (array.bytes() > largest)
                throw Error(bytes.holder() + " is a packed file larger than 1 GiB");
            std::vector<std::uint8_t> packed(array.bytes());
            bytes.read(packed);
            PackedFrames frames{std::span<const std::uint8_t>(packed)};
            inspect_packed(frames, name, png, description);
            return;
        }
    }
    if (png.empty())
        throw no_png_given();
    write_preview(bytes, frame_size_of(encoding, array.declared_size), encoding.pixels, png, array.delays_ms);
}

}  // namespace

void inspect_frame(const std::string& frame, const std::string& png, const Encoding& encoding,
                   std::string* description) {
    InputFile file(frame);
    std::vector<std::uint8_t> first(std::min<std::uint64_t>(file.size(), kSniffedBytes));
    first.resize(read_fully(file, 0, first));
    if (looks_packed(first)) {
        if (file.size() > kLargestPackedFile)
            throw Error("The packed file \"" + frame + "\" is larger than 4 GiB");
        PackedFrames frames(file);
        inspect_packed(frames, frame, png, description);
        return;
    }
    if (has_c_source_name(frame) || looks_like_c_source(first)) {
        inspect_c_source(file, frame, png, encoding, description);
        return;
    }
    if (png.empty())
        throw no_png_given();
    RawBytes bytes(file, frame);
    write_preview(bytes, frame_size_of(encoding, std::nullopt), encoding.pixels, png);
}

}  // namespace velmora
