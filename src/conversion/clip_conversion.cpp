#include "conversion/clip_conversion.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "conversion/frame_encoder.h"
#include "conversion/interruption.h"
#include "conversion/palette_choice.h"
#include "conversion/packed_output.h"
#include "core/animation/frame_source.h"
#include "core/animation/timeline.h"
#include "core/apng_writer.h"
#include "core/byte_sink.h"
#include "core/error.h"
#include "core/file_names.h"
#include "core/encoding/c_source.h"
#include "core/frame_export.h"
#include "core/frame_preview.h"
#include "core/image_box.h"
#include "core/system/files.h"

namespace velmora {
namespace {

OutputFile open_output(const std::string& name) {
    return name == "-" ? OutputFile::standard_output() : OutputFile(name);
}

// A frame file of the folder form is closed as soon as it is written, keeping its temporary
// name until the last frame is done. On Windows a committed file takes its name at once,
// so there the files stay open until then.
#ifdef _WIN32
constexpr bool kCommitEachFrame = false;
#else
constexpr bool kCommitEachFrame = true;
#endif

std::string in_folder(const std::string& folder, const std::string& file) {
    if (folder.empty() || folder.back() == '/' || folder.back() == '\\')
        return folder + file;
    return folder + "/" + file;
}

// Opens the clip afresh, at its first frame.
using SourceOpener = std::function<std::unique_ptr<FrameSource>()>;

struct ClipCount {
    std::uint64_t frames = 0;
    std::uint32_t plays = 0;
};

// Output frames the clip gives, and how often it plays, read through once without painting.
ClipCount count_frames(const ClipJob& job, const SourceOpener& open_source) {
    if (job.clip == "-")
        throw Error("Standard input cannot be read twice to count its frames");
    const auto source = open_source();
    Timeline timeline(*source, job.frames_per_second);
    while (timeline.next())
        stop_if_interrupted();
    return {timeline.frames(), timeline.plays()};
}

// One output frame of a clip, as a feed hands it over.
struct FeedFrame {
    const Canvas* canvas = nullptr;  // null when the canvas is the previous frame's
    int delay_ms = 0;
};

// The clip's output frames, decoded and composited on a thread of its own while the caller
// paints and writes them: the canvas of each frame that changed it is handed over in one
// of two buffers, so the clip costs two canvases more, never its length.
class ThreadedCanvasFeed {
public:
    using Frame = FeedFrame;

    ThreadedCanvasFeed(const SourceOpener& open_source, std::optional<int> frames_per_second)
        : shared_(std::make_shared<Shared>()),
          worker_([shared = shared_, open_source, frames_per_second] {
              run(*shared, open_source, frames_per_second);
          }) {}
    ~ThreadedCanvasFeed() {
        {
            const std::lock_guard lock(shared_->mutex);
            shared_->cancelled = true;
        }
        shared_->changed.notify_all();
        // A reader waiting for standard input cannot be woken: once interrupted, the
        // program ends without it, and the state it shares stays alive until then.
        if (interrupted())
            worker_.detach();
        else
            worker_.join();
    }

    // The next output frame, or nothing at the clip's end; rethrows the decoder's error.
    // Throws Interrupted when the program is interrupted while it waits.
    std::optional<Frame> next() {
        Shared& s = *shared_;
        std::unique_lock lock(s.mutex);
        // The buffer of the frame before is free again once the caller asks for the next.
        if (s.held >= 0) {
            s.free.push_back(s.held);
            s.held = -1;
            s.changed.notify_all();
        }
        // A signal cannot wake a waiting thread: the flag is looked at now and then.
        while (!s.changed.wait_for(lock, kInterruptionPoll, [&] { return !s.ready.empty() || s.finished; }))
            stop_if_interrupted();
        if (s.ready.empty()) {
            if (s.error)
                std::rethrow_exception(s.error);
            return std::nullopt;
        }
        const Ready ready = s.ready.front();
        s.ready.pop_front();
        // Room in the queue: the reader may wait for it.
        s.changed.notify_all();
        s.held = ready.buffer;
        return Frame{ready.buffer >= 0 ? &s.buffers[std::size_t(ready.buffer)] : nullptr, ready.delay_ms};
    }

