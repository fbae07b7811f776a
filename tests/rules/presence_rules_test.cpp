// The rules of "bis", planned absences and the presence overview: what the board shows, when it
// draws anew, and what the overview lists and exports.

#include "board/absence_store.h"
#include "board/board_rules.h"
#include "board/overview_rules.h"

#include <gtest/gtest.h>

namespace {

using namespace tavorin;
using namespace tavorin::board;

// Fixes the year to 2024 so that the cases can name just month and day; without a time it means
// midnight at the start of that day.
QDateTime at(int month, int day, int hour = 0, int minute = 0, int second = 0) {
    return QDateTime(QDate(2024, month, day), QTime(hour, minute, second));
}

// The rules take the current time as an argument, so the tests use this fixed moment and do not
// depend on the real clock.
const QDateTime now = at(3, 14, 9, 30);

// The position in this array is the display index that the tests expect, and it differs from the
// ID: Urlaub has ID 5 but index 3. Index 1, Anwesend, is what a lapsed status falls back to.
// Urlaub alone has the last flag set, and it is the status that outlives midnight without a "bis".
const StatusEntry catalogueEntries[] = {
    {},
    {1, QStringLiteral("Anwesend"), 0x0000FF00, 0x00008000, true, false},
    {2, QStringLiteral("Abwesend"), 0x000000FF, 0x00000080, true, false},
    {5, QStringLiteral("Urlaub"), 0x00FF0000, 0x00800000, true, true},
    {9, QStringLiteral("Mittag"), 0, 0, false, false},
};
// Has to stay below the array: objects at namespace scope in one file are initialised in the order
// of their definition.
const StatusCatalogue catalogue(catalogueEntries);

// The ID 7 is also the default employee of absence(), so plans made without an explicit employee
// belong to this row. The status is a catalogue ID, not a display index.
EmployeeRow employee(std::optional<std::int32_t> status, QDateTime setAt, QDateTime until = {}) {
    return {7, QStringLiteral("Weiß"), QStringLiteral("Käthe"), status, setAt, until};
}

// A "bis" as the program writes it with a status set at `since`.
QDateTime tied(const QDateTime& until, const QDateTime& since) {
    return tiedUntil(until, since);
}

PlannedAbsence absence(std::int32_t id, std::int32_t status, QDateTime von, QDateTime bis,
                       std::int32_t employeeId = 7) {
    // The employee comes last among the parameters so that it can have a default, but second in
    // the struct; both are 32-bit integers, so swapping them would compile.
    return {id, employeeId, status, von, bis, {}};
}

// A "bis" counts only if it lies after the moment the status was set and carries the same seconds.
// With a status of 08:00:20, a "bis" of 12:00:00 is ignored and the day rule decides, as if there
// were none. One that counts holds up to and including its own moment, even across midnight, and
// then ends a multi-day status too.
TEST(ShownStatus, UntilKeepsAndLapses) {
    const struct {
        const char* what;
        EmployeeRow row;
        int index;
        // Stays invalid when no "bis" counts or when it has passed; otherwise it is the "bis"
        // without its tying seconds, so 23:59:17 is expected as 23:59.
        QDateTime until;
        // Set only when a counting "bis" has run out. A status that lapses by the day rule also
        // falls back to index 1, but leaves this false.
        bool passed;
    } cases[] = {
        {"no bis: day rule keeps a status of today", employee(2, at(3, 14, 8)), 2, {}, false},
        {"no bis: day rule lapses one of yesterday", employee(2, at(3, 13, 17)), 1, {}, false},
        {"no bis: multi-day holds", employee(5, at(3, 11, 8)), 3, {}, false},
        {"bis later today", employee(2, at(3, 14, 8), at(3, 14, 12)), 2, at(3, 14, 12), false},
        {"bis passed", employee(2, at(3, 14, 8), at(3, 14, 9)), 1, {}, true},
        {"a one-day status with bis does not lapse at midnight",
         employee(2, at(3, 12, 8, 0, 17), tied(endOfDay(QDate(2024, 3, 15)), at(3, 12, 8, 0, 17))),
         2, at(3, 15, 23, 59), false},
        {"a multi-day status lapses with its bis",
         employee(5, at(3, 1), tied(endOfDay(QDate(2024, 3, 13)), at(3, 1))),
         1,
         {},
         true},
        {"bis with other seconds than its status: left by another copy",
         employee(2, at(3, 14, 8, 0, 20), at(3, 14, 12)),
         2,
         {},
         false},
        {"a leftover bis does not keep a status past midnight",
         employee(2, at(3, 13, 8, 0, 20), at(3, 15, 12)),
         1,
         {},
         false},
        {"bis left from before the status was set is ignored",
         employee(2, at(3, 14, 8), at(3, 14, 7)),
         2,
         {},
         false},
        {"ignored leftover bis: day rule as before",
         employee(2, at(3, 13, 8), at(3, 12)),
         1,
         {},
         false},
        {"bis at the very moment still holds", employee(2, at(3, 14, 8), now), 2, now, false},
    };
    for (const auto& c : cases) {
        const ShownStatus shown = shownStatus(catalogue, c.row, {}, now);
        EXPECT_EQ(shown.displayIndex, c.index) << c.what;
        EXPECT_EQ(shown.until, c.until) << c.what;
        EXPECT_EQ(shown.untilPassed, c.passed) << c.what;
        EXPECT_EQ(shown.absenceId, 0) << c.what;
    }
}

// A plan takes over from its first moment unless the status was set after the plan began. Plan 1
// starts on 11 March: a status of 8 March gives way to it, one set on 14 March at 08:00 wins. Once
// the plan has ended, the employee's own status counts again, and here the day rule has already
// ended it.
TEST(ShownStatus, PlannedAbsenceBecomesTheStatus) {
    const std::vector<PlannedAbsence> plans = {
        absence(1, 5, at(3, 11), endOfDay(QDate(2024, 3, 15))),
        absence(2, 2, at(3, 20), endOfDay(QDate(2024, 3, 22))),
        absence(3, 5, at(3, 1), endOfDay(QDate(2024, 3, 5))),
        absence(4, 2, at(3, 11), endOfDay(QDate(2024, 3, 15)), 8), // someone else's
    };
    const struct {
        const char* what;
        EmployeeRow row;
        QDateTime now;
        int index;
        std::int32_t absenceId;
    } cases[] = {
        {"begun, status set before it", employee(1, at(3, 8, 9)), now, 3, 1},
        {"begun, no status at all", employee(std::nullopt, {}), now, 3, 1},
        {"begun, status set since (back early) wins", employee(1, at(3, 14, 8)), now, 1, 0},
        {"on its first moment", employee(1, at(3, 8, 9)), at(3, 11), 3, 1},
        {"not begun yet", employee(2, at(3, 10, 8)), at(3, 10, 9), 2, 0},
        {"ended: own status (day rule)", employee(2, at(3, 8, 8)), at(3, 16, 9), 1, 0},
    };
    for (const auto& c : cases) {
        const ShownStatus shown = shownStatus(catalogue, c.row, plans, c.now);
        EXPECT_EQ(shown.displayIndex, c.index) << c.what;
        EXPECT_EQ(shown.absenceId, c.absenceId) << c.what;
        // Plan 1 is the only one that can apply in these cases, so its dates can be written out
        // here. They must come from the plan and not from the row, whose status is older or
        // absent.
        if (c.absenceId != 0) {
            EXPECT_EQ(shown.since, at(3, 11)) << c.what;
            EXPECT_EQ(shown.until, endOfDay(QDate(2024, 3, 15))) << c.what;
        }
    }
}

TEST(ShownStatus, LatestBegunOfOverlappingPlansWins) {
    // Both plans cover 14 March at 09:30. The second began at midnight that day and the first on
    // 11 March, so the later beginning decides in favour of ID 2.
    const std::vector<PlannedAbsence> plans = {
        absence(1, 5, at(3, 11), endOfDay(QDate(2024, 3, 20))),
        absence(2, 2, at(3, 14), endOfDay(QDate(2024, 3, 14))),
    };
    EXPECT_EQ(shownStatus(catalogue, employee(1, at(3, 1)), plans, now).absenceId, 2);
    // Neither plan belongs to employee 8, and having no active plan is reported as a null pointer.
    EXPECT_EQ(activeAbsence(plans, 8, now), nullptr);
}

// "seit" is a time of day for a status that began today and a date otherwise. "bis" drops its
// tying seconds, so 12:00:03 reads 12:00, and an end of day is written as the date alone. Once a
// "bis" has passed, "seit" names the moment it ran out: 09:00:00 for a status set at 08:00.
TEST(ShownHintText, SeitThenBis) {
    const QLocale german(QLocale::German, QLocale::Germany);
    const struct {
        const char* what;
        EmployeeRow row;
        std::vector<PlannedAbsence> plans;
        const char* hint;
    } cases[] = {
        {"open status: as before",
         employee(2, at(3, 14, 8, 7, 3)),
         {},
         "Abwesend\r\nseit: 08:07:03"},
        {"bis a time today",
         employee(2, at(3, 14, 8, 7, 3), at(3, 14, 12, 0, 3)),
         {},
         "Abwesend\r\nseit: 08:07:03\r\nbis: 14.03.2024 12:00"},
        {"bis a date",
         employee(5, at(3, 11, 8), tied(endOfDay(QDate(2024, 3, 22)), at(3, 11, 8))),
         {},
         "Urlaub\r\nseit: 11.03.2024\r\nbis: 22.03.2024"},
        {"bis passed today",
         employee(2, at(3, 14, 8), at(3, 14, 9)),
         {},
         "Anwesend\r\nseit: 09:00:00"},
        {"planned absence",
         employee(1, at(3, 8)),
         {absence(1, 5, at(3, 11), endOfDay(QDate(2024, 3, 15)))},
         "Urlaub\r\nseit: 11.03.2024\r\nbis: 15.03.2024"},
    };
    for (const auto& c : cases) {
        const ShownStatus shown = shownStatus(catalogue, c.row, c.plans, now);
        // The name is looked up by the index shown, not by the status in the row, so a lapsed
        // Abwesend reads Anwesend.
        const QString bezeichnung = catalogueEntry(catalogue, shown.displayIndex).Bezeichnung;
        EXPECT_EQ(shownHintText(bezeichnung, shown, c.row.StatusDateTime, now, german),
                  QString::fromUtf8(c.hint))
            << c.what;
    }
}

// The seconds of the status replace those of the chosen end, which marks the two as written
// together: 12:30 for a status set at 09:01:42 is stored as 12:30:42. A status set later by a copy
// that leaves "bis" alone will usually have other seconds, and the old "bis" then no longer
// counts.
TEST(TiedUntil, CarriesTheSecondsOfItsStatus) {
    EXPECT_EQ(tiedUntil(at(3, 14, 12, 30), at(3, 14, 9, 1, 42)), at(3, 14, 12, 30, 42));
    EXPECT_EQ(tiedUntil(endOfDay(QDate(2024, 3, 22)), at(3, 14, 9, 1, 7)), at(3, 22, 23, 59, 7));
    const EmployeeRow row =
        employee(2, at(3, 14, 9, 1, 42), tiedUntil(at(3, 14, 12, 30), at(3, 14, 9, 1, 42)));
    EXPECT_TRUE(statusBisApplies(row));
    // Shown and lapsing to the minute chosen, not to the seconds that tie it.
    EXPECT_EQ(shownStatus(catalogue, row, {}, now).until, at(3, 14, 12, 30));
    // 12:30:01 is still before the stored 12:30:42, yet the status has lapsed.
    EXPECT_TRUE(shownStatus(catalogue, row, {}, at(3, 14, 12, 30, 1)).untilPassed);
}

TEST(NeedsRedraw, OnStatusBisOrPlanButNotTheDayRule) {
    Bookkeeping bookkeeping;
    BoardEntry entry{7, 2};
    EmployeeRow row = employee(2, at(3, 14, 8), at(3, 14, 12));
    // Records what is on the board; needsRedraw compares against this record, so it has to be made
    // first.
    recordDrawn(bookkeeping, entry, row, shownStatus(catalogue, row, {}, now));
    EXPECT_FALSE(needsRedraw(bookkeeping, entry, row, shownStatus(catalogue, row, {}, now)));
    // Noon passes: the "bis" lapses while Status stays.
    const QDateTime afternoon = at(3, 14, 13);
    EXPECT_TRUE(needsRedraw(bookkeeping, entry, row, shownStatus(catalogue, row, {}, afternoon)));
    // A plan begins.
    const std::vector<PlannedAbsence> plans = {absence(4, 5, at(3, 14, 9), at(3, 14, 18))};
    // The plan began at 09:00, after the status was set at 08:00, so at 09:30 it replaces a status
    // that has not changed in the row.
    EXPECT_TRUE(needsRedraw(bookkeeping, entry, row, shownStatus(catalogue, row, plans, now)));

    // A one-day status of yesterday without "bis" is not drawn anew at midnight, as before.
    Bookkeeping plain;
    BoardEntry plainEntry{7, 2};
    const EmployeeRow open = employee(2, at(3, 13, 8));
    recordDrawn(plain, plainEntry, open, shownStatus(catalogue, open, {}, at(3, 13, 9)));
    EXPECT_FALSE(needsRedraw(plain, plainEntry, open, shownStatus(catalogue, open, {}, now)));
    // A status drawn without "bis" or plan leaves nothing in drawnUntil.
    EXPECT_TRUE(plain.drawnUntil.empty());
}

// A refusal shows as a non-empty problem text. An empty until is not enough to tell, because the
// open choice has none either, and that choice ignores the time and date passed with it. A time
// today has its seconds cut off and must be later than now, so 09:30 at 09:30 is refused; the
// current day is still accepted as a date because its end lies ahead.
TEST(UntilValue, Choices) {
    const struct {
        const char* what;
        UntilChoice choice;
        QTime time;
        QDate date;
        std::optional<QDateTime> until;
        bool refused;
    } cases[] = {
        {"open", UntilChoice::Open, QTime(8, 0), QDate(2024, 3, 1), std::nullopt, false},
        {"today at a later time",
         UntilChoice::TodayAt,
         QTime(12, 30, 17),
         {},
         at(3, 14, 12, 30),
         false},
        {"today at a time passed", UntilChoice::TodayAt, QTime(9, 0), {}, std::nullopt, true},
        {"today at this very minute", UntilChoice::TodayAt, QTime(9, 30), {}, std::nullopt, true},
        {"up to today",
         UntilChoice::UpToDate,
         {},
         QDate(2024, 3, 14),
         endOfDay(QDate(2024, 3, 14)),
         false},
        {"up to next week",
         UntilChoice::UpToDate,
         {},
         QDate(2024, 3, 22),
         endOfDay(QDate(2024, 3, 22)),
         false},
        {"up to yesterday", UntilChoice::UpToDate, {}, QDate(2024, 3, 13), std::nullopt, true},
        {"no time", UntilChoice::TodayAt, QTime(), {}, std::nullopt, true},
    };
    for (const auto& c : cases) {
        const UntilValue value = untilValue(c.choice, c.time, c.date, now);
        EXPECT_EQ(value.until, c.until) << c.what;
        EXPECT_EQ(!value.problem.isEmpty(), c.refused) << c.what;
    }
}

TEST(PlannedAbsences, ProblemsAndComing) {
    // A valid plan, checked first, so that each later refusal can come only from the one thing a
    // case spoils. Its ID of 0 is no problem.
    PlannedAbsence good = absence(0, 5, at(3, 20), endOfDay(QDate(2024, 3, 22)));
    EXPECT_EQ(absenceProblem(good, now), QString());
    const struct {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; at() is a free
        // function and can be called from them.
        void (*spoil)(PlannedAbsence&);
    } cases[] = {
        {"no employee", [](PlannedAbsence& a) { a.MAID = 0; }},
        {"no status", [](PlannedAbsence& a) { a.Status = 0; }},
        {"end before beginning", [](PlannedAbsence& a) { a.Bis = a.Von.addSecs(-1); }},
        {"over already",
         [](PlannedAbsence& a) {
             // Both ends are moved so that they stay in order. With the end alone moved to 13
             // March, the plan would already fail for ending before it begins on 20 March.
             a.Von = at(3, 1);
             a.Bis = at(3, 13);
         }},
        {"note too long", [](PlannedAbsence& a) { a.Bemerkung = QString(256, u'x'); }},
        {"no beginning", [](PlannedAbsence& a) { a.Von = {}; }},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case keeps the faults from adding up.
        PlannedAbsence spoilt = good;
        c.spoil(spoilt);
        EXPECT_FALSE(absenceProblem(spoilt, now).isEmpty()) << c.what;
    }
    const std::vector<PlannedAbsence> all = {
        absence(1, 5, at(3, 20), at(3, 22)), absence(2, 5, at(3, 1), at(3, 5)),
        absence(3, 2, at(3, 14), at(3, 14, 18)), absence(4, 2, at(3, 16), at(3, 17), 8)};
    std::vector<std::int32_t> ids;
    for (const auto& a : comingAbsences(all, 7, now))
        ids.push_back(a.ID);
    // Plan 2 is over and plan 4 belongs to employee 8. Plan 3 is already running but not finished,
    // so it still counts, and it comes before plan 1 because the list is ordered by beginning, not
    // by ID.
    EXPECT_EQ(ids, (std::vector<std::int32_t>{3, 1}));
    // Employee 0 stands for everybody: plans 1, 3 and 4 remain and only the finished one is
    // dropped.
    EXPECT_EQ(comingAbsences(all, 0, now).size(), 3u);
}

// Each person brings a case of their own: Helga Brandt has a status of today, Jürgen Müller one of
// yesterday that lapses and no mail address, Käthe Weiß a running "bis" and no telephone. Her
// department contains the CSV separator and her mail field starts like a formula; the export test
// relies on both.
std::vector<OverviewEmployee> staff() {
    return {
        {{1, QStringLiteral("Brandt"), QStringLiteral("Helga"), 1, at(3, 14, 8), {}},
         QStringLiteral("Geschäftsleitung"),
         QStringLiteral("0711 4711-0"),
         QStringLiteral("h.brandt@example.de")},
        {{2, QStringLiteral("Müller"), QStringLiteral("Jürgen"), 2, at(3, 13, 8), {}},
         QStringLiteral("Buchhaltung"),
         QStringLiteral("+49 711 4711-12"),
         {}},
        {{3, QStringLiteral("Weiß"), QStringLiteral("Käthe"), 5, at(3, 11, 8),
          tied(endOfDay(QDate(2024, 3, 22)), at(3, 11, 8))},
         QStringLiteral("Vertrieb; Süd"),
         {},
         QStringLiteral("=HYPERLINK(\"x\")")},
    };
}

TEST(Overview, RowsFollowTheBoard) {
    const std::vector<OverviewRow> rows = overviewRows(catalogue, staff(), {}, now);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, QStringLiteral("Brandt, Helga"));
    EXPECT_EQ(rows[1].status, QStringLiteral("Anwesend")); // yesterday's Abwesend lapsed
    // The row still holds yesterday's time, but that belongs to the lapsed status, so none is
    // given for the one shown.
    EXPECT_FALSE(rows[1].since.isValid());
    EXPECT_EQ(rows[2].status, QStringLiteral("Urlaub"));
    EXPECT_EQ(rows[2].until, at(3, 22, 23, 59));
    EXPECT_EQ(rows[2].since, at(3, 11, 8));
}

