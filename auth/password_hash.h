#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tavorin {

// PBKDF2 (RFC 8018, section 5.2) with HMAC-SHA256 as its pseudo-random function: `length` bytes
// derived from `password` and `salt` in `iterations` rounds.
QByteArray pbkdf2HmacSha256(const QByteArray& password, const QByteArray& salt, int iterations,
                            int length);

// How a password is kept in Kennwoerter: the method with its iteration count ("PBKDF2-SHA256:"
// and the count), the salt and the derived key, both as upper-case hexadecimal text. None of it
// is ever shown or logged.
struct PasswordHash {
    QString method;
    QString salt;
    QString value;
};

// Rounds for a new hash: the least that is recommended for PBKDF2-HMAC-SHA256 today. Over Qt
// Core's SHA-256 one hash takes about a second on a current PC (bench/password_bench), more than
// the 0.2 s aimed at, so the count stays at this floor. The stored method names the count, so a
// faster hash can raise it later; a row with fewer rounds is renewed at its owner's sign-in.
inline constexpr int kPasswordIterations = 600000;
inline constexpr int kPasswordSaltBytes = 16;
inline constexpr int kPasswordKeyBytes = 32;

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
QString passwordMethod(int iterations);
// The rounds a stored method names; nothing for a method this program does not know.
std::optional<int> iterationsOf(const QString& method);

// A new hash with a fresh random salt and passwordIterations() rounds.
PasswordHash hashPassword(const QString& password);
PasswordHash hashPassword(const QString& password, const QByteArray& salt, int iterations);

// Whether `password` gives `stored`. A method, salt or value this program cannot read never
// matches.
bool passwordMatches(const QString& password, const PasswordHash& stored);

} // namespace tavorin
