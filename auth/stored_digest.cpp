#include "auth/stored_digest.h"

#include "auth/md5.h"

namespace tavorin {

std::u16string storedPasswordDigest(std::u16string_view password) {
    // The stored digests were made from the first N bytes of the UTF-16LE encoding, N being the
    // number of code units, not from all 2N bytes. For "abc" that is 61 00 62. Keep it so, or no
    // stored password matches any more.
    const std::size_t unitCount = password.size();
    std::string bytes;
    bytes.reserve(unitCount);
    for (std::size_t i = 0; i < unitCount; ++i) {
        const char16_t unit = password[i / 2];
        const auto byte = (i % 2 == 0) ? (unit & 0xFFu) : (unit >> 8);
        bytes.push_back(static_cast<char>(byte));
    }
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string text;
    text.reserve(32);
    for (const std::uint8_t b : md5(bytes)) {
        text.push_back(kHex[b >> 4]);
        text.push_back(kHex[b & 0x0F]);
    }
    return text;
}

} // namespace tavorin
