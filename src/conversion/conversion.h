#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "conversion/encoding.h"
#include "core/byte_sink.h"
#include "core/byte_source.h"
#include "core/error.h"
#include "core/picture.h"
#include "core/system/files.h"

namespace velmora {

// One picture's conversion: its frame and, if asked for, its preview. "-" is standard output.
struct Job {
    std::string picture;  // the picture's file; with test_pattern, a name for messages
    std::string frame;
    std::optional<std::string> preview;
    bool test_pattern = false;  // the test pattern instead of the picture, which is not read
};

// Where a conversion's files go, each under the name the job gives it.
class Outputs {
public:
    virtual ~Outputs() = default;
    // Makes the output `name`, has `write` put its whole content into it, and keeps it.
    virtual void put(const std::string& name, const std::function<void(ByteSink&)>& write) = 0;
};

// Converts the picture that `bytes` hold (a file, or memory), its kind by job.picture's
// extension, as the job and the encoding ask, into the outputs: what convert_picture
// writes to files, and what the web page writes in memory. The picture is opened with the
// encoding's placement and kinds, and painted (and a preview made) before the first output
// is made. Throws Error.
void convert_picture_from(const ByteSource& bytes, const Job& job, const Encoding& encoding, Outputs& outputs);

// Converts one picture as the window does (or the test pattern, painted as a picture of the
// frame's size is) and writes what the job asks for. The picture
// is opened and painted (and a preview made) before any file is made; then each file is
// written whole or not at all, a raw frame packed as it is written. Throws Error with
// the message the user sees, Interrupted when the program was interrupted before a file
// took its name (the files not yet under their names are removed).
// Returns the files written: with Flush::Later they still wait for the batch's flush and
// their names (OutputFile::take_name).
std::vector<OutputFile> convert_picture(const Job& job, const Encoding& encoding,
                                        OutputFile::Flush flush = OutputFile::Flush::Now);

// Turns an existing frame file into its preview PNG, or a packed file into a PNG (an
// animated PNG for a clip); with no PNG named, puts a packed file's summary into
// description (a raw frame is then an Error of ErrorKind::Usage). Throws Error.
void inspect_frame(const std::string& frame, const std::string& png, const Encoding& encoding,
                   std::string* description = nullptr);

}  // namespace velmora
