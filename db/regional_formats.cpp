#include "db/regional_formats.h"

#include <functional>

namespace tavorin::db {
namespace {

// Applies `rewrite` to each run of one pattern letter, leaving quoted literals alone.
QString rewriteFormat(const QString& format,
                      const std::function<QString(const QString&)>& rewrite) {
    QString out;
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format[i];
        if (c == u'\'') {
            qsizetype end = i + 1;
            while (end < format.size()) {
                if (format[end] == u'\'') {
                    if (end + 1 < format.size() && format[end + 1] == u'\'') {
                        end += 2;
                        continue;
                    }
                    break;
                }
                ++end;
            }
            out += format.mid(i, end + 1 - i);
            i = end + 1;
            continue;
        }
        if (!c.isLetter()) {
            out += c;
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < format.size() && format[end] == c)
            ++end;
        out += rewrite(format.mid(i, end - i));
        i = end;
    }
    return out;
}

} // namespace

QString shortDateFormat(const QLocale& locale) {
    // Qt's short formats often have a two-digit year where the regional settings have four.
    return rewriteFormat(locale.dateFormat(QLocale::ShortFormat), [](const QString& run) {
        return run == QLatin1String("yy") ? QStringLiteral("yyyy") : run;
    });
}

QString longTimeFormat(const QLocale& locale) {
    // Qt's long time format ends with the time zone, which the regional settings' has not.
    return rewriteFormat(locale.timeFormat(QLocale::LongFormat),
                         [](const QString& run) { return run.startsWith(u't') ? QString() : run; })
        .trimmed();
}

QDateTime toLocalDateTime(jet::DateTime value) {
    const jet::CivilTime t = jet::toCivil(value);
    return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second),
                     Qt::LocalTime);
}

jet::DateTime fromLocalDateTime(const QDateTime& value) {
    const QDateTime local = value.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    return jet::fromCivil({d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()});
}

QDateTime zeroDate() {
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::LocalTime);
}

} // namespace tavorin::db