    // How often the clip asks to be played through, 0 for ever; once next() has said the end.
    std::uint32_t plays() {
        const std::lock_guard lock(shared_->mutex);
        return shared_->plays;
    }

private:
    static constexpr auto kInterruptionPoll = std::chrono::milliseconds(50);
    // Frames waiting for the caller, changed or not; the reader waits while this many do.
    static constexpr std::size_t kQueued = 8;

    struct Ready {
        int buffer;  // -1: unchanged
        int delay_ms;
    };

    // What the reader and the caller share, guarded by `mutex`; `changed` is notified on
    // every change either side waits for.
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        Canvas buffers[2];
        std::vector<int> free = {0, 1};
        int held = -1;
        std::deque<Ready> ready;
        bool finished = false;
        bool cancelled = false;
        std::uint32_t plays = 0;
        std::exception_ptr error;
    };

    static void run(Shared& s, const SourceOpener& open_source, std::optional<int> frames_per_second) {
        try {
            const auto source = open_source();
            Timeline timeline(*source, frames_per_second);
            while (timeline.next()) {
                int buffer = -1;
                std::unique_lock lock(s.mutex);
                if (timeline.canvas_changed()) {
                    s.changed.wait(lock, [&] { return !s.free.empty() || s.cancelled; });
                    if (s.cancelled)
                        return;
                    buffer = s.free.back();
                    s.free.pop_back();
                    lock.unlock();
                    s.buffers[std::size_t(buffer)] = timeline.canvas();
                    lock.lock();
                }
                // Unchanged frames queue up only a few at a time too.
                s.changed.wait(lock, [&] { return s.ready.size() < kQueued || s.cancelled; });
                if (s.cancelled)
                    return;
                s.ready.push_back({buffer, timeline.delay_ms()});
                s.changed.notify_all();
            }
            const std::lock_guard lock(s.mutex);
            s.plays = timeline.plays();
        } catch (...) {
            const std::lock_guard lock(s.mutex);
            s.error = std::current_exception();
        }
        const std::lock_guard lock(s.mutex);
        s.finished = true;
        s.changed.notify_all();
    }

    std::shared_ptr<Shared> shared_;
    std::thread worker_;  // last: started once the shared state is made
};

// The same without a thread: each frame is decoded when it is asked for. The clip costs
// no canvas more than its own.
class InlineCanvasFeed {
public:
    using Frame = FeedFrame;

    InlineCanvasFeed(const SourceOpener& open_source, std::optional<int> frames_per_second)
        : open_source_(open_source), frames_per_second_(frames_per_second) {}

    std::optional<Frame> next() {
        // Opened at the first frame, as the thread opens it: the outputs are open by then.
        if (!timeline_) {
            source_ = open_source_();
            timeline_.emplace(*source_, frames_per_second_);
        }
        if (!timeline_->next())
            return std::nullopt;
        return Frame{timeline_->canvas_changed() ? &timeline_->canvas() : nullptr, timeline_->delay_ms()};
    }

    // How often the clip asks to be played through, 0 for ever; once next() has said the end.
    std::uint32_t plays() const { return timeline_ ? timeline_->plays() : 0; }

private:
    SourceOpener open_source_;
    std::optional<int> frames_per_second_;
    std::unique_ptr<FrameSource> source_;
    std::optional<Timeline> timeline_;
};

// A build without threads (the web page's module) decodes in turn.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
using CanvasFeed = InlineCanvasFeed;
#else
using CanvasFeed = ThreadedCanvasFeed;
#endif

// The box painted with one canvas, as a still PNG of it would be, in the run's placement.
struct PaintedCanvas {
    explicit PaintedCanvas(const Placement& placement) : placement(placement) {}

    Placement placement;
    std::unique_ptr<ImageBox> box = std::make_unique<ImageBox>();
    Rect area;

