#pragma once

#include <map>
#include <string>
#include <vector>

#include "cli/options.h"
#include "conversion/conversion.h"

namespace velmora::cli {

// The jobs of `PICTURE... -d FOLDER`: each picture's frame (and preview) in the folder,
// named after the picture's file name without its extension.
std::vector<Job> folder_jobs(const Options& options);

// The suffix of a frame file that -d names: .h with --format c, else the packed file's with
// --compress, else .rgb565.

// Why the jobs cannot run as given (two of their files would have the same name, or one
// would replace one of the pictures), one line each; empty when they can.
std::vector<std::string> conflicts(const std::vector<Job>& jobs);

struct BatchResult {
    std::size_t converted = 0;  // jobs whose files all took their names
    std::size_t failed = 0;
    // Each hint at an option that opens pictures refused for their extension, with how
    // many were: said once for the batch, not under every picture.
    std::map<std::string, std::size_t> hints;
};

// Converts every job on `threads` threads; each failure is one line "PICTURE: message" on
// standard error as it happens (with its reason in brackets where it has one), and the others go on. The files are made durable together
// after the conversions, then take their names. While show_progress, a count of the
// pictures done is kept on one line of standard error and cleared at the end. When the
// program is interrupted (cli/interruption.h) it stops: no job is started, and no file
// that has not yet taken its name takes it; their temporary files are removed. The jobs
// neither converted nor failed are the ones left undone.
BatchResult run_jobs(const std::vector<Job>& jobs, const Encoding& encoding, unsigned threads, bool show_progress);

}  // namespace velmora::cli
