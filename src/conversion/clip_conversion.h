#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "conversion/encoding.h"
#include "core/byte_source.h"

namespace velmora {

// One clip's conversion with --frames.
struct ClipJob {
    std::string clip;                    // a GIF, PNG or WebP file, or "-": PNM pictures on standard input
    std::string output;                  // -o: every frame back to back, or the C header; "-" is standard output
    std::string folder;                  // -d: one file per frame (when output is empty)
    std::optional<std::string> preview;  // the animated preview PNG
    std::optional<int> frames_per_second;
};

struct ClipResult {
    std::uint64_t frames = 0;
    std::uint64_t bytes = 0;  // of the frames' files (the preview aside)
};

// The clip's name for the files of the folder form and the C header: the file name
// without its folder and extension, "frame" for standard input.
std::string clip_name(const std::string& clip);

// The name of output frame `index` (from 0) in the folder form: NAME-0001.rgb565 (.h for
// a C header, the pixel format's name for another format), at least four digits, counting from 1.
std::string frame_file_name(const std::string& name, std::uint64_t index, const Encoding& encoding);

// True when the outputs state the frame count before the first frame (a C header in one
// file, the preview), so the clip is read twice; standard input cannot be.
bool needs_frame_count(const ClipJob& job, const Encoding& encoding);

// Decodes, composites, paints and writes the clip's frames one at a time, every one as
// the still conversion of its canvas would be. Every output is whole or absent: a failure
// (Error, naming the frame) or an interruption (Interrupted) leaves none of them.
// `progress` is told the count after each frame.
ClipResult convert_clip(const ClipJob& job, const Encoding& encoding,
                        const std::function<void(std::uint64_t)>& progress = {});

// What a clip's conversion with -o writes, kept in memory.
struct ClipInMemory {
    std::vector<std::uint8_t> output;   // the file of -o
    std::vector<std::uint8_t> preview;  // empty unless the job names a preview
    ClipResult result;
};

// convert_clip for a clip whose bytes are given (job.clip names them, for their kind and
// the output's names; no file is opened) into memory: the job's -o output and preview.
// The clip is decoded a frame at a time as convert_clip decodes it. A job with a folder is an Error.
ClipInMemory convert_clip_in_memory(const ByteSource& clip, const ClipJob& job, const Encoding& encoding,
                                    const std::function<void(std::uint64_t)>& progress = {});

}  // namespace velmora
