#include "conversion/interruption.h"

#include <atomic>

#include "core/system/process.h"

namespace velmora {
namespace {

// The signal that interrupted the program, 0 until then. Stored from a signal handler.
std::atomic<int> interruption{0};
static_assert(std::atomic<int>::is_always_lock_free);

void note_interruption(int signal) {
    int none = 0;
    interruption.compare_exchange_strong(none, signal);
}

}  // namespace

void catch_interruptions() { velmora::catch_interruptions(note_interruption); }

bool interrupted() { return interruption.load() != 0; }

void stop_if_interrupted() {
    if (interrupted())
        throw Interrupted{};
}

void end_if_interrupted() {
    if (const int signal = interruption.load())
        velmora::end_as_interrupted(signal);
}

}  // namespace velmora
