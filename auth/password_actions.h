#pragma once

// The password store as the windows use it: on the connection's file, with the workstation's
// time, and errors thrown as the database layer throws them (German lead text, engine detail).

#include "auth/password_store.h"

#include <QString>

namespace tavorin::passwords {

// Throws DatabaseError with `lead` and the engine's detail when `status` is an error.
void throwIfFailed(const jet::Status& status, const QString& lead);
template <typename T> T valueOrThrow(jet::Result<T> result, const QString& lead) {
    throwIfFailed(result.status(), lead);
    return std::move(result).value();
}

// The workstation's local time, as the file stores it.
jet::DateTime fileNow();

} // namespace tavorin::passwords
