#pragma once

namespace velmora {

// Thrown where a conversion stops because the program was interrupted; not an error, so
// not a std::exception.
struct Interrupted {};

// From here on Ctrl-C, SIGTERM and SIGHUP (Windows: Ctrl-C, Ctrl-Break, closing the
// console) only set a flag: the converter stops at the next safe point, its temporary
// files are removed as their OutputFiles go away, and end_if_interrupted() then ends it
// as the interruption would have.
void catch_interruptions();

bool interrupted();

// Throws Interrupted when interrupted.
void stop_if_interrupted();

// When interrupted, ends the program as the interruption would have ended it (never
// returns then); otherwise does nothing.
void end_if_interrupted();

}  // namespace velmora