    void paint(const Canvas& canvas) {
        Picture picture = picture_of_canvas(canvas, placement);
        area = picture_rect(picture);
        box = std::make_unique<ImageBox>();
        box->set_picture(std::move(picture));
        box->paint();
    }
};

// The frame's size: the target alone, or the box's frame with its white columns.
Size frame_size(const Placement& placement) {
    return placement.frame_is_target ? placement.target : Size{kFrameWidth, kFrameHeight};
}

// Where a clip's conversion writes: files, or memory.
class ClipOutputs {
public:
    virtual ~ClipOutputs() = default;
    // Called once, before the first frame is written: opens the one file of -o (when the
    // job has no folder) and the preview's, when the job names one.
    virtual void open(const ClipJob& job) = 0;
    virtual ByteSink& output() = 0;
    virtual ByteSink& preview() = 0;
    // With a folder: the file of one frame, opened at `path`; frame_written() once it is whole.
    virtual ByteSink& open_frame(const std::string& path) = 0;
    virtual void frame_written() = 0;
};

// The pixel encoding of every frame: the run's, with an automatic palette made from all
// of the clip's frames, read through once more for it.
PixelEncoding pixels_for_clip(const ClipJob& job, const Encoding& encoding, const SourceOpener& open_source) {
    if (encoding.palette_source != PaletteSource::Auto || !encoding.pixels.info().has_palette())
        return encoding.pixels;
    if (job.clip == "-")
        throw Error("Standard input cannot be read twice to make one palette for the clip");
    const auto source = open_source();
    Timeline timeline(*source, job.frames_per_second);
    PaintedCanvas painted(encoding.placement);
    ColourHistogram histogram;
    while (timeline.next()) {
        stop_if_interrupted();
        if (timeline.canvas_changed())
            painted.paint(timeline.canvas());
        add_frame_colours(histogram, *painted.box, encoding);
    }
    PixelEncoding pixels = encoding.pixels;
    pixels.quantise.palette = palette_from(histogram, encoding);
    return pixels;
}

// Decodes, composites, paints and writes the clip's frames one at a time; the outputs are
// whole once it returns.
ClipResult write_clip(const ClipJob& job, const Encoding& encoding, const SourceOpener& open_source,
                      ClipOutputs& outputs, const std::function<void(std::uint64_t)>& progress) {
    const bool in_one_file = job.folder.empty();
    // With a rate the frame count follows from the delays alone: counted first, a clip of
    // long delays is refused past kMaxFrames before anything is written, not after. (A
    // stream on standard input has no delays: one frame per picture it holds.)
    const bool counts_first = needs_frame_count(job, encoding) || (job.frames_per_second && job.clip != "-");
    const ClipCount counted = counts_first ? count_frames(job, open_source) : ClipCount{};
    const std::uint64_t announced = counted.frames;
    const std::string name = clip_name(job.clip);

    CanvasFeed feed(open_source, job.frames_per_second);

    outputs.open(job);
    std::optional<ApngWriter> preview;
    if (job.preview) {
        // Up filtering makes the still parts of each frame runs of zeros.
        preview.emplace(outputs.preview(), ApngLayout{.width = frame_size(encoding.placement).width,
                                                      .height = frame_size(encoding.placement).height,
                                                      .frames = std::uint32_t(announced),
                                                      .plays = counted.plays,
                                                      .filter = PngRowFilter::Up});
    }

    ClipResult result;
    const PixelEncoding pixels = pixels_for_clip(job, encoding, open_source);
    const Size size = frame_size(encoding.placement);
    const FrameShape shape = frame_shape(pixels.info(), size.width, size.height, pixels.layout, pixels.alpha_plane());
    const Palette* palette = &pixels.quantise.palette;
    // -o: every frame into one output, written whole at the end where it is packed.
    std::optional<FrameEncoder> clip;
    if (in_one_file) {
        const std::string c_name =
            encoding.compression ? (job.output == "-" ? "frame" : job.output) : (job.output == "-" ? name : job.output);
        clip.emplace(encoding, shape, palette, c_identifier_for(c_name),
                     (encoding.format == Format::C && !encoding.compression) || is_lvgl(encoding.format)
                         ? std::optional(announced)
                         : std::nullopt,
                     outputs.output());
    }

    PaintedCanvas painted(encoding.placement);
    std::uint64_t index = 0;
    for (std::optional<CanvasFeed::Frame> frame; (frame = feed.next()); ++index) {
        stop_if_interrupted();
        if (announced && index >= announced)
            throw Error("Frame " + std::to_string(index + 1) + ": the clip changed while it was read");
        if (frame->canvas)
            painted.paint(*frame->canvas);
        const bool own_palette = encoding.palette_source == PaletteSource::AutoPerFrame;
        const BoxFrame box_frame(*painted.box, own_palette ? pixels_for_picture(encoding, *painted.box) : pixels,
                                 painted.area);
        if (clip) {
            clip->add(box_frame, frame->delay_ms);
        } else {
            const std::string file_name = frame_file_name(name, index, encoding);
            FrameEncoder still(encoding, shape, &box_frame.quantiser().palette(), c_identifier_for(file_name), std::nullopt,
                               outputs.open_frame(in_folder(job.folder, file_name)));
            still.add(box_frame, frame->delay_ms);
            still.finish();
            result.bytes += still.bytes_written();
            outputs.frame_written();
        }
        if (preview) {
            const std::vector<std::uint8_t> bytes = box_frame.all();
            const FramePreview shown(box_frame.quantiser(), box_frame.packer());
            preview->add(frame->delay_ms, [&](int y, std::span<std::uint8_t> row) { shown.row(bytes, y, row); });
        }
        result.frames = index + 1;
        if (progress)
            progress(result.frames);
    }
    if (announced && result.frames != announced)
        throw Error("Frame " + std::to_string(result.frames + 1) + ": the clip changed while it was read");
    if (clip) {
        clip->finish(feed.plays());
        result.bytes += clip->bytes_written();
    }
    if (preview)
        preview->finish();
    return result;
}

// The clip's files, each taking its name only once every one of them is whole.
class FileOutputs final : public ClipOutputs {
public:
    void open(const ClipJob& job) override {
        if (job.folder.empty())
            output_.emplace(open_output(job.output));
        if (job.preview)
            preview_.emplace(open_output(*job.preview));
    }
    ByteSink& output() override { return *output_; }
    ByteSink& preview() override { return *preview_; }
    ByteSink& open_frame(const std::string& path) override { return frame_files_.emplace_back(path); }
    void frame_written() override {
        if (kCommitEachFrame)
            frame_files_.back().commit(OutputFile::Flush::Later);
    }

