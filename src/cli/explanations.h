#pragma once

#include <exception>
#include <string>

namespace velmora::cli {

// The lines the converter adds under a failure's message, which stays the window's own.
// Each is without "velmora-convert: " and without its line end; empty when there is none.

// Why the message came: the error's reason ("No such file or directory", "the file holds
// a PNG picture"), and for a folder where a file named on the command line was to be
// written (`named_output`), that -d writes into one.
std::string reason_line(const std::exception& error, bool named_output);

// For a picture refused for its extension, the option that opens it: "--frames opens GIF,
// animated PNG and WebP files", "--all-kinds opens TGA, QOI and TIFF pictures".
std::string extension_hint(const std::exception& error, const std::string& picture);

}  // namespace velmora::cli
