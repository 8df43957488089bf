#include "core/system/huge_pages.h"

namespace velmora {

// Large pages on Windows need a privilege that ordinary users do not hold and memory
// allocated for them, not a hint on a buffer: nothing to ask for here.
void prefer_huge_pages(void*, std::size_t) {}

}  // namespace velmora
