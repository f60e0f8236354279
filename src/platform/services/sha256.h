// SHA-256 digests as lowercase hex. The desktop takes them from libcrypto; the browser build
// from the small implementation below, since libcrypto would add over a megabyte of
// WebAssembly for one hash. Both are always built where libcrypto is, and must agree.
#pragma once

#include <string>
#include <string_view>

namespace contrail::sha256 {

// The digest of `data`, 64 hex digits; empty when the hash cannot be made (logged).
std::string hex(std::string_view data);

// The small implementation itself (FIPS 180-4), used by hex() in the browser.
std::string smallHex(std::string_view data);

}  // namespace contrail::sha256
