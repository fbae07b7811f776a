/*
 * Builds the rows of a staff status list, tests single rows against a search text and a status
 * filter, and writes rows out as semicolon-separated CSV. Each row takes its status from
 * shownStatus, so the list follows the same absence, "bis" and day rules as the board. The export
 * neither filters nor sorts: it writes the rows it is given in their order, so a caller wanting
 * only matches applies overviewRowMatches first.
 */
#include "board/overview_rules.h"

#include <QRegularExpression>
#include <QStringList>

namespace tavorin::board {

std::vector<OverviewRow> overviewRows(StatusCatalogue catalogue,
                                      std::span<const OverviewEmployee> employees,
                                      std::span<const PlannedAbsence> absences,
                                      const QDateTime& now) {
    std::vector<OverviewRow> rows;
    rows.reserve(employees.size());
    for (const OverviewEmployee& employee : employees) {
        const EmployeeRow& row = employee.row;
        const ShownStatus shown = shownStatus(catalogue, row, absences, now);
        OverviewRow out;
        out.employeeId = row.ID;
        out.name = row.Vorname.isEmpty() ? row.Nachname
                                         : row.Nachname + QStringLiteral(", ") + row.Vorname;
        out.displayIndex = shown.displayIndex;
        out.status = catalogueEntry(catalogue, shown.displayIndex).Bezeichnung;
        out.planned = shown.absenceId != 0;
        // A status drawn as entry 1 because it lapsed has no known beginning of its own.
        const bool lapsed = !out.planned && !shown.untilPassed &&
                            shown.displayIndex != statusIndexOf(catalogue, row.Status, 1);
        // Otherwise since stays invalid and its CSV field is empty. An unknown or null Status does
        // not count as lapsed, because the lookup falls back to 1, the entry it is drawn with.
        if (!lapsed)
            out.since = shown.since;
        out.until = shown.until;
        out.abteilung = employee.Abteilung;
        out.telefon = employee.Telefon;
        out.email = employee.EMail;
        rows.push_back(std::move(out));
    }
    return rows;
}

bool overviewRowMatches(const OverviewRow& row, const QString& search, int statusFilter) {
    // 0 lets every status through. The filter compares the drawn entry, so a lapsed status is
    // found under entry 1.
    if (statusFilter != 0 && row.displayIndex != statusFilter)
        return false;
    const QString needle = search.trimmed();
    if (needle.isEmpty())
        return true;
    // Fields are searched one by one, so a needle spanning name and status finds nothing.
    for (const QString* field : {&row.name, &row.status, &row.abteilung, &row.telefon, &row.email})
        if (field->contains(needle, Qt::CaseInsensitive))
            return true;
    return false;
}

QString overviewDateText(const QDateTime& value, const QLocale& locale) {
    if (!value.isValid())
        return {};
    const QString date = value.date().toString(QStringLiteral("dd.MM.yyyy"));
    // Seconds are ignored because tiedUntil replaces them: 23:59:59 and 23:59:07 both give the
    // date alone.
    if (value.time().hour() == 23 && value.time().minute() == 59)
        return date;
    return date + u' ' + locale.toString(value.time(), QStringLiteral("HH:mm"));
}

namespace {

QString csvField(QString text) {
    static const QRegularExpression phoneLike(QStringLiteral("^[+-][0-9 ()/-]*$"));
    if (!text.isEmpty()) {
        const QChar first = text.front();
        // Spreadsheets may read such a beginning as a formula; the apostrophe keeps it text. "+49
        // (30) 12-3" passes as a phone number, "-1+A1" becomes "'-1+A1".
        const bool formula =
            first == u'=' || first == u'@' || first == u'\t' || first == u'\r' ||
            ((first == u'+' || first == u'-') && !phoneLike.match(text).hasMatch());
        if (formula)
            text.prepend(u'\'');
    }
    // Runs after the prefix, so the apostrophe lands inside the quotes. The field a;"b" becomes
    // "a;""b""".
    if (text.contains(u';') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r'))
        return u'"' + text.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
    return text;
}

} // namespace

QByteArray overviewCsv(std::span<const OverviewRow> rows, const QLocale& locale) {
    QString text = QStringLiteral("Name;Status;seit;bis;Abteilung;Telefon;E-Mail\r\n");
    for (const OverviewRow& row : rows) {
        const QStringList fields = {row.name,
                                    row.status,
                                    overviewDateText(row.since, locale),
                                    overviewDateText(row.until, locale),
                                    row.abteilung,
                                    row.telefon,
                                    row.email};
        QStringList quoted;
        for (const QString& field : fields)
            quoted << csvField(field);
        text += quoted.join(u';') + QStringLiteral("\r\n");
    }
    // The UTF-8 byte order mark lets spreadsheets recognise the encoding, so umlauts survive.
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

} // namespace tavorin::board
