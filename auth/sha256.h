#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavorin {

using Sha256Digest = std::array<std::uint8_t, 32>;

// SHA-256 (FIPS 180-4) of `bytes`.
Sha256Digest sha256(std::string_view bytes);

// HMAC-SHA256 (RFC 2104) of `message` under `key`.
Sha256Digest hmacSha256(std::string_view key, std::string_view message);

// PBKDF2 (RFC 8018, section 5.2) with HMAC-SHA256 as its pseudo-random function: `length` bytes
// derived from `password` and `salt` in `iterations` rounds. Empty for fewer than one round.
//
// Written here on standard C++ so that the tool, which links no Qt, and the program derive the
// same keys on Linux and Windows. The rounds reuse the key's padded HMAC states, so each round
// costs two compressions rather than four.
std::string pbkdf2HmacSha256(std::string_view password, std::string_view salt, int iterations,
                             std::size_t length);

} // namespace tavorin
