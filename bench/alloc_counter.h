// Counts heap allocations of the benchmark program (global operator new is replaced).
#pragma once

#include <cstdint>

namespace contrail::bench {
std::uint64_t allocationCount();
}
