#pragma once

#include <string>

#include "core/error.h"

namespace velmora::testing {

// The message of the Error that `action` throws, or "" when it throws none.
template <class Action>
std::string error_message(Action&& action) {
    try {
        action();
    } catch (const Error& error) {
        return error.what();
    }
    return "";
}

}  // namespace velmora::testing
