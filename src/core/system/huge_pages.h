#pragma once

#include <cstddef>

namespace velmora {

// Asks for huge pages under a large buffer where the system offers them on request:
// touching hundreds of megabytes page by page costs more than decoding them. Call it
// before the buffer is first written; it changes nothing else.
void prefer_huge_pages(void* data, std::size_t bytes);

}  // namespace velmora
