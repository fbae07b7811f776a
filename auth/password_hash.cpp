/*
 * Makes and checks salted PBKDF2 password hashes in their stored text form. A new hash takes
 * random bytes as salt, derives the key from the password's UTF-8 bytes and writes both as
 * hexadecimal, beside a method text that names the round count. A check runs the other way: it
 * parses the three texts, derives again with the stored salt and count, and compares the keys. The
 * count for new hashes is shared by the whole process in one atomic.
 */
#include "auth/password_hash.h"

#include "auth/sha256.h"
#include "db/jet/value.h"

#include <algorithm>
#include <atomic>

#if defined(_WIN32)
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on
#else
#include <unistd.h>
#endif

namespace tavorin {
namespace {

constexpr std::u16string_view kMethodPrefix = u"PBKDF2-SHA256:";

// A stored count above this is taken for damage rather than spent minutes on.
constexpr int kMostIterationsAccepted = 100'000'000;

std::atomic<int> iterationsInForce{kPasswordIterations};

std::u16string toHex(std::string_view bytes) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string text;
    text.reserve(2 * bytes.size());
    for (const char c : bytes) {
        // Without the cast a byte from 0x80 up could be negative where char is signed, and the
        // shift would give a negative index. The byte 0x3C becomes "3C".
        const auto b = static_cast<unsigned char>(c);
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 0x0F]);
    }
    return text;
}

int hexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

// The bytes of `text`, or nothing unless it is exactly `expectedBytes` bytes of hexadecimal.
std::optional<std::string> fromHex(std::u16string_view text, std::size_t expectedBytes) {
    if (text.size() != 2 * expectedBytes)
        return std::nullopt;
    std::string bytes;
    bytes.reserve(expectedBytes);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = hexDigit(text[i]);
        const int low = hexDigit(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // The first digit is the high half: "3C" gives 3 << 4 | 12 = 60.
        bytes.push_back(static_cast<char>(high << 4 | low));
    }
    return bytes;
}

// Compares without stopping at the first difference, so the time taken tells nothing of where
// the two differ.
bool equalInConstantTime(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

std::string derive(std::u16string_view password, std::string_view salt, int iterations) {
    return pbkdf2HmacSha256(jet::toUtf8(std::u16string(password)), salt, iterations,
                            kPasswordKeyBytes);
}

} // namespace

int passwordIterations() {
    return iterationsInForce.load();
}

// exchange swaps the new count in and hands back the old one in a single step. Nested objects
// restore the right count as long as they are destroyed in reverse order.
ScopedPasswordIterationsForTesting::ScopedPasswordIterationsForTesting(int iterations)
    : previous_(iterationsInForce.exchange(iterations)) {}

ScopedPasswordIterationsForTesting::~ScopedPasswordIterationsForTesting() {
    iterationsInForce.store(previous_);
}

std::u16string passwordMethod(int iterations) {
    std::u16string method(kMethodPrefix);
    for (const char c : std::to_string(iterations))
        method.push_back(static_cast<char16_t>(c));
    return method;
}

std::optional<int> iterationsOf(std::u16string_view method) {
    // substr gives a shorter piece when the method is shorter than the prefix, so the comparison
    // fails without an exception, and the substr below starts within the text.
    if (method.substr(0, kMethodPrefix.size()) != kMethodPrefix)
        return std::nullopt;
    const std::u16string_view digits = method.substr(kMethodPrefix.size());
    // Nine digits reach at most 999,999,999, which a 32-bit int holds; a tenth digit could
    // overflow the sum below.
    if (digits.empty() || digits.size() > 9)
        return std::nullopt;
    int count = 0;
    for (const char16_t c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        count = count * 10 + (c - u'0');
    }
    if (count < 1 || count > kMostIterationsAccepted)
        return std::nullopt;
    return count;
}

jet::Result<std::string> randomBytes(std::size_t count) {
    std::string bytes(count, '\0');
#if defined(_WIN32)
    const NTSTATUS status =
        BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(bytes.data()),
                        static_cast<ULONG>(bytes.size()), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (status < 0)
        return jet::Status::io("the system's random source failed");
#else
    // getentropy() gives at most 256 bytes a call; a salt is far less.
    for (std::size_t at = 0; at < count; at += 256) {
        // The last part takes what is left: 600 bytes are fetched as 256, 256 and 88.
        const std::size_t part = std::min<std::size_t>(256, count - at);
        if (getentropy(bytes.data() + at, part) != 0)
            return jet::Status::io("the system's random source failed");
    }
#endif
    return bytes;
}

jet::Result<PasswordHash> hashPassword(std::u16string_view password) {
    // A failed random source ends the call here, before any key is derived.
    JET_ASSIGN(const std::string salt, randomBytes(kPasswordSaltBytes));
    return hashPassword(password, salt, passwordIterations());
}

PasswordHash hashPassword(std::u16string_view password, std::string_view salt, int iterations) {
    return {passwordMethod(iterations), toHex(salt), toHex(derive(password, salt, iterations))};
}

// Uses the rounds named in the stored method, not the count in force, so rows made with another
// count still match. The salt must be exactly 32 hexadecimal digits and the value 64; anything
// else returns false before the slow derivation.
bool passwordMatches(std::u16string_view password, const PasswordHash& stored) {
    const std::optional<int> iterations = iterationsOf(stored.method);
    const std::optional<std::string> salt = fromHex(stored.salt, kPasswordSaltBytes);
    const std::optional<std::string> expected = fromHex(stored.value, kPasswordKeyBytes);
    if (!iterations || !salt || !expected)
        return false;
    return equalInConstantTime(derive(password, *salt, *iterations), *expected);
}

} // namespace tavorin
