#pragma once

#include <string>
#include <string_view>

namespace tavorin {

// PasswordDigest() in standard C++, for the tool, which makes office files without Qt. The rule
// of which bytes are hashed lives here, and PasswordDigest() forwards to it.
std::u16string storedPasswordDigest(std::u16string_view password);

} // namespace tavorin
