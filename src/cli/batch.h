#pragma once

#include <string>
#include <vector>

#include "cli/conversion.h"

namespace velmora::cli {

// The jobs of `PICTURE... -d FOLDER`: each picture's frame (and preview) in the folder,
// named after the picture's file name without its extension.
std::vector<Job> folder_jobs(const Options& options);

// Why the jobs cannot run as given (two of their files would have the same name, or one
// would replace one of the pictures), one line each; empty when they can.
std::vector<std::string> conflicts(const std::vector<Job>& jobs);

// Converts every job on `threads` threads; each failure is one line "PICTURE: message" on
// standard error as it happens, and the others go on. The files are made durable together
// after the conversions, then take their names. While show_progress, a count of the
// pictures done is kept on one line of standard error and cleared at the end. Returns the
// number of failures.
std::size_t run_jobs(const std::vector<Job>& jobs, const Encoding& encoding, unsigned threads, bool show_progress);

}  // namespace velmora::cli
