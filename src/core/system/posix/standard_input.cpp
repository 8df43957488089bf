/*
 * Reads the descriptor directly, past any stdio buffer; a call may return less than asked.
 */
#include "core/system/standard_input.h"

#include <unistd.h>

#include <cerrno>

#include "core/error.h"

namespace velmora {

std::size_t read_standard_input(std::span<std::uint8_t> buffer) {
    for (;;) {
        const ssize_t count = ::read(STDIN_FILENO, buffer.data(), buffer.size());
        if (count >= 0)
            return std::size_t(count);
        // EINTR means a signal came before any data: read again.
        if (errno != EINTR)
            throw Error(kStreamReadError);
    }
}

}  // namespace velmora
