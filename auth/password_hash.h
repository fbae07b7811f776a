#pragma once

// The slow, salted hash kept in Kennwoerter. Standard C++ only: the tool sets passwords without
// Qt, and the program and the tool must derive the same keys on Linux and Windows.

#include "db/jet/status.h"

#include <optional>
#include <string>
#include <string_view>

namespace tavorin {

// How a password is kept in Kennwoerter: the method with its iteration count ("PBKDF2-SHA256:"
// and the count), the salt and the derived key, both as upper-case hexadecimal text. None of it
// is ever shown or logged.
struct PasswordHash {
    std::u16string method;
    std::u16string salt;
    std::u16string value;
};

// Rounds for a new hash: the least that is recommended for PBKDF2-HMAC-SHA256 today. One hash
// takes about 0.4 s on a current server core (bench/password_bench, Release), already more than
// the 0.2 s aimed at, so the count stays at this floor. The stored method names the count, so it
// can be raised later; a row with fewer rounds is renewed at its owner's sign-in.
inline constexpr int kPasswordIterations = 600000;
inline constexpr std::size_t kPasswordSaltBytes = 16;
inline constexpr std::size_t kPasswordKeyBytes = 32;

// The count new hashes get: kPasswordIterations, unless a test has lowered it.
int passwordIterations();
// Tests only: makes new hashes with `iterations` rounds while it lives, so that suites under the
// sanitizers stay fast. The method still names the count used.
class ScopedPasswordIterationsForTesting {
public:
    explicit ScopedPasswordIterationsForTesting(int iterations);
    ~ScopedPasswordIterationsForTesting();
    ScopedPasswordIterationsForTesting(const ScopedPasswordIterationsForTesting&) = delete;
    ScopedPasswordIterationsForTesting&
    operator=(const ScopedPasswordIterationsForTesting&) = delete;

private:
    int previous_;
};

// "PBKDF2-SHA256:600000" for 600000 rounds.
std::u16string passwordMethod(int iterations);
// The rounds a stored method names; nothing for a method this program does not know.
std::optional<int> iterationsOf(std::u16string_view method);

// `count` bytes from the operating system's cryptographic random source; an IO error where it
// fails (no salt is then better than a guessable one).
jet::Result<std::string> randomBytes(std::size_t count);

// A new hash with a fresh random salt and passwordIterations() rounds.
jet::Result<PasswordHash> hashPassword(std::u16string_view password);
// The hash of the password's UTF-8 bytes with `salt` (raw bytes) and `iterations` rounds.
PasswordHash hashPassword(std::u16string_view password, std::string_view salt, int iterations);

// Whether `password` gives `stored`. A method, salt or value this program cannot read never
// matches.
bool passwordMatches(std::u16string_view password, const PasswordHash& stored);

} // namespace tavorin
