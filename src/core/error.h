#pragma once

#include <stdexcept>
#include <string>

namespace velmora {

// The one error type of the program: every failure carries the message text that
// the user is shown.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace velmora
