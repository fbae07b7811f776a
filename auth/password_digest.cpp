#include "auth/password_digest.h"

#include <QByteArray>
#include <QCryptographicHash>

namespace tavorin {

QString PasswordDigest(const QString& password) {
    // The stored digests were made from the first N bytes of the UTF-16LE encoding, N being the
    // number of code units, not from all 2N bytes. For "abc" that is 61 00 62. Keep it so, or no
    // stored password matches any more.
    const qsizetype unitCount = password.size();
    const QChar* units = password.constData();
    QByteArray bytes;
    bytes.reserve(unitCount);
    for (qsizetype i = 0; i < unitCount; ++i) {
        const char16_t unit = units[i / 2].unicode();
        const auto byte = (i % 2 == 0) ? (unit & 0xFFu) : (unit >> 8);
        bytes.append(static_cast<char>(byte));
    }
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
    return QString::fromLatin1(digest.toHex().toUpper());
}

} // namespace tavorin
