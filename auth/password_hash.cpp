#include "auth/password_hash.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <limits>

namespace tavorin {
namespace {

const QString kMethodPrefix = QStringLiteral("PBKDF2-SHA256:");

// A stored count above this is taken for damage rather than spent minutes on.
constexpr int kMostIterationsAccepted = 100'000'000;

std::atomic<int> iterationsInForce{kPasswordIterations};

QByteArray fromHex(const QString& text, int expectedBytes) {
    const QByteArray latin = text.toLatin1();
    for (char c : latin)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')))
            return {};
    const QByteArray bytes = QByteArray::fromHex(latin);
    return bytes.size() == expectedBytes && latin.size() == 2 * expectedBytes ? bytes
                                                                              : QByteArray();
}

// Compares without stopping at the first difference, so the time taken tells nothing of where
// the two differ.
bool equalInConstantTime(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace

QByteArray pbkdf2HmacSha256(const QByteArray& password, const QByteArray& salt, int iterations,
                            int length) {
    constexpr int kBlockBytes = 32; // the output of SHA-256
    QByteArray derived;
    if (iterations < 1 || length < 1)
        return derived;
    derived.reserve(length);
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    for (quint32 block = 1; derived.size() < length; ++block) {
        // U1 = PRF(P, S || INT(i)), INT big-endian; T = U1 xor U2 xor ... xor Uc.
        const char index[4] = {static_cast<char>(block >> 24), static_cast<char>(block >> 16),
                               static_cast<char>(block >> 8), static_cast<char>(block)};
        mac.reset();
        mac.addData(salt);
        mac.addData(index, 4);
        QByteArray u = mac.result();
        QByteArray t = u;
        for (int round = 1; round < iterations; ++round) {
            mac.reset();
            mac.addData(u);
            u = mac.result();
            for (int k = 0; k < kBlockBytes; ++k)
                t[k] = static_cast<char>(t[k] ^ u[k]);
        }
        derived.append(t.left(std::min<qsizetype>(kBlockBytes, length - derived.size())));
    }
    return derived;
}

int passwordIterations() {
    return iterationsInForce.load();
}

ScopedPasswordIterationsForTesting::ScopedPasswordIterationsForTesting(int iterations)
    : previous_(iterationsInForce.exchange(iterations)) {}

ScopedPasswordIterationsForTesting::~ScopedPasswordIterationsForTesting() {
    iterationsInForce.store(previous_);
}

QString passwordMethod(int iterations) {
    return kMethodPrefix + QString::number(iterations);
}

std::optional<int> iterationsOf(const QString& method) {
    if (!method.startsWith(kMethodPrefix))
        return std::nullopt;
    const QString digits = method.mid(kMethodPrefix.size());
    if (digits.isEmpty() || digits.size() > 9)
        return std::nullopt;
    for (QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const int count = digits.toInt();
    if (count < 1 || count > kMostIterationsAccepted)
        return std::nullopt;
    return count;
}

PasswordHash hashPassword(const QString& password) {
    // The system generator draws from the operating system's cryptographic source.
    quint32 words[kPasswordSaltBytes / 4];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray salt(static_cast<const char*>(static_cast<const void*>(words)),
                          kPasswordSaltBytes);
    return hashPassword(password, salt, passwordIterations());
}

PasswordHash hashPassword(const QString& password, const QByteArray& salt, int iterations) {
    const QByteArray key = pbkdf2HmacSha256(password.toUtf8(), salt, iterations, kPasswordKeyBytes);
    return {passwordMethod(iterations), QString::fromLatin1(salt.toHex().toUpper()),
            QString::fromLatin1(key.toHex().toUpper())};
}

bool passwordMatches(const QString& password, const PasswordHash& stored) {
    const std::optional<int> iterations = iterationsOf(stored.method);
    const QByteArray salt = fromHex(stored.salt, kPasswordSaltBytes);
    const QByteArray expected = fromHex(stored.value, kPasswordKeyBytes);
    if (!iterations || salt.isEmpty() || expected.isEmpty())
        return false;
    return equalInConstantTime(
        pbkdf2HmacSha256(password.toUtf8(), salt, *iterations, kPasswordKeyBytes), expected);
}

} // namespace tavorin
