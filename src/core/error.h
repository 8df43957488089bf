#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace velmora {

// What a failure is, for those who act on it beyond showing its message.
enum class ErrorKind {
    Conversion,        // a picture, a clip or a file cannot be read, converted or written
    UnknownExtension,  // no kind opens the file's extension: "Unknown picture extension"
    OutputIsFolder,    // a file was to be written where a folder is
    Usage,             // the command line asks for what cannot be done (exit status 2)
};

// The one error type of the program: every failure carries the message text that
// the user is shown, its kind, and where one is known the reason behind the message (the
// system's words for a file that cannot be made, the kind a misnamed file really holds),
// which the converter shows on a line of its own and the window does not.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message, ErrorKind kind = ErrorKind::Conversion, std::string reason = {})
        : std::runtime_error(message), kind_(kind), reason_(std::move(reason)) {}

    ErrorKind kind() const noexcept { return kind_; }
    const std::string& reason() const noexcept { return reason_; }

private:
    ErrorKind kind_;
    std::string reason_;
};

// Messages that several readers give.
// The data ends before what a reader needs (or the file cannot be read).
inline constexpr char kStreamReadError[] = "Stream read error";
// The content is not of the kind its extension names.
inline constexpr char kWrongImageFormat[] = "Wrong image format";

}  // namespace velmora
