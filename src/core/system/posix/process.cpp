/*
 * Sets how the process reacts to signals, from ignoring those a failed write raises to ending by a
 * caught one, and answers small questions about arguments and terminals.
 */
#include "core/system/process.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace velmora {

void ignore_write_signals() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

void catch_interruptions(void (*handler)(int signal)) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        struct sigaction caught {};
        caught.sa_handler = handler;
        sigemptyset(&caught.sa_mask);
        caught.sa_flags = SA_RESTART;  // the reads and writes under way go on
        ::sigaction(signal, &caught, nullptr);
    }
}

void end_as_interrupted(int signal) {
    // Death by a signal skips stdio's flush at exit, so buffered output goes out here.
    std::fflush(nullptr);
    // Without this, raise would run the caught handler again and return.
    std::signal(signal, SIG_DFL);
    // A signal blocked in this thread would stay pending after raise, so it is unblocked first.
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);  // not reached: the default action of each of them ends the program
}

std::vector<std::string> command_line_arguments(int argc, char** argv) { return {argv, argv + argc}; }

bool standard_error_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

bool standard_output_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }

}  // namespace velmora
