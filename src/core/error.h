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

// Messages that several readers give.
// The data ends before what a reader needs (or the file cannot be read).
inline constexpr char kStreamReadError[] = "Stream read error";
// The content is not of the kind its extension names.
inline constexpr char kWrongImageFormat[] = "Wrong image format";

}  // namespace velmora
