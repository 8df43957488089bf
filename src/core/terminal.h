#pragma once

namespace velmora {

// True when standard error goes to a terminal (a console on Windows), where a progress
// line that is rewritten in place makes sense.
bool standard_error_is_terminal();

}  // namespace velmora