// The search text is trimmed, ignores case and looks in name, status, department, telephone and
// mail. The number is a display index, with 0 for no filter, and is held against the status shown:
// index 1 also finds Müller, whose Abwesend has lapsed. Search and filter must both match, so
// "brandt" with index 3 finds nobody.
TEST(Overview, SearchAndStatusFilter) {
    const std::vector<OverviewRow> rows = overviewRows(catalogue, staff(), {}, now);
    const struct {
        const char* search;
        int status;
        std::vector<std::int32_t> ids;
    } cases[] = {
        {"", 0, {1, 2, 3}},  {"  müller ", 0, {2}}, {"VERTRIEB", 0, {3}},
        {"4711", 0, {1, 2}}, {"example", 0, {1}},   {"", 1, {1, 2}},
        {"urlaub", 0, {3}},  {"", 3, {3}},          {"brandt", 3, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::int32_t> ids;
        for (const auto& row : rows)
            if (overviewRowMatches(row, QString::fromUtf8(c.search), c.status))
                ids.push_back(row.employeeId);
        EXPECT_EQ(ids, c.ids) << c.search << " " << c.status;
    }
}

TEST(Overview, CsvForGermanSpreadsheets) {
    const std::vector<OverviewRow> rows = overviewRows(catalogue, staff(), {}, now);
    const QByteArray csv = overviewCsv(rows, QLocale(QLocale::German, QLocale::Germany));
    // The UTF-8 byte order mark lets spreadsheets recognise the encoding. It is asserted first
    // because the next line cuts off exactly these three bytes.
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(csv.mid(3)).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 5); // header, three rows, the empty rest after the last CR LF
    EXPECT_EQ(lines[0], QStringLiteral("Name;Status;seit;bis;Abteilung;Telefon;E-Mail"));
    // The semicolon separates the fields, so the comma in the name needs no quotes. An empty "bis"
    // still keeps its place, hence the two semicolons in a row.
    EXPECT_EQ(lines[1], QStringLiteral("Brandt, Helga;Anwesend;14.03.2024 08:00;;"
                                       "Geschäftsleitung;0711 4711-0;h.brandt@example.de"));
    EXPECT_EQ(lines[2], QStringLiteral("Müller, Jürgen;Anwesend;;;Buchhaltung;+49 711 4711-12;"));
    // A field with a semicolon or quotes is put in quotes, and quotes inside it are doubled. The
    // leading = also gets an apostrophe in front, so that a spreadsheet takes the field as text
    // and not as a formula; the + of Müller's telephone number stays as it is. A "bis" at the end
    // of a day is written without a time.
    EXPECT_EQ(lines[3], QStringLiteral("Weiß, Käthe;Urlaub;11.03.2024 08:00;22.03.2024;"
                                       "\"Vertrieb; Süd\";;\"'=HYPERLINK(\"\"x\"\")\""));
    EXPECT_EQ(lines[4], QString());
}

} // namespace
