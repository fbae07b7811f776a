/*
 * Wraps storedPasswordDigest for QString callers, converting to UTF-16 and back.
 */
#include "auth/password_digest.h"

#include "auth/stored_digest.h"

namespace tavorin {

QString PasswordDigest(const QString& password) {
    return QString::fromStdU16String(storedPasswordDigest(password.toStdU16String()));
}

} // namespace tavorin
