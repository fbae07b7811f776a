#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include "db/jet/value.h"

namespace tavorin::db {

// The user's short date format with the year widened to four digits, and his long time format
// without the time zone: "dd.MM.yyyy" and "HH:mm:ss" on a German system, as the Windows regional
// settings give them.
QString shortDateFormat(const QLocale& locale);
QString longTimeFormat(const QLocale& locale);

// Stored Date/Time values are the local wall-clock time of the workstation that wrote them, so
// they convert to and from local time without any zone arithmetic.
QDateTime toLocalDateTime(jet::DateTime value);
jet::DateTime fromLocalDateTime(const QDateTime& value);
// 1899-12-30 00:00, what a null Date/Time reads as.
QDateTime zeroDate();

} // namespace tavorin::db
