#pragma once

#include <string>
#include <vector>

namespace velmora {

// A reader that has gone away, or a file size limit reached, becomes a write error that
// the program reports rather than a signal that ends it (POSIX; nothing to do on Windows).
void ignore_write_signals();

// The program's arguments in UTF-8, the program's name first: argv itself on POSIX; on
// Windows the UTF-16 command line (argc and argv there are in the ANSI code page).
std::vector<std::string> command_line_arguments(int argc, char** argv);

}  // namespace velmora
