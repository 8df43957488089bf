#include "cli/clip_conversion.h"

#include <algorithm>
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

#include "cli/interruption.h"
#include "cli/packed_output.h"
#include "core/animation/clip_header.h"
#include "core/animation/frame_source.h"
#include "core/animation/timeline.h"
#include "core/apng_writer.h"
#include "core/error.h"
#include "core/frame_export.h"
#include "core/frame_preview.h"
#include "core/image_box.h"
#include "core/system/files.h"

namespace velmora::cli {
namespace {

std::span<const std::uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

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

struct ClipCount {
    std::uint64_t frames = 0;
    std::uint16_t plays = 0;
};

// Output frames the clip gives, and how often it plays, read through once without painting.
ClipCount count_frames(const ClipJob& job) {
    if (job.clip == "-")
        throw Error("Standard input cannot be read twice to count its frames");
    const auto source = open_frame_source(job.clip);
    Timeline timeline(*source, job.frames_per_second);
    while (timeline.next())
        stop_if_interrupted();
    return {timeline.frames(), timeline.plays()};
}

// The clip's output frames, decoded and composited on a thread of its own while the caller
// paints and writes them: the canvas of each frame that changed it is handed over in one
// of two buffers, so the clip costs two canvases more, never its length.
class CanvasFeed {
public:
    struct Frame {
        const Canvas* canvas = nullptr;  // null when the canvas is the previous frame's
        int delay_ms = 0;
    };

    explicit CanvasFeed(const ClipJob& job) : worker_([this, job] { run(job); }) {}
    ~CanvasFeed() {
        {
            const std::lock_guard lock(mutex_);
            cancelled_ = true;
        }
        changed_.notify_all();
        worker_.join();
    }

    // The next output frame, or nothing at the clip's end; rethrows the decoder's error.
    std::optional<Frame> next() {
        std::unique_lock lock(mutex_);
        // The buffer of the frame before is free again once the caller asks for the next.
        if (held_ >= 0) {
            free_.push_back(held_);
            held_ = -1;
            changed_.notify_all();
        }
        changed_.wait(lock, [&] { return !ready_.empty() || finished_; });
        if (ready_.empty()) {
            if (error_)
                std::rethrow_exception(error_);
            return std::nullopt;
        }
        const Ready ready = ready_.front();
        ready_.pop_front();
        held_ = ready.buffer;
        return Frame{ready.buffer >= 0 ? &buffers_[std::size_t(ready.buffer)] : nullptr, ready.delay_ms};
    }

    // How often the clip asks to be played through, 0 for ever; once next() has said the end.
    std::uint16_t plays() {
        const std::lock_guard lock(mutex_);
        return plays_;
    }

private:
    struct Ready {
        int buffer;  // -1: unchanged
        int delay_ms;
    };

