#pragma once

#include <string>

namespace velmora::web {

// Which of the options that depend on the pixel format each format takes, as JSON:
// {"rgb565": {"byte-order": true, "bit-order": false, ...}, ...}. Each answer is the
// converter's own: the option given with that format, and what its command line says.
// The page offers an option only with the formats that take it.
std::string pixel_format_offers_json();

}  // namespace velmora::web
