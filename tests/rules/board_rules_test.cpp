/*
 * Checks the rules that turn watched employees and their status into a drawn board. The small
 * rules come first: which catalogue entry is shown, its colours, the caption and hint texts,
 * component names and the placing of buttons. planBoard then puts them together, and its tests
 * follow the results through to the finished buttons and the bookkeeping used for refreshing. All
 * tests work on plain values with a fixed time and a shared catalogue, so nothing depends on the
 * clock, and the regional formats come from locales named in the tests.
 */
#include "board/board_rules.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

namespace {

using namespace tavorin::board;

// Status rules depend on the calendar day, so the tests measure from this fixed Thursday morning
// instead of the real time.
const QDateTime now(QDate(2024, 3, 14), QTime(9, 30));

QDateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

// Index 0 blank; IDs ascending as the catalogue is loaded, with a gap where a type was deleted.
const StatusEntry catalogueEntries[] = {
    {},
    {1, QStringLiteral("Anwesend"), 0x0000FF00, 0x00008000, true, false},
    {2, QStringLiteral("Abwesend"), 0x000000FF, 0x00000080, true, false},
    {5, QStringLiteral("Urlaub"), 0x00FF0000, 0x00800000, true, true},
    {9, QStringLiteral("Mittag"), 0, 0, false, false},
    {12, QStringLiteral("Krank"), 0, 0, false, true},
};
// Indexes and IDs differ from the third entry on: ID 5 is at index 3, ID 9 at 4 and ID 12 at 5.
// Expected numbers in the tests below are mostly indexes. The last two flags of an entry mean own
// colours and a status that lasts beyond its day.
const StatusCatalogue catalogue(catalogueEntries);
// Differs from the colours in the catalogue, so a result shows clearly whether the fallback was
// used.
const StatusColours headerBar{0x00303030, 0x00101010};

// A one-day status counts only on the date it was set, after which entry 1 is shown. Dates are
// compared, not hours: set at 23:59:59 it has lapsed two seconds later. A date in the future still
// counts. A multi-day status holds whatever its date, even a null one. Missing and unknown IDs,
// such as 3 in the gap, also lead to entry 1.
TEST(DisplayIndex, DayRuleAndLookup) {
    const struct {
        const char* what;
        std::optional<std::int32_t> status;
        QDateTime setAt;
        QDateTime now;
        int expected;
    } cases[] = {
        {"one-day status set today", 2, at(2024, 3, 14, 8), now, 2},
        {"set at midnight today", 2, at(2024, 3, 14), now, 2},
        {"set a second before midnight", 2, at(2024, 3, 13, 23, 59, 59), now, 1},
        {"a second after midnight", 2, at(2024, 3, 13, 23, 59, 59), at(2024, 3, 14, 0, 0, 1), 1},
        {"late the same day", 2, at(2024, 3, 14), at(2024, 3, 14, 23, 59, 59), 2},
        {"set on a later day (clock skew)", 2, at(2024, 3, 15, 7), now, 2},
        {"multi-day set three days ago", 5, at(2024, 3, 11, 10), now, 3},
        {"multi-day set last year", 12, at(2023, 3, 11, 10), now, 5},
        {"multi-day with null date", 5, QDateTime(), now, 3},
        {"one-day with null date", 2, QDateTime(), now, 1},
        {"one-day without own colours", 9, at(2024, 3, 14, 9), now, 4},
        {"entry 1 set yesterday", 1, at(2024, 3, 13, 12), now, 1},
        {"null status", std::nullopt, at(2024, 3, 14, 9), now, 1},
        {"status 0", 0, at(2024, 3, 14, 9), now, 1},
        {"deleted status type", 3, at(2024, 3, 14, 9), now, 1},
        {"unknown multi-day-looking ID", 77, at(2020, 1, 1), now, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(displayIndex(catalogue, c.status, c.setAt, c.now), c.expected) << c.what;
}

TEST(DisplayIndex, EmptyCatalogueDrawsWithABlankEntryOne) {
    const StatusCatalogue empty;
    // The result is 1 even though the catalogue has no such entry, so the functions that take an
    // index must cope with one beyond the end.
    EXPECT_EQ(displayIndex(empty, 2, now, now), 1);
    EXPECT_EQ(catalogueEntry(empty, 1).Bezeichnung, QString());
    EXPECT_EQ(statusColours(empty, 1, headerBar), headerBar);
}

TEST(StatusIndexOf, FallbackWhenNothingMatches) {
    // The lookup goes by ID and returns the position, so ID 12 gives 5. The last argument is what
    // comes back when the ID is null or not found.
    EXPECT_EQ(statusIndexOf(catalogue, 12, 0), 5);
    EXPECT_EQ(statusIndexOf(catalogue, 3, 0), 0);
    EXPECT_EQ(statusIndexOf(catalogue, std::nullopt, 0), 0);
}

// Entry 4 holds zeros for its colours; they must not be drawn as black but replaced by those of
// the header bar. Indexes outside the catalogue on either side get the same replacement.
TEST(StatusColours, OwnColoursOnlyWithQuickLaunch) {
    const struct {
        int d;
        StatusColours expected;
    } cases[] = {
        {1, {0x0000FF00, 0x00008000}},
        {2, {0x000000FF, 0x00000080}},
        {3, {0x00FF0000, 0x00800000}},
        {4, headerBar}, // QuickLaunch off
        {0, headerBar}, // blank entry
        {6, headerBar}, // beyond the catalogue
        {-1, headerBar},
    };
    for (const auto& c : cases)
        EXPECT_EQ(statusColours(catalogue, c.d, headerBar), c.expected) << c.d;
}

TEST(CaptionText, EveryNameDisplayMode) {
    const QString nachname = QStringLiteral("Maier");
    const QString vorname = QStringLiteral("Anna");
    const QString status = QStringLiteral("Abwesend");
    // Even modes add the status on a second line, odd ones leave it out. Each pair shares a name
    // form: last and first name with a comma, first and last name run together, or the last name
    // alone. Numbers outside 0 to 5 give no text at all, which is different from an empty one.
    const struct {
        int mode;
        std::optional<QString> expected;
    } cases[] = {
        {0, QStringLiteral("<b>Maier, Anna</b><br>Abwesend")},
        {1, QStringLiteral("<b>Maier, Anna</b>")},
        {2, QStringLiteral("<b>AnnaMaier</b><br>Abwesend")},
        {3, QStringLiteral("<b>AnnaMaier</b>")},
        {4, QStringLiteral("<b>Maier</b><br>Abwesend")},
        {5, QStringLiteral("<b>Maier</b>")},
        {6, std::nullopt},
        {-1, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(captionText(c.mode, nachname, vorname, status), c.expected) << c.mode;
}

TEST(CaptionText, NamesAreTakenAsTheyAre) {
    EXPECT_EQ(captionText(0, QStringLiteral("<i>Ma & er"), QString(), QStringLiteral("a<b")),
              QStringLiteral("<b><i>Ma & er, </b><br>a<b"));
}

TEST(HintText, RegionalFormats) {
    // The expected dates have four-digit years and the times carry no time zone, whatever the
    // regional setting. Text in single quotes belongs to the format and must come through
    // unchanged.
    const struct {
        const char* locale;
        const char* date;
        const char* time;
    } cases[] = {
        {"de_DE", "dd.MM.yyyy", "HH:mm:ss"},
        {"en_US", "M/d/yyyy", "h:mm:ss AP"},
        {"ja_JP", "yyyy/MM/dd", "H時mm分ss秒"},
        {"bg_BG", "d.MM.yyyy 'г'.", "H:mm:ss 'ч'."}, // quoted literals stay
    };
    for (const auto& c : cases) {
        const QLocale locale(QString::fromLatin1(c.locale));
        EXPECT_EQ(shortDateFormat(locale), QString::fromUtf8(c.date)) << c.locale;
        EXPECT_EQ(longTimeFormat(locale), QString::fromUtf8(c.time)) << c.locale;
    }
}

TEST(HintText, DateOrTimeBySinceWhen) {
    // The hint shows a time if the status was set today or later, and a date if it was set
    // earlier. Entry 1 is the exception: it shows the day after the set date, because a lapsed
    // status has been replaced since then. Set on 13.03. it reads 14.03., and 31.12.2023 turns
    // into 01.01.2024. A null date counts as 30.12.1899, which entry 1 moves on to 31.12.1899.
    const QLocale german(QLocale::German, QLocale::Germany);
    const struct {
        const char* what;
        int d;
        QDateTime setAt;
        const char* since;
    } cases[] = {
        {"one-day status lapsed", 1, at(2024, 3, 13, 17, 5, 9), "14.03.2024"},
        {"entry 1 set today reads as tomorrow", 1, at(2024, 3, 14, 8), "15.03.2024"},
        {"entry 1 at the turn of the year", 1, at(2023, 12, 31, 18), "01.01.2024"},
        {"set today", 2, at(2024, 3, 14, 8, 7, 3), "08:07:03"},
        {"set on a later day", 2, at(2024, 3, 15, 7), "07:00:00"},
        {"multi-day set earlier", 3, at(2024, 3, 11, 10), "11.03.2024"},
        {"entry 1 with null date", 1, QDateTime(), "31.12.1899"},
        {"multi-day with null date", 3, QDateTime(), "30.12.1899"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hintText(QStringLiteral("Urlaub"), c.d, c.setAt, now, german),
                  QStringLiteral("Urlaub\r\nseit: ") + QLatin1String(c.since))
            << c.what;
    }
}

// Below 1000 the name is the prefix with a three-digit number, so 7 gives TB2007. Continuing by
// addition, the strip of employee 1000 would be TB3000, already the name panel of employee 0. From
// 1000 on, and for negative IDs, a hyphen therefore separates prefix and ID.
TEST(ComponentNames, ClassicNamesBelow1000AndUniqueBeyond) {
    const struct {
        std::int32_t id;
        const char* strip;
        const char* panel;
    } cases[] = {
        {7, "TB2007", "TB3007"},
        {0, "TB2000", "TB3000"},
        {999, "TB2999", "TB3999"},
        {1000, "TB2-1000", "TB3-1000"},
        {1007, "TB2-1007", "TB3-1007"},
        {-1, "TB2--1", "TB3--1"},
        {2147483647, "TB2-2147483647", "TB3-2147483647"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(statusStripName(c.id), QLatin1String(c.strip));
        EXPECT_EQ(namePanelName(c.id), QLatin1String(c.panel));
    }

    // A set drops duplicates, so its size equals the number of names made only if no two are
    // alike. The range covers negative IDs and both sides of the change at 1000.
    std::set<QString> names;
    std::size_t made = 0;
    for (std::int32_t id = -3000; id <= 6000; ++id) {
        names.insert(statusStripName(id));
        names.insert(namePanelName(id));
        made += 2;
    }
    EXPECT_EQ(names.size(), made);
}

TEST(ComponentTags, NamePanelTagLeadsBackToTheEmployee) {
    EXPECT_EQ(statusStripTag(7), 2007);
    EXPECT_EQ(namePanelTag(7), 3007);
    // 2147483647 + 3000 does not fit into 32 bits, so the tag needs a wider type for the
    // subtraction to give the ID back.
    const std::int32_t largest = std::numeric_limits<std::int32_t>::max();
    EXPECT_EQ(namePanelTag(largest) - 3000, largest);
}

// Only whole buttons count: 299 pixels hold one button of 150, and 300 hold two. A button width of
// zero or less gives 0 columns instead of a division by zero.
TEST(Layout, ColumnCount) {
    const struct {
        int width;
        int buttonWidth;
        int columns;
    } cases[] = {
        {320, 150, 2}, {300, 150, 2}, {299, 150, 1},   {149, 150, 0}, {0, 150, 0},
        {150, 0, 0},   {150, -10, 0}, {1000, 1, 1000}, {-20, 150, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(columnCount(c.width, c.buttonWidth), c.columns)
            << c.width << "/" << c.buttonWidth;
}

// Columns are ButtonWidth apart and rows 35 pixels. For {200, 10, 4} at column 2, row 1, the strip
// starts at 2 * 200 + 5 = 405 and 35 + 2 = 37. The panel starts at 400 + 10 + 4 + 3 = 417 and is
// 200 - 10 - 4 - 5 = 181 wide. Widths that would be negative become 0, but a negative strip width
// still enters the panel's position, as the last case shows.
TEST(Layout, ButtonGeometry) {
    const struct {
        Metrics metrics;
        int column;
        int row;
        Rect strip;
        Rect panel;
    } cases[] = {
        {{150, 5, 5}, 0, 0, {5, 2, 5, 32}, {13, 2, 135, 32}},
        {{150, 5, 5}, 1, 2, {155, 72, 5, 32}, {163, 72, 135, 32}},
        {{200, 10, 4}, 2, 1, {405, 37, 10, 32}, {417, 37, 181, 32}},
        {{10, 5, 5}, 0, 0, {5, 2, 5, 32}, {13, 2, 0, 32}}, // too narrow for a name panel
        {{0, 5, 5}, 0, 3, {5, 107, 5, 32}, {13, 107, 0, 32}},
        {{150, -5, 5}, 0, 0, {5, 2, 0, 32}, {3, 2, 145, 32}},
    };
    for (const auto& c : cases) {
        const Placement placement = placeButton(c.column, c.row, c.metrics);
        EXPECT_EQ(placement.statusStrip, c.strip) << c.metrics.ButtonWidth << " " << c.column;
        EXPECT_EQ(placement.namePanel, c.panel) << c.metrics.ButtonWidth << " " << c.column;
    }
}

// The window grows to the last row times 35 plus 60 if it is lower than that: with last row 2 it
// needs 130. It does not shrink for a filled board, and its width stays. With 0 columns the
// buttons still go one to a row, although the count is reported as 0. An empty board gets a fixed
// size instead.
TEST(Layout, RowsColumnsAndWindowGrowth) {
    const struct {
        const char* what;
        std::size_t entries;
        int buttonWidth;
        Size client;
        int columnCount;
        std::vector<int> rows;
        Size grownTo;
    } cases[] = {
        {"two columns", 5, 150, {320, 40}, 2, {0, 0, 1, 1, 2}, {320, 130}},
        {"taller window keeps its height", 5, 150, {320, 500}, 2, {0, 0, 1, 1, 2}, {320, 500}},
        {"one row", 4, 150, {600, 10}, 4, {0, 0, 0, 0}, {600, 60}},
        {"one column", 3, 150, {150, 60}, 1, {0, 1, 2}, {150, 130}},
        {"narrower than a button", 3, 150, {100, 60}, 0, {0, 1, 2}, {100, 130}},
        {"button width 0", 3, 0, {500, 80}, 0, {0, 1, 2}, {500, 130}},
        {"button width negative", 2, -150, {500, 80}, 0, {0, 1}, {500, 95}},
        {"empty board", 0, 150, {320, 500}, 2, {}, {194, 25}},
    };
    for (const auto& c : cases) {
        const Layout layout = layoutBoard(c.entries, {c.buttonWidth, 5, 5}, c.client);
        EXPECT_EQ(layout.ColumnCount, c.columnCount) << c.what;
        std::vector<int> rows;
        for (const Placement& placement : layout.buttons)
            rows.push_back(placement.row);
        EXPECT_EQ(rows, c.rows) << c.what;
        // An empty board also reports row 0, so this value alone does not tell it from a board
        // with one row.
        EXPECT_EQ(layout.LastRowIndex, c.rows.empty() ? 0 : c.rows.back()) << c.what;
        EXPECT_EQ(layout.clientSize, c.grownTo) << c.what;
    }
}

TEST(Layout, ColumnsRestartOnEachRow) {
    const Layout layout = layoutBoard(5, {150, 5, 5}, {320, 40});
    std::vector<int> columns;
    for (const Placement& placement : layout.buttons)
        columns.push_back(placement.column);
    EXPECT_EQ(columns, (std::vector<int>{0, 1, 0, 1, 0}));
    // With two columns, button 3 is in row 1, column 1, so its panel starts at 150 + 13 = 163 and
    // 35 + 2 = 37.
    EXPECT_EQ(layout.buttons[3].namePanel, (Rect{163, 37, 135, 32}));
}

// The first number of a row gives the order, so rows 3, 5 and 9 yield employees 12, 7 and 3. A
// missing employee in the first row empties the whole list, while later on only that row is
// skipped. An employee listed twice keeps the first place.
TEST(WatchList, BoardOrderIsInsertionOrder) {
    const struct {
        const char* what;
        std::vector<WatchRow> rows;
        std::vector<std::int32_t> ids;
    } cases[] = {
        {"no rows", {}, {}},
        {"ascending MAAnzeige ID", {{5, 7}, {3, 12}, {9, 3}}, {12, 7, 3}},
        {"first row without AnzeigeMAID", {{1, std::nullopt}, {2, 7}}, {}},
        {"later row without AnzeigeMAID", {{1, 7}, {2, std::nullopt}, {3, 9}}, {7, 9}},
        {"employee watched twice", {{1, 7}, {2, 9}, {3, 7}}, {7, 9}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(watchedEmployeeIds(c.rows), c.ids) << c.what;
}

TEST(Refresh, IdListInEntryOrder) {
    const std::vector<BoardEntry> none;
    const std::vector<BoardEntry> one{{9, 1}};
    const std::vector<BoardEntry> three{{7, 1}, {12, std::nullopt}, {3, 2}};
    // The IDs keep the order of the entries and are joined by commas without blanks. RefreshRead
    // compares this text as it is, so another order counts as another list.
    EXPECT_EQ(refreshIdList(none), QString());
    EXPECT_EQ(refreshIdList(one), QStringLiteral("9"));
    EXPECT_EQ(refreshIdList(three), QStringLiteral("7,12,3"));
}

TEST(RefreshRead, HoldsOnlyForTheVersionAndTheIdListItWasReadFor) {
    RefreshRead read;
    // A fresh object must not match even version 0 with an empty list, or a board could be
    // refreshed from a read that never took place.
    EXPECT_FALSE(read.holdsFor(0, QString())); // nothing read yet
    read.contentVersion = 7;
    read.idList = QStringLiteral("7,12,3");
    struct Case {
        std::uint64_t version;
        QString ids;
        bool holds;
    };
    // Version and list must both be equal. An older version fails like a newer one, and the same
    // IDs in another order do not match.
    const Case cases[] = {
        {7, QStringLiteral("7,12,3"), true},  {8, QStringLiteral("7,12,3"), false},
        {6, QStringLiteral("7,12,3"), false}, {7, QStringLiteral("7,12"), false},
        {7, QStringLiteral("12,7,3"), false}, {7, QString(), false}};
    for (const Case& c : cases)
        EXPECT_EQ(read.holdsFor(c.version, c.ids), c.holds)
            << c.version << " " << c.ids.toStdString();
}

// Button measures and name display mode keep the defaults of BuildInputs. The tests below depend
// on them when they expect two columns at width 320 and captions such as "N1, V1".
BuildInputs inputs(Size client) {
    BuildInputs in;
    in.catalogue = catalogue;
    in.headerBar = headerBar;
    in.clientSize = client;
    in.now = now;
    in.locale = QLocale(QLocale::German, QLocale::Germany);
    return in;
}

// Names are made from the ID, so a caption shows which employee a button was built from.
EmployeeRow employee(std::int32_t id, std::optional<std::int32_t> status, QDateTime setAt) {
    return {id, QStringLiteral("N%1").arg(id), QStringLiteral("V%1").arg(id), status, setAt, {}};
}

TEST(PlanBoard, RecordsEntriesInBoardOrderAndGrowsTheWindow) {
    const std::vector<std::int32_t> watched{12, 7, 3, 40, 8};
    // The rows come sorted by ID, unlike the watch list, so the result shows that the watch list
    // sets the order.
    const std::vector<EmployeeRow> rows{employee(3, 2, now), employee(7, std::nullopt, QDateTime()),
                                        employee(8, 5, now), employee(12, 1, now),
                                        employee(40, 99, now)};
    const BoardPlan plan = planBoard(watched, rows, inputs({320, 40}));

    // The bookkeeping holds the status as stored: null stays null and the unknown 99 stays 99,
    // although both are drawn as entry 1. A later refresh can then compare with stored values.
    const std::vector<BoardEntry> expected{{12, 1}, {7, std::nullopt}, {3, 2}, {40, 99}, {8, 5}};
    EXPECT_EQ(plan.bookkeeping.entries, expected);
    EXPECT_EQ(plan.bookkeeping.lastEntryIndex(), 4);
    EXPECT_EQ(plan.bookkeeping.ColumnCount, 2);
    EXPECT_EQ(plan.bookkeeping.LastRowIndex, 2);
    EXPECT_TRUE(plan.bookkeeping.BoardBuilt);
    EXPECT_EQ(plan.clientSize, (Size{320, 130}));
    ASSERT_EQ(plan.buttons.size(), 5u);
    EXPECT_EQ(plan.buttons[2].employeeId, 3);
    EXPECT_EQ(plan.buttons[2].placement.statusStrip, (Rect{5, 37, 5, 32}));
}

TEST(PlanBoard, DrawsEachButtonByTheRules) {
    // Employee 1 has a lapsed status and is shown as entry 1 since the next day, 14.03. Employee 2
    // keeps the multi-day status with its date. Employee 3 takes the header bar colours and shows
    // a time. Employee 4 has an unknown status set today, so entry 1 appears with tomorrow's date.
    const std::vector<std::int32_t> watched{1, 2, 3, 4};
    const std::vector<EmployeeRow> rows{
        employee(1, 2, at(2024, 3, 13, 16)),      // one-day status from yesterday
        employee(2, 5, at(2024, 3, 11, 10)),      // multi-day status from three days ago
        employee(3, 9, at(2024, 3, 14, 8, 15)),   // no own colours, set today
        employee(4, 77, at(2024, 3, 14, 8, 15))}; // not in the catalogue
    const BoardPlan plan = planBoard(watched, rows, inputs({600, 60}));
    const struct {
        int d;
        StatusColours colours;
        const char* caption;
        const char* hint;
    } expected[] = {
        {1, {0x0000FF00, 0x00008000}, "<b>N1, V1</b><br>Anwesend", "Anwesend\r\nseit: 14.03.2024"},
        {3, {0x00FF0000, 0x00800000}, "<b>N2, V2</b><br>Urlaub", "Urlaub\r\nseit: 11.03.2024"},
        {4, headerBar, "<b>N3, V3</b><br>Mittag", "Mittag\r\nseit: 08:15:00"},
        {1, {0x0000FF00, 0x00008000}, "<b>N4, V4</b><br>Anwesend", "Anwesend\r\nseit: 15.03.2024"},
    };
    // Must stop the test on a mismatch, because the loop reads the expected values by the index of
    // the button.
    ASSERT_EQ(plan.buttons.size(), std::size(expected));
    for (std::size_t i = 0; i < plan.buttons.size(); ++i) {
        const PlannedButton& button = plan.buttons[i];
        EXPECT_EQ(button.displayIndex, expected[i].d) << i;
        EXPECT_EQ(button.colours, expected[i].colours) << i;
        EXPECT_EQ(button.caption, QLatin1String(expected[i].caption)) << i;
        EXPECT_EQ(button.hint, QLatin1String(expected[i].hint)) << i;
    }
}

TEST(PlanBoard, WatchedEmployeeWithoutRowIsLeftOut) {
    const std::vector<std::int32_t> watched{7, 8, 9};
    const std::vector<EmployeeRow> rows{employee(9, 1, now), employee(7, 1, now)};
    const BoardPlan plan = planBoard(watched, rows, inputs({320, 40}));
    // Employee 8 leaves no gap: 9 moves up to the second place and so into column 1.
    EXPECT_EQ(plan.bookkeeping.entries, (std::vector<BoardEntry>{{7, 1}, {9, 1}}));
    EXPECT_EQ(plan.buttons[1].placement.column, 1);

    // With no rows at all the last index is -1, and the window shrinks to the size of an empty
    // board even from a height of 400.
    const BoardPlan gone = planBoard(watched, {}, inputs({320, 400}));
    EXPECT_EQ(gone.bookkeeping.lastEntryIndex(), -1);
    EXPECT_TRUE(gone.buttons.empty());
    EXPECT_EQ(gone.clientSize, emptyBoardClientSize);
}

TEST(PlanBoard, HasNoFixedEntryLimit) {
    std::vector<std::int32_t> watched;
    std::vector<EmployeeRow> rows;
    for (std::int32_t id = 1; id <= 1200; ++id) {
        watched.push_back(id);
        rows.push_back(employee(id, 1, now));
    }
    // Width 300 gives two columns, so 1200 buttons fill rows 0 to 599 and need 599 * 35 + 60 =
    // 21025 pixels of height.
    const BoardPlan plan = planBoard(watched, rows, inputs({300, 40}));
    EXPECT_EQ(plan.bookkeeping.lastEntryIndex(), 1199);
    EXPECT_EQ(plan.bookkeeping.LastRowIndex, 599);
    EXPECT_EQ(plan.clientSize.height, 599 * 35 + 60);
}

} // namespace

namespace {

using namespace tavorin::board;

// The modes are numbered differently from those of captionText: 0 to 2 are the three name forms,
// and 3 shows the status in place of the name. Other numbers give no text.
TEST(OwnNameText, EveryMyNameDisplayMode) {
    const struct {
        int mode;
        std::optional<QString> expected;
    } cases[] = {
        {0, QStringLiteral("<b>Maier, Anna</b>")},
        {1, QStringLiteral("<b>AnnaMaier</b>")},
        {2, QStringLiteral("<b>Maier</b>")},
        {3, QStringLiteral("<b>Abwesend</b>")},
        {4, std::nullopt},
        {-1, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ownNameText(c.mode, QStringLiteral("Maier"), QStringLiteral("Anna"),
                              QStringLiteral("Abwesend")),
                  c.expected)
            << c.mode;
    // No known own status (index 0): an empty bold text.
    EXPECT_EQ(ownNameText(3, QStringLiteral("Maier"), QStringLiteral("Anna"), QString()),
              QStringLiteral("<b></b>"));
}

// Without a first name the comma is dropped, whereas captionText keeps it. A missing last name
// still leaves the comma in front.
TEST(TeamListItemText, CommaOnlyWithAFirstName) {
    EXPECT_EQ(teamListItemText(QStringLiteral("Maier"), QStringLiteral("Anna")),
              QStringLiteral("Maier, Anna"));
    EXPECT_EQ(teamListItemText(QStringLiteral("Maier"), QString()), QStringLiteral("Maier"));
    EXPECT_EQ(teamListItemText(QString(), QStringLiteral("Anna")), QStringLiteral(", Anna"));
}

} // namespace
