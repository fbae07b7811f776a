#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tavorin {

// MD5 (RFC 1321) of `bytes`. Written here so that the stored password digest needs no library:
// the tool makes new office files with their first administrator on the engine alone.
std::array<std::uint8_t, 16> md5(std::string_view bytes);

} // namespace tavorin
