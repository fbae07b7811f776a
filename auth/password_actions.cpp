/*
 * Turns a failed engine status into a thrown DatabaseError that keeps the status kind, and
 * converts the workstation's clock to the file's time type.
 */
#include "auth/password_actions.h"

#include "db/database_error.h"
#include "db/messages.h"
#include "db/regional_formats.h"

#include <QDateTime>

namespace tavorin::passwords {

void throwIfFailed(const jet::Status& status, const QString& lead) {
    if (!status)
        throw db::DatabaseError(db::messages::withDetail(lead, status), status.kind());
}

jet::DateTime fileNow() {
    return db::fromLocalDateTime(QDateTime::currentDateTime());
}

} // namespace tavorin::passwords
