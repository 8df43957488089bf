/*
 * Turns one still picture, or the test pattern, into its frame and an optional preview. Both entry
 * points meet in convert_opened_picture, which paints the picture into a box, settles the pixel
 * encoding from it and passes each output's content to an Outputs as a callback. convert_picture
 * supplies outputs that are files and hands them to its caller; convert_picture_from writes to
 * whichever Outputs it is given.
 */
#include "conversion/conversion.h"

#include <memory>
#include <span>
#include <string>
#include <utility>

#include "conversion/frame_encoder.h"
#include "conversion/interruption.h"
#include "conversion/palette_choice.h"
#include "core/animation/frame_source.h"
#include "core/byte_source.h"
#include "core/error.h"
#include "core/encoding/c_source.h"
#include "core/frame_export.h"
#include "core/frame_preview.h"
#include "core/image_box.h"
#include "core/open_picture.h"
#include "core/registry.h"
#include "core/system/files.h"
#include "core/test_pattern.h"

namespace velmora {
namespace {

// The output under its name once `write` has put its content into it.
template <typename Write>
OutputFile write_output_with(const std::string& name, const Write& write, OutputFile::Flush flush = OutputFile::Flush::Now) {
    OutputFile file = name == "-" ? OutputFile::standard_output() : OutputFile(name);
    // If this throws, commit is never reached.
    write(file);
    // An interrupted program puts no new file under its name.
    stop_if_interrupted();
    file.commit(flush);
    return file;
}

// Each output a file, written whole or not at all.
class FileOutputs final : public Outputs {
public:
    explicit FileOutputs(OutputFile::Flush flush) : flush_(flush) {}
    void put(const std::string& name, const std::function<void(ByteSink&)>& write) override {
        // A file joins the list only after its commit has returned, in the order of the put calls.
        written_.push_back(write_output_with(name, write, flush_));
    }
    // Moves the list out, so it is called once, after the last put.
    std::vector<OutputFile> take() { return std::move(written_); }

private:
    OutputFile::Flush flush_;
    std::vector<OutputFile> written_;
};

void convert_opened_picture(Picture picture, const Job& job, const Encoding& encoding, Outputs& outputs) {
    // Taken first, because the picture is moved into the box below.
    const Rect area = picture_rect(picture);
    const auto box = std::make_unique<ImageBox>();
    box->set_picture(std::move(picture));
    box->paint();
    // Needs the painted box: an automatic palette is made from it.
    const PixelEncoding pixels = pixels_for_picture(encoding, *box);
    const BoxFrame frame(*box, pixels, area);
    stop_if_interrupted();

    // A preview is made before any output, and holds the frame's bytes only while it is made.
    std::vector<std::uint8_t> preview;
    if (job.preview)
        preview = FramePreview(frame.quantiser(), frame.packer()).png(frame.all());
    const std::string& name = job.frame == "-" ? "frame" : job.frame;
    // The callbacks capture locals by reference, so put has to run them before it returns.
    outputs.put(job.frame, [&](ByteSink& sink) {
        // A still has no frame count to state, and its one frame gets a delay of 0.
        FrameEncoder encoder(encoding, frame.shape(), &frame.quantiser().palette(), c_identifier_for(name), std::nullopt, sink);
        encoder.add(frame, 0);
        encoder.finish();
    });
    if (job.preview)
        outputs.put(*job.preview, [&](ByteSink& sink) { sink.write(preview); });
}

}  // namespace

void convert_picture_from(const ByteSource& bytes, const Job& job, const Encoding& encoding, Outputs& outputs) {
    convert_opened_picture(open_picture(bytes, job.picture, {}, encoding.placement, encoding.all_kinds), job, encoding,
                           outputs);
}

std::vector<OutputFile> convert_picture(const Job& job, const Encoding& encoding, OutputFile::Flush flush) {
    FileOutputs outputs(flush);
    // Returns before job.picture would be opened.
    if (job.test_pattern) {
        convert_opened_picture(test_pattern_picture(encoding.placement), job, encoding, outputs);
        return outputs.take();
    }
    const InputFile file(job.picture);
    convert_picture_from(file, job, encoding, outputs);
    return outputs.take();
}

}  // namespace velmora