    void run(const ClipJob& job) {
        try {
            const auto source = open_frame_source(job.clip);
            Timeline timeline(*source, job.frames_per_second);
            while (timeline.next()) {
                int buffer = -1;
                std::unique_lock lock(mutex_);
                if (timeline.canvas_changed()) {
                    changed_.wait(lock, [&] { return !free_.empty() || cancelled_; });
                    if (cancelled_)
                        return;
                    buffer = free_.back();
                    free_.pop_back();
                    lock.unlock();
                    buffers_[std::size_t(buffer)] = timeline.canvas();
                    lock.lock();
                }
                // Unchanged frames queue up only a few at a time too.
                changed_.wait(lock, [&] { return ready_.size() < 8 || cancelled_; });
                if (cancelled_)
                    return;
                ready_.push_back({buffer, timeline.delay_ms()});
                changed_.notify_all();
            }
            const std::lock_guard lock(mutex_);
            plays_ = timeline.plays();
        } catch (...) {
            const std::lock_guard lock(mutex_);
            error_ = std::current_exception();
        }
        const std::lock_guard lock(mutex_);
        finished_ = true;
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    Canvas buffers_[2];
    std::vector<int> free_ = {0, 1};
    int held_ = -1;
    std::deque<Ready> ready_;
    bool finished_ = false;
    bool cancelled_ = false;
    std::uint16_t plays_ = 0;
    std::exception_ptr error_;
    std::thread worker_;  // last: started once everything above is made
};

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

// The frame's size in words: the target alone, or the box's frame with its white columns.
Size frame_size(const Placement& placement) {
    return placement.frame_is_target ? placement.target : Size{kFrameWidth, kFrameHeight};
}

// The frame as the still preview shows it, kept transparency over its checkerboard.
void add_preview_frame(ApngWriter& preview, const FrameRows& rows, const FrameWords& words,
                       const std::vector<std::uint8_t>& alpha, const PackOptions& pack, int delay_ms) {
    const std::vector<std::uint8_t> shown =
        pack.alpha == AlphaOutput::None ? std::vector<std::uint8_t>() : preview_alpha(words, alpha, pack);
    const std::size_t width = std::size_t(rows.width());
    preview.add(delay_ms, [&](int y, std::span<std::uint8_t> row) {
        const std::size_t first = std::size_t(y) * width;
        preview_row(std::span(words).subspan(first, width), pack.colour_order, y, row,
                    shown.empty() ? nullptr : shown.data() + first);
    });
}

std::uint64_t raw_frame_bytes(const FrameRows& rows) {
    const std::uint64_t pixels = std::uint64_t(rows.width()) * std::uint64_t(rows.height());
    return pixels * (rows.has_alpha_plane() ? 3 : 2);
}

}  // namespace

std::string clip_name(const std::string& clip) {
    if (clip == "-")
        return "frame";
    std::string name = clip.substr(clip.find_last_of("/\\") + 1);
    if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

std::string frame_file_name(const std::string& name, std::uint64_t index, Format format) {
    char number[24];
    std::snprintf(number, sizeof number, "%04llu", static_cast<unsigned long long>(index + 1));
    return name + "-" + number + (format == Format::C ? ".h" : kFrameSuffix);
}

bool needs_frame_count(const ClipJob& job, const Encoding& encoding) {
    return job.preview.has_value() ||
           (job.folder.empty() && encoding.format == Format::C && !encoding.compression);
}

ClipResult convert_clip(const ClipJob& job, const Encoding& encoding, const std::function<void(std::uint64_t)>& progress) {
    const bool in_one_file = job.folder.empty();
    const ClipCount counted = needs_frame_count(job, encoding) ? count_frames(job) : ClipCount{};
    const std::uint64_t announced = counted.frames;
    const std::string name = clip_name(job.clip);
    const std::string identifier = c_identifier_for(in_one_file ? (job.output == "-" ? name : job.output) : name);

    CanvasFeed feed(job);

    std::optional<OutputFile> output;
    if (in_one_file)
        output.emplace(open_output(job.output));
    std::vector<OutputFile> frame_files;
    std::optional<OutputFile> preview_file;
    std::optional<ApngWriter> preview;
    if (job.preview) {
        preview_file.emplace(open_output(*job.preview));
        // Up filtering makes the still parts of each frame runs of zeros.
        preview.emplace(*preview_file, ApngLayout{.width = frame_size(encoding.placement).width,
                                                  .height = frame_size(encoding.placement).height,
                                                  .frames = std::uint32_t(announced),
                                                  .plays = counted.plays,
                                                  .filter = PngRowFilter::Up});
    }

    ClipResult result;
    const auto write = [&](OutputFile& file, std::span<const std::uint8_t> bytes) {
        file.write(bytes);
        result.bytes += bytes.size();
    };
    // --compress: the frames go into one packed file, written whole at the end.
    std::optional<PackedWriter> packed;
    if (encoding.compression)
        packed.emplace(packed_layout(frame_size(encoding.placement).width, frame_size(encoding.placement).height,
                                     encoding, encoding.pack.alpha == AlphaOutput::A8),
                       pack_settings(encoding));
    const bool c_frames = in_one_file && encoding.format == Format::C && !packed;
    if (c_frames)
        write(*output, bytes_of(clip_header_start(identifier, announced, encoding.byte_order,
                                                  frame_size(encoding.placement).width,
                                                  frame_size(encoding.placement).height)));

    std::vector<std::uint32_t> delays;
    PaintedCanvas painted(encoding.placement);
    std::uint64_t index = 0;
    for (std::optional<CanvasFeed::Frame> frame; (frame = feed.next()); ++index) {
        stop_if_interrupted();
        if (announced && index >= announced)
            throw Error("Frame " + std::to_string(index + 1) + ": the clip changed while it was read");
        if (frame->canvas)
            painted.paint(*frame->canvas);
        const FrameRows rows(*painted.box, encoding.pack, painted.area);
        const bool whole_frame = preview || encoding.format == Format::C || packed;
        const FrameWords words = whole_frame ? rows.all() : FrameWords();
        const std::vector<std::uint8_t> alpha =
            whole_frame && rows.has_alpha_plane() ? rows.all_alpha() : std::vector<std::uint8_t>();

        OutputFile* file = in_one_file ? &*output : nullptr;
        if (!in_one_file)
            file = &frame_files.emplace_back(in_folder(job.folder, frame_file_name(name, index, encoding.format)));
        if (packed) {
            packed->add({words, alpha, std::uint16_t(std::clamp(frame->delay_ms, 0, 65535))});
        } else if (encoding.format == Format::Raw) {
            write_raw_frame(rows, encoding.byte_order, *file);
            result.bytes += raw_frame_bytes(rows);
        } else if (in_one_file) {
            write(*file, bytes_of(clip_header_frame(words, encoding.byte_order, index, index + 1 == announced,
                                                    rows.width(), rows.height())));
        } else {
            write(*file, bytes_of(c_header(words, encoding.byte_order,
                                           c_identifier_for(frame_file_name(name, index, encoding.format)),
                                           rows.width(), rows.height(), rows.has_alpha_plane() ? &alpha : nullptr)));
        }
        if (!in_one_file && kCommitEachFrame)
            file->commit(OutputFile::Flush::Later);
        if (preview)
            add_preview_frame(*preview, rows, words, alpha, encoding.pack, frame->delay_ms);
        delays.push_back(std::uint32_t(frame->delay_ms));
        result.frames = index + 1;
        if (progress)
            progress(result.frames);
    }
    if (announced && result.frames != announced)
        throw Error("Frame " + std::to_string(result.frames + 1) + ": the clip changed while it was read");
    if (c_frames)
        write(*output, bytes_of(clip_header_end(identifier, delays)));
    if (packed) {
        packed->set_plays(feed.plays());
        write(*output, packed_output(packed->finish(), encoding, job.output));
    }
    if (preview)
        preview->finish();

    // Every output is complete: only now does any take its name.
    stop_if_interrupted();
    std::vector<const OutputFile*> files;
    for (OutputFile& file : frame_files) {
        if (!kCommitEachFrame)
            file.commit(OutputFile::Flush::Later);
        files.push_back(&file);
    }
    if (!files.empty() && !OutputFile::flush_to_disk(files, OutputFile::Step::Contents))
        throw Error("Stream write error");
    if (output)
        output->commit();
    if (preview_file)
        preview_file->commit();
    for (OutputFile& file : frame_files)
        file.take_name();
    if (!files.empty())
        OutputFile::flush_to_disk(files, OutputFile::Step::Names);
    return result;
}

}  // namespace velmora::cli
