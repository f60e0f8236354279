// Interned names: timed calls and sequences are keyed by small integers, not strings, so that
// re-arming "Fire" every quarter second never allocates.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace contrail {

using NameId = std::uint32_t;

NameId internName(std::string_view name);
const std::string& nameOf(NameId id);

}  // namespace contrail
