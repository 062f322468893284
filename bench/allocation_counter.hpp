// Counts every allocation made through the global operator new in this benchmark program, so a
// benchmark can show that the code it times allocates nothing.
#pragma once

#include <cstdint>

namespace bench {

std::uint64_t AllocationCount();

}  // namespace bench