    void commit() {
        std::vector<const OutputFile*> files;
        for (OutputFile& file : frame_files_) {
            if (!kCommitEachFrame)
                file.commit(OutputFile::Flush::Later);
            files.push_back(&file);
        }
        if (!files.empty() && !OutputFile::flush_to_disk(files, OutputFile::Step::Contents))
            throw Error("Stream write error");
        if (output_)
            output_->commit();
        if (preview_)
            preview_->commit();
        for (OutputFile& file : frame_files_)
            file.take_name();
        if (!files.empty())
            OutputFile::flush_to_disk(files, OutputFile::Step::Names);
    }

private:
    std::optional<OutputFile> output_;
    std::vector<OutputFile> frame_files_;
    std::optional<OutputFile> preview_;
};

// The outputs of one file and the preview, in memory.
class MemoryOutputs final : public ClipOutputs {
public:
    void open(const ClipJob&) override {}
    ByteSink& output() override { return output_; }
    ByteSink& preview() override { return preview_; }
    ByteSink& open_frame(const std::string&) override { throw Error("A clip in memory has one output, not a folder"); }
    void frame_written() override {}

    MemorySink output_;
    MemorySink preview_;
};

}  // namespace

std::string clip_name(const std::string& clip) {
    if (clip == "-")
        return "frame";
    return file_stem(clip);
}

std::string frame_file_name(const std::string& name, std::uint64_t index, const Encoding& encoding) {
    char number[24];
    std::snprintf(number, sizeof number, "%04llu", static_cast<unsigned long long>(index + 1));
    return name + "-" + number + frame_suffix(encoding);
}

bool needs_frame_count(const ClipJob& job, const Encoding& encoding) {
    return job.preview.has_value() ||
           (job.folder.empty() && encoding.format == Format::C && !encoding.compression);
}

ClipResult convert_clip(const ClipJob& job, const Encoding& encoding, const std::function<void(std::uint64_t)>& progress) {
    FileOutputs outputs;
    const ClipResult result = write_clip(
        job, encoding, [clip = job.clip] { return open_frame_source(clip); }, outputs, progress);
    // Every output is complete: only now does any take its name.
    stop_if_interrupted();
    outputs.commit();
    return result;
}

ClipInMemory convert_clip_in_memory(const ByteSource& clip, const ClipJob& job, const Encoding& encoding,
                                    const std::function<void(std::uint64_t)>& progress) {
    if (!job.folder.empty())
        throw Error("A clip in memory has one output, not a folder");
    MemoryOutputs outputs;
    const ClipResult result = write_clip(
        job, encoding,
        [&] { return open_frame_source(std::make_unique<ByteRange>(clip, 0, clip.size()), job.clip); }, outputs,
        progress);
    return {outputs.output_.take(), outputs.preview_.take(), result};
}

}  // namespace velmora
