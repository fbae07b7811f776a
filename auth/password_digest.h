#pragma once

#include <QString>

namespace tavorin {

// The only stored form of a password (column Passwort of Mitarbeiter): 32 upper-case hexadecimal
// digits of an MD5 digest. Every database of the system holds its passwords this way, so the
// bytes hashed and the text produced must not change. Total: the empty text has a digest too.
QString PasswordDigest(const QString& password);

} // namespace tavorin
