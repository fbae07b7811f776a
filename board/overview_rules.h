#pragma once

// The rules of the presence overview: its rows, the search and status filter, and the CSV export
// of what it shows. Plain functions; the dialog only reads its controls and shows the result.

#include "board/board_rules.h"

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <span>
#include <vector>

namespace tavorin::board {

// What the overview reads of an employee beyond the board's columns.
struct OverviewEmployee {
    EmployeeRow row;
    QString Abteilung;
    QString Telefon;
    QString EMail;
};

struct OverviewRow {
    std::int32_t employeeId = 0;
    QString name; // "Nachname, Vorname"
    int displayIndex = 1;
    QString status;  // Bezeichnung of the shown entry
    QDateTime since; // invalid: not known (a status lapsed by the day rule or its "bis")
    QDateTime until; // invalid: open
    QString abteilung;
    QString telefon;
    QString email;
    bool planned = false; // the status comes from a planned absence
    bool operator==(const OverviewRow&) const = default;
};

// One row per employee, showing his status as the board does at `now` (shownStatus()).
std::vector<OverviewRow> overviewRows(StatusCatalogue catalogue,
                                      std::span<const OverviewEmployee> employees,
                                      std::span<const PlannedAbsence> absences,
                                      const QDateTime& now);

// Whether a row stays in view: `search` (ignoring case, surrounding blanks ignored) occurs in its
// name, status, Abteilung, Telefon or E-Mail, and its shown entry is `statusFilter` (0: any).
bool overviewRowMatches(const OverviewRow& row, const QString& search, int statusFilter);

// A date and time as the overview shows it: "dd.MM.yyyy HH:mm", the date alone for the end of a
// day (23:59), nothing for an invalid one.
QString overviewDateText(const QDateTime& value, const QLocale& locale);

// The rows as German spreadsheets open a CSV file: UTF-8 with a byte order mark, fields separated
// by semicolons, lines by CR LF, a header line first. A field with a semicolon, quote or line
// break is quoted with inner quotes doubled; one a spreadsheet would take for a formula gets a
// leading apostrophe (a telephone number such as "+49 711 4711-22" stays as it is).
QByteArray overviewCsv(std::span<const OverviewRow> rows, const QLocale& locale);

} // namespace tavorin::board
