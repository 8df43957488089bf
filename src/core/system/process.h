#pragma once

#include <string>
#include <vector>

namespace velmora {

// A reader that has gone away, or a file size limit reached, becomes a write error that
// the program reports rather than a signal that ends it (POSIX; nothing to do on Windows).
void ignore_write_signals();

// From here on an interruption no longer ends the program at once: the handler is called
// with its signal number instead, and the program ends itself when it has cleaned up (see
// end_as_interrupted). Interruptions are SIGINT (Ctrl-C), SIGTERM and SIGHUP on POSIX,
// except one the program was started ignoring (a background job keeps ignoring Ctrl-C,
// nohup keeps ignoring SIGHUP); on Windows Ctrl-C and Ctrl-Break (given as SIGINT) and
// the closing of the console (given as SIGTERM; the system ends the program 5 seconds
// later at the latest). The handler runs as a signal handler (POSIX) or on a thread of
// the system's (Windows): it may only store to a lock-free atomic.
void catch_interruptions(void (*handler)(int signal));

// Ends the program as the interruption would have ended it, had it not been caught: on
// POSIX the signal is raised again with its default action (a shell reports 128 + the
// signal's number, 130 for Ctrl-C, and a shell script stops as it does for any program
// ended by Ctrl-C); on Windows the exit status is STATUS_CONTROL_C_EXIT (0xC000013A), that
// of a console program ended by Ctrl-C. Standard output is flushed first.
[[noreturn]] void end_as_interrupted(int signal);

// The program's arguments in UTF-8, the program's name first: argv itself on POSIX; on
// Windows the UTF-16 command line (argc and argv there are in the ANSI code page).
std::vector<std::string> command_line_arguments(int argc, char** argv);

// True when standard error goes to a terminal (a console on Windows), where a progress
// line that is rewritten in place makes sense.
bool standard_error_is_terminal();

// True when standard output goes to a terminal (a console on Windows; not the NUL device).
bool standard_output_is_terminal();

}  // namespace velmora
