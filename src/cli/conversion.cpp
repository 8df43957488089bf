/*
 * Turns one picture into a frame, written raw, packed or as a C header, with a PNG preview where
 * the job asks for one, and turns a binary frame back into a PNG or a description. The picture is
 * opened, painted into a box and read back as rows of words, which are encoded and handed to an
 * Outputs. With files behind it, that Outputs commits each one as it is written and keeps it, so
 * the caller can finish several conversions together. The flush choice given at the start reaches
 * each of those commits.
 */
#include "cli/conversion.h"

#include <array>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "cli/interruption.h"
#include "cli/packed_output.h"
#include "core/animation/frame_source.h"
#include "core/byte_source.h"
#include "core/error.h"
#include "core/frame_export.h"
#include "core/frame_preview.h"
#include "core/image_box.h"
#include "core/open_picture.h"
#include "core/packed/clip_png.h"
#include "core/packed/packed_reader.h"
#include "core/registry.h"
#include "core/system/files.h"

namespace velmora::cli {
namespace {

// The output under its name once `write` has put its content into it.
template <typename Write>
OutputFile write_output_with(const std::string& name, const Write& write, OutputFile::Flush flush = OutputFile::Flush::Now) {
    OutputFile file = name == "-" ? OutputFile::standard_output() : OutputFile(name);
    write(file);
    // An interrupted program puts no new file under its name.
    stop_if_interrupted();
    // Reached only if the content was written without an exception. With Flush::Later, making the
    // file durable is left to the holder of the returned OutputFile, so it must not be dropped.
    file.commit(flush);
    return file;
}

OutputFile write_output(const std::string& name, std::span<const std::uint8_t> bytes,
                        OutputFile::Flush flush = OutputFile::Flush::Now) {
    return write_output_with(name, [&](OutputFile& file) { file.write(bytes); }, flush);
}

// Each output a file, written whole or not at all.
class FileOutputs final : public Outputs {
public:
    explicit FileOutputs(OutputFile::Flush flush) : flush_(flush) {}
    // Runs the writer at once, so whatever its lambda refers to need only live until put returns.
    void put(const std::string& name, const std::function<void(ByteSink&)>& write) override {
        written_.push_back(write_output_with(name, write, flush_));
    }
    // Moves the files out in the order they were put, so it is called once, after the last put.
    std::vector<OutputFile> take() { return std::move(written_); }

private:
    OutputFile::Flush flush_;
    std::vector<OutputFile> written_;
};

// A null alpha means a header without an alpha plane. Standard output has no file name to build
// the C identifier from, so "frame" stands in.
std::string c_header_for(const FrameRows& rows, const FrameWords& words, const std::vector<std::uint8_t>* alpha,
                         const Encoding& encoding, const std::string& name) {
    return c_header(words, encoding.byte_order, c_identifier_for(name == "-" ? "frame" : name), rows.width(),
                    rows.height(), alpha);
}

// A frame file's content; a file of any other size is refused with its size.
std::vector<std::uint8_t> read_frame_file(const std::string& name) {
    InputFile file(name);
    check_frame_size(file.size(), name);
    std::vector<std::uint8_t> bytes(kFrameBytes);
    check_frame_size(read_fully(file, 0, bytes), name);  // the file may have shrunk meanwhile
    return bytes;
}

// The largest size a 32-bit number can hold, 4294967295 bytes.
constexpr std::uint64_t kLargestPackedFile = std::numeric_limits<std::uint32_t>::max();

// Encodes fully before each put wherever the frame is held whole, so a failure in packing or in
// building the header comes before that output is opened.
void convert_opened_picture(Picture picture, const Job& job, const Encoding& encoding, Outputs& outputs) {
    // Taken first, because the picture is moved into the box two lines below.
    const Rect area = picture_rect(picture);
    const auto box = std::make_unique<ImageBox>();
    box->set_picture(std::move(picture));
    box->paint();
    const FrameRows rows(*box, encoding.pack, area);
    stop_if_interrupted();

    // The whole frame is held only where it is needed whole: for a preview, a C header or
    // packing.
    const bool held_whole = job.preview || encoding.format == Format::C || encoding.compression;
    // Left empty for a raw frame without a preview, which write_raw_frame takes from the rows
    // directly.
    const FrameWords words = held_whole ? rows.all() : FrameWords();
    const std::vector<std::uint8_t> alpha =
        rows.has_alpha_plane() && held_whole ? rows.all_alpha() : std::vector<std::uint8_t>();
    std::vector<std::uint8_t> preview;
    if (job.preview) {
        if (encoding.pack.alpha == AlphaOutput::None) {
            preview = preview_png(words, encoding.pack.colour_order, rows.width(), rows.height());
        } else {
            // Here the preview needs the alpha as the chosen output keeps it, not just the
            // colours.
            const auto shown = preview_alpha(words, alpha, encoding.pack);
            preview = preview_png(words, encoding.pack.colour_order, rows.width(), rows.height(), &shown);
        }
    }
    // Asked before the format, so compression decides the branch whatever the format is;
    // packed_output still gets the encoding and the output's name.
    if (encoding.compression) {
        const auto layout = packed_layout(rows.width(), rows.height(), encoding, rows.has_alpha_plane());
        const auto packed = pack_still(layout, pack_settings(encoding), packed_frame_bytes(words, alpha, encoding));
        const std::vector<std::uint8_t> bytes = packed_output(packed, encoding, job.frame);
        outputs.put(job.frame, [&](ByteSink& sink) { sink.write(bytes); });
    } else if (encoding.format == Format::Raw) {
        outputs.put(job.frame, [&](ByteSink& sink) { write_raw_frame(rows, encoding.byte_order, sink); });
    } else {
        const std::string text =
            c_header_for(rows, words, rows.has_alpha_plane() ? &alpha : nullptr, encoding, job.frame);
        outputs.put(job.frame, [&](ByteSink& sink) {
            sink.write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        });
    }
    // Put after the frame, so a job with a preview gives two files, the frame first.
    if (job.preview)
        outputs.put(*job.preview, [&](ByteSink& sink) { sink.write(preview); });
}

}  // namespace

// Needs no file on either side: the name in the job only goes along with the bytes to
// open_picture, and the results go wherever the given Outputs puts them.
void convert_picture_from(const ByteSource& bytes, const Job& job, const Encoding& encoding, Outputs& outputs) {
    convert_opened_picture(open_picture(bytes, job.picture, {}, encoding.placement, encoding.all_kinds), job, encoding,
                           outputs);
}

// Returns one file, or two with a preview. Under Flush::Later the caller still has to flush them
// and let them take their names, as convert_clip does for its frame files.
std::vector<OutputFile> convert_picture(const Job& job, const Encoding& encoding, OutputFile::Flush flush) {
    FileOutputs outputs(flush);
    const InputFile file(job.picture);
    convert_picture_from(file, job, encoding, outputs);
    return outputs.take();
}

// The description is set only for a packed file with no PNG name, and the pointer must not be null
// then; otherwise it is left untouched.
void inspect_frame(const std::string& frame, const std::string& png, const Encoding& encoding,
                   std::string* description) {
    InputFile file(frame);
    std::array<std::uint8_t, 4> magic{};
    // A file of fewer than four bytes is never taken as packed: with 3 bytes read, 3 differs from
    // 4, and the size check of a raw frame refuses it further down.
    if (read_fully(file, 0, magic) == magic.size() && looks_packed(magic)) {
        // A packed file holds its own layout: the orders given are not needed.
        if (file.size() > kLargestPackedFile)
            throw Error("The packed file \"" + frame + "\" is larger than 4 GiB");
        PackedFrames frames(file);
        if (png.empty())
            *description = packed_summary(frames, frame);
        else
            write_output_with(png, [&](OutputFile& file) { write_clip_png(frames, file); });
        return;
    }
    if (png.empty())
        throw Error("no PNG given (--inspect FRAME -o PNG); only a packed file is described without one",
                    ErrorKind::Usage);
    // A raw frame says nothing about itself, so its size must be exactly kFrameBytes and the byte
    // and colour orders must be those it was written with, or the PNG shows wrong colours.
    const auto words = words_of_raw_frame(read_frame_file(frame), encoding.byte_order);
    write_output(png, preview_png(words, encoding.pack.colour_order));
}

}  // namespace velmora::cli
