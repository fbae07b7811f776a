/*
 * Qt Test suite that drives a team board through whole program instances on a copy of an office. A
 * typical test signs in, sets state or window size, builds the board and reads back panels,
 * bookkeeping and database rows. Status changes reach the board in two ways: through the file,
 * which a refresh picks up, or through the board's own setters, which write the file themselves.
 * Building comes before refreshing or looking up panels, as both work on the entries the build
 * creates. Each test gets its own office copy, so rows it deletes or edits do not reach the next
 * one.
 */
#include "board_fixture.h"

#include "board/watch_list_store.h"
#include "db/database_error.h"
#include "tests/support/qt_test_main.h"
#include "ui/glow_button.h"
#include "ui/task_dialog.h"

#include <QSignalSpy>
#include <QTest>

using boardtest::OfficeCopy;
using boardtest::Program;
using tavorin::TeamBoard;

namespace {

// Looks at direct children alone, so panels nested deeper are not counted. Sorting makes the
// result independent of creation order, and puts the strips (TB2...) ahead of the name panels
// (TB3...).
QStringList boardPanelNames(const QWidget* area) {
    QStringList names;
    for (const auto* panel :
         area->findChildren<ui::StyledPanel*>(QString(), Qt::FindDirectChildrenOnly))
        if (panel->objectName().startsWith(QStringLiteral("TB")))
            names.append(panel->objectName());
    names.sort();
    return names;
}

QRect rectOf(const tavorin::board::Rect& r) {
    return {r.left, r.top, r.width, r.height};
}

// Keeps the order of the bookkeeping, which is the order in which entries are laid out; the result
// is deliberately not sorted.
std::vector<qint32> shownIds(const TeamBoard& board) {
    std::vector<qint32> ids;
    for (const auto& entry : board.bookkeeping().entries)
        ids.push_back(entry.employeeId);
    return ids;
}

} // namespace

// Qt Test runs each private slot as a test, except init(), cleanup() and the slots ending in
// _data, which supply rows for the test of the same name.
class TeamBoardTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test and again before every data row. The expected tooltips hold German
    // dates such as 30.12.2026, hence the fixed default locale. The dialog's test state is static
    // and would otherwise carry over from one test to the next.
    void init() {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        ui::TaskDialog::setTestMode(true);
        ui::TaskDialog::resetForTesting();
        MAKE_OFFICE_FOR_THE_ROW(office_);
    }
    // The Program objects are locals of the test functions, so they are already destroyed when the
    // office copy goes.
    void cleanup() { office_.reset(); }

    // The administrator watches the five others; one column at the designed width 204.
    void buildDrawsEveryWatchedColleague_data() { boardtest::storeRows(); }
    void buildDrawsEveryWatchedColleague() {
        Program program(office_->folder());
        program.signIn(1);
        // Taken after sign-in, so that selects run by signing in do not count towards the two
        // expected from the build.
        const std::uint64_t selectsBefore = program.dm.con1->selectsRun();
        program.board->buildBoard();
        TeamBoard& board = *program.board;
        // The watch list, then one query for all five colleagues.
        QCOMPARE(program.dm.con1->selectsRun() - selectsBefore, std::uint64_t{2});

        QVERIFY(board.boardBuilt());
        // Last indexes are zero-based: five entries in one column give 4 for both the entry and
        // the row.
        QCOMPARE(board.lastEntryIndex(), 4);
        QCOMPARE(board.columnCount(), 1);
        QCOMPARE(board.lastRowIndex(), 4);
        QCOMPARE(program.window.size(), QSize(204, 228)); // already taller than 4 * 35 + 60

        // Read from the live header bar rather than written as constants, because a status without
        // colours of its own must match whatever the bar shows.
        const QColor header = program.window.headerBar->color();
        const QColor headerTo = program.window.headerBar->colorTo();
        // Listed in watch list order, since the loop pairs case i with entry i. lastStatus is the
        // status as stored, not as drawn: colleague 2 keeps 2 in the bookkeeping although the
        // caption already says Anwesend.
        const struct {
            qint32 id;
            std::optional<qint32> lastStatus;
            const char* caption;
            const char* hint;
            QColor color;
            QColor colorTo;
        } cases[] = {
            // Abwesend set yesterday has lapsed: drawn as Anwesend, until the day after.
            {2, 2, "<b>Müller, Jürgen</b><br>Anwesend", "Anwesend\r\nseit: 30.12.2026",
             QColor(0, 255, 0), QColor(0, 128, 0)},
            // Urlaub spans several days: kept, since the day it was set; the file holds its "bis".
            {3, 3, "<b>Weiß, Käthe</b><br>Urlaub",
             "Urlaub\r\nseit: 27.12.2026\r\nbis: 10.01.2027 00:00", QColor(255, 255, 0),
             QColor(255, 128, 0)},
            // Entry 1 set today reads as tomorrow's date.
            {4, 1, "<b>Öztürk, Ayşe</b><br>Anwesend", "Anwesend\r\nseit: 31.12.2026",
             QColor(0, 255, 0), QColor(0, 128, 0)},
            // Homeoffice has no colours of its own: the header bar's; set today: its time.
            // Its StatusBis is not tied to its StatusDateTime (other seconds): a leftover.
            {5, 4, "<b>O'Brien, Seán</b><br>Homeoffice", "Homeoffice\r\nseit: 02:52:38", header,
             headerTo},
            {6, 1, "<b>Großmann, Björn</b><br>Anwesend", "Anwesend\r\nseit: 24.12.2026",
             QColor(0, 255, 0), QColor(0, 128, 0)},
        };
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const auto& c = cases[i];
            const auto& entry = board.bookkeeping().entries[i];
            QCOMPARE(entry.employeeId, c.id);
            QCOMPARE(entry.lastStatusId, c.lastStatus);
            ui::StyledPanel* strip = board.statusStrip(c.id);
            ui::StyledPanel* name = board.namePanel(c.id);
            QVERIFY(strip && name);
            // Names and tags derive from the employee id: colleague 2 has the strip TB2002 and the
            // name panel TB3002. The two offsets keep the panels of one colleague apart.
            QCOMPARE(strip->objectName(), QStringLiteral("TB") + QString::number(c.id + 2000));
            QCOMPARE(name->objectName(), QStringLiteral("TB") + QString::number(c.id + 3000));
            QCOMPARE(strip->tag(), c.id + 2000);
            QCOMPARE(name->tag(), c.id + 3000);
            // Rows are 35 apart and panels 32 high, which leaves a gap of 3. The fifth entry (i =
            // 4) starts at 4 * 35 + 2 = 142.
            const int top = static_cast<int>(i) * 35 + 2;
            QCOMPARE(strip->geometry(), QRect(5, top, 5, 32));
            QCOMPARE(name->geometry(), QRect(13, top, 135, 32));
            QCOMPARE(strip->cursor().shape(), Qt::PointingHandCursor);
            QCOMPARE(name->cursor().shape(), Qt::PointingHandCursor);
            QCOMPARE(strip->borderWidth(), 1);
            QCOMPARE(name->borderWidth(), 1);
            QCOMPARE(strip->borderColor(), program.window.headerBar->borderColor());
            QCOMPARE(name->styler(), &program.nameStyler);
            // The strip shows its status by colour alone; the text belongs to the name panel.
            QCOMPARE(strip->caption(), QString());
            QCOMPARE(name->caption(), QString::fromUtf8(c.caption));
            QCOMPARE(name->hint(), QString::fromUtf8(c.hint));
            QCOMPARE(strip->color(), c.color);
            QCOMPARE(strip->colorTo(), c.colorTo);
        }
    }

    // The expected column counts agree with whole division: 320 / 150 gives 2 and 520 / 100 gives
    // 5. The heights follow last row * 35 + 60, so two columns with last row 2 need 130, and a
    // single row needs 60.
    void geometryFollowsWidthAndButtonWidth_data() {
        QTest::addColumn<int>("buttonWidth");
        QTest::addColumn<QSize>("clientBefore");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QList<QPoint>>("cells"); // (column, row) of each entry
        QTest::addColumn<QSize>("clientAfter");
        // Five entries fill the columns from left to right before a new row starts, so the fifth
        // lands alone in column 0 of row 2.
        const QList<QPoint> twoColumns{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}};
        const QList<QPoint> oneColumn{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}};
        QTest::newRow("example: 320 wide, 2 columns")
            << 150 << QSize(320, 40) << 2 << twoColumns << QSize(320, 130);
        // A build with entries raises the height when needed but does not lower it: 130 would be
        // enough here, and 400 stays.
        QTest::newRow("taller window keeps its height")
            << 150 << QSize(320, 400) << 2 << twoColumns << QSize(320, 400);
        // A column count of 0 still places the entries, one below the other as with a single
        // column. The count itself is reported as 0, not rounded up to 1.
        QTest::newRow("narrower than a button: column count 0")
            << 150 << QSize(100, 40) << 0 << oneColumn << QSize(100, 200);
        // Zero and negative widths must not reach a division; they end in the same layout as a
        // window that is too narrow.
        QTest::newRow("button width 0") << 0 << QSize(300, 40) << 0 << oneColumn << QSize(300, 200);
        QTest::newRow("negative button width")
            << -20 << QSize(300, 40) << 0 << oneColumn << QSize(300, 200);
        QTest::newRow("wide: all in one row")
            << 100 << QSize(520, 40) << 5 << QList<QPoint>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}
            << QSize(520, 60);
    }
    void geometryFollowsWidthAndButtonWidth() {
        QFETCH(int, buttonWidth);
        QFETCH(QSize, clientBefore);
        QFETCH(int, columns);
        QFETCH(QList<QPoint>, cells);
        QFETCH(QSize, clientAfter);
        Program program(office_->folder());
        program.signIn(1);
        // Button width and window size have to be set before the build, which derives the columns
        // from them.
        program.state.ButtonWidth = buttonWidth;
        program.window.resize(clientBefore);
        program.board->buildBoard();

        QCOMPARE(program.board->columnCount(), columns);
        // Cells are filled row by row, so the last entry also has the highest row.
        QCOMPARE(program.board->lastRowIndex(), cells.back().y());
        QCOMPARE(program.window.size(), clientAfter);
        const tavorin::board::Metrics metrics{buttonWidth, 5, 5};
        for (qsizetype i = 0; i < cells.size(); ++i) {
            const qint32 id = shownIds(*program.board)[static_cast<std::size_t>(i)];
            // The expected rectangles come from placeButton itself, so this loop checks which cell
            // each entry gets. The plain numbers are pinned by the x check below and by
            // buildDrawsEveryWatchedColleague.
            const auto placed = tavorin::board::placeButton(cells[i].x(), cells[i].y(), metrics);
            QCOMPARE(program.board->statusStrip(id)->geometry(), rectOf(placed.statusStrip));
            QCOMPARE(program.board->namePanel(id)->geometry(), rectOf(placed.namePanel));
        }
        // Colleague 3 is the second entry and sits in cell (1, 0): the first column's x of 13 plus
        // one button width of 150 gives 163.
        if (buttonWidth == 150 && columns == 2) // the second column of the example
            QCOMPARE(program.board->namePanel(3)->x(), 163);
    }

    void emptyBoardShrinksToTheHeaderBar() {
        Program program(office_->folder());
        program.signIn(1);
        program.board->buildBoard();
        // Two panels for each of the five colleagues. Checking this first proves that the later
        // empty result comes from the rebuild.
        QCOMPARE(boardPanelNames(program.window.boardArea).size(), 10);

        // Saving an empty list changes the stored rows; the board follows at the next build.
        tavorin::board::saveWatchList(*program.dm.con1, 1, {});
        program.board->buildBoard();
        // An empty board still counts as built. Emptiness shows in the last entry index of -1, and
        // here the window does shrink, unlike on a build with entries.
        QVERIFY(program.board->boardBuilt());
        QCOMPARE(program.board->lastEntryIndex(), -1);
        QCOMPARE(program.window.size(), QSize(194, 25));
        QVERIFY(boardPanelNames(program.window.boardArea).isEmpty());
    }

    // User 2 has no stored watch rows, which must give the same result as a list that was emptied.
    void userWithoutWatchRowsGetsAnEmptyBoard() {
        Program program(office_->folder());
        program.signIn(2);
        program.board->buildBoard();
        QCOMPARE(program.board->lastEntryIndex(), -1);
        QCOMPARE(program.window.size(), QSize(194, 25));
    }

    void rebuildLeavesNoOldControl() {
        Program program(office_->folder());
        program.signIn(1);
        program.board->buildBoard();
        // Not in ascending order on purpose: the position on the board follows the watch list, not
        // the id, so colleague 6 must come first.
        const std::int32_t fewer[] = {6, 2};
        tavorin::board::saveWatchList(*program.dm.con1, 1, fewer);
        program.board->buildBoard();
        // Compared straight after the build, with no event loop in between, so the old panels must
        // have left the board area by the time buildBoard() returns. A leftover or duplicate would
        // show up as an extra name.
        QCOMPARE(boardPanelNames(program.window.boardArea),
                 (QStringList{"TB2002", "TB2006", "TB3002", "TB3006"}));
        QCOMPARE(shownIds(*program.board), (std::vector<qint32>{6, 2}));
        QCOMPARE(program.board->namePanel(6)->y(), 2);
    }

    void failedBuildLeavesBoardBuiltFalse() {
        Program program(office_->folder());
        program.signIn(1);
        // The first build succeeds and sets the flag; without it the last check would pass even if
        // a failed build never cleared anything.
        program.board->buildBoard();
        program.dm.con1->close();
        QVERIFY_THROWS_EXCEPTION(tavorin::db::DatabaseError, program.board->buildBoard());
        QVERIFY(!program.board->boardBuilt());
    }

    void namePanelsReactToClicksOnlyForMessageWriters_data() {
        QTest::addColumn<bool>("canWrite");
        QTest::newRow("may write messages") << true;
        QTest::newRow("may not") << false;
    }
    void namePanelsReactToClicksOnlyForMessageWriters() {
        QFETCH(bool, canWrite);
        Program program(office_->folder());
        program.signIn(1);
        program.state.CanWriteMessages = canWrite;
        // The window is shown so that the click and the mapping to screen coordinates work on a
        // visible panel.
        program.window.show();
        program.board->buildBoard();
        ui::StyledPanel* name = program.board->namePanel(4);
        QTest::mouseClick(name, Qt::LeftButton);
        QMenu* menu = program.window.colleagueMenu;
        if (!canWrite) {
            // Without the right to write, the click must leave no trace: 0 means that nobody is
            // selected.
            QCOMPARE(program.state.SelectedEmployeeId, 0);
            QVERIFY(!menu->isVisible());
            return;
        }
        QCOMPARE(program.state.SelectedEmployeeId, 4);
        // The anchor takes over the place of the clicked panel but stays hidden; it marks a
        // position and is not drawn.
        QCOMPARE(program.board->colleagueMenuAnchor()->geometry(), name->geometry());
        QVERIFY(!program.board->colleagueMenuAnchor()->isVisible());
        // Polls while events are processed, so the menu may also open after the click handler has
        // returned.
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(menu->pos(), name->mapToGlobal(QPoint(0, name->height())));
        menu->hide();
    }

    void refreshRedrawsOnlyChangedEntries_data() { boardtest::storeRows(); }
    void refreshRedrawsOnlyChangedEntries() {
        Program program(office_->folder());
        program.signIn(1);
        program.board->buildBoard();
        // Created after the build, so it counts redraws caused by refreshing alone.
        QSignalSpy redrawn(program.board.get(), &TeamBoard::entryRedrawn);
        const QString müllerBefore = program.board->namePanel(2)->hint();

        program.clock.set(QDateTime(QDate(2026, 12, 30), QTime(11, 15, 20)));
        // Writes past the board, as another workstation would; the board learns of it at the next
        // refresh.
        program.setStatusInFile(3, 2, program.clock.now());
        program.board->refreshBoard();
        QCOMPARE(redrawn.size(), 1);
        QCOMPARE(redrawn.at(0).at(0).value<qint32>(), 3);
        ui::StyledPanel* weiss = program.board->namePanel(3);
        QCOMPARE(weiss->caption(), QStringLiteral("<b>Weiß, Käthe</b><br>Abwesend"));
        // A copy that knows nothing of "bis" leaves the file's StatusBis; its seconds are not
        // those of the new StatusDateTime, so the board takes it for a leftover.
        QCOMPARE(weiss->hint(), QStringLiteral("Abwesend\r\nseit: 11:15:20"));
        QCOMPARE(program.board->statusStrip(3)->color(), QColor(255, 0, 0));
        QCOMPARE(program.board->statusStrip(3)->colorTo(), QColor(128, 0, 0));
        // Entry 1 is colleague 3. The refresh has to record the new status, or the next one would
        // see a difference again and redraw.
        QCOMPARE(program.board->bookkeeping().entries[1].lastStatusId, std::optional<qint32>(2));
        QCOMPARE(program.board->namePanel(2)->hint(), müllerBefore);

        // Nothing changed since: nothing is drawn.
        program.board->refreshBoard();
        QCOMPARE(redrawn.size(), 1);

        // The same status again, later: no redraw, the tooltip keeps the earlier time.
        program.clock.advanceSeconds(600);
        // The file now holds 11:25:20, but the status is still 2. Changes are detected by status
        // and not by time, so the tooltip stays at 11:15:20.
        program.setStatusInFile(3, 2, program.clock.now());
        program.board->refreshBoard();
        QCOMPARE(redrawn.size(), 1);
        // A copy that knows nothing of "bis" leaves the file's StatusBis; its seconds are not
        // those of the new StatusDateTime, so the board takes it for a leftover.
        QCOMPARE(weiss->hint(), QStringLiteral("Abwesend\r\nseit: 11:15:20"));
    }

    // Nothing is asserted about queries directly: an exception from refreshBoard() would fail the
    // test.
    void refreshOnAnEmptyBoardRunsNoQuery() {
        Program program(office_->folder());
        program.signIn(2);
        program.board->buildBoard();
        // With the connection closed any query would throw.
        program.dm.con1->close();
        program.board->refreshBoard();
        QCOMPARE(program.board->lastEntryIndex(), -1);
    }

    // A refresh that finds no row for a colleague leaves the panel and the entry in place, so the
    // last index stays 4.
    void refreshKeepsADeletedColleague() {
        Program program(office_->folder());
        program.signIn(1);
        program.board->buildBoard();
        auto row =
            program.dm.createEmployeeQuery(QStringLiteral("Select * From Mitarbeiter where id=4"));
        row->open();
        row->deleteRecord();
        program.board->refreshBoard();
        QVERIFY(program.board->namePanel(4));
        QCOMPARE(program.board->lastEntryIndex(), 4);
    }

    // An employee directory or editor holds qry_MAAbfrage with a pending edit when the timer
    // fires or a status is chosen from the tray menu.
    void refreshAndStatusChangesLeaveTheSharedEmployeeQueryAlone() {
        Program program(office_->folder());
        program.signIn(1);
        program.board->buildBoard();
        tavorin::db::QueryDataset& shared = *program.dm.qry_MAAbfrage;
        shared.setSql(QStringLiteral("Select * From Mitarbeiter"));
        shared.open();
        // Zero-based, so this is the third record, the employee with ID 3. The status written to
        // the file below belongs to the same employee, whose edit is still pending.
        shared.moveTo(2);
        shared.edit();
        shared.fieldByName(QStringLiteral("Telefon"))
            .setValue(QStringLiteral("noch nicht gespeichert"));

        program.setStatusInFile(3, 2, program.clock.now());
        // Covers the three paths that touch employee rows: reading on refresh, writing the own row
        // and writing a colleague's row. Any of them borrowing the shared query would change its
        // SQL, position or state, or lose the unsaved text.
        program.board->refreshBoard();
        program.board->setOwnStatus(2);
        program.state.SelectedEmployeeId = 5;
        program.board->setColleagueStatus(2);

        QCOMPARE(shared.state(), tavorin::db::DatasetState::Edit);
        QCOMPARE(shared.currentIndex(), 2);
        QCOMPARE(shared.recordCount(), 6);
        QCOMPARE(shared.sql(), QStringLiteral("Select * From Mitarbeiter"));
        QCOMPARE(shared.fieldByName(QStringLiteral("Telefon")).asString(),
                 QStringLiteral("noch nicht gespeichert"));
        QCOMPARE(shared.fieldByName(QStringLiteral("ID")).asInteger(), 3);
    }

    void ownStatusFromTheStatusMenu_data() {
        QTest::addColumn<int>("catalogueIndex");
        QTest::addColumn<int>("myNameDisplay");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("ownName");
        QTest::addColumn<QColor>("colour"); // invalid: the header bar's
        // The signed-in user has no first name, so mode 0 ends in a comma and a space, and modes 1
        // and 2 give the same text.
        QTest::newRow("Abwesend, last and first name")
            << 2 << 0 << 2 << QStringLiteral("<b>Admin, </b>") << QColor(255, 0, 0);
        QTest::newRow("Urlaub, first and last name run together")
            << 3 << 1 << 3 << QStringLiteral("<b>Admin</b>") << QColor(255, 255, 0);
        QTest::newRow("Anwesend, last name")
            << 1 << 2 << 1 << QStringLiteral("<b>Admin</b>") << QColor(0, 255, 0);
        QTest::newRow("Homeoffice shown as status, header colours")
            << 4 << 3 << 4 << QStringLiteral("<b>Homeoffice</b>") << QColor();
        QTest::newRow("unknown mode keeps the text")
            << 2 << 9 << 2 << QStringLiteral("unverändert") << QColor(255, 0, 0);
    }
    void ownStatusFromTheStatusMenu() {
        QFETCH(int, catalogueIndex);
        QFETCH(int, myNameDisplay);
        QFETCH(int, status);
        QFETCH(QString, ownName);
        QFETCH(QColor, colour);
        Program program(office_->folder());
        program.signIn(1);
        program.state.MyNameDisplay = myNameDisplay;
        // A recognisable text set beforehand, so that the row with the unknown mode can tell an
        // untouched caption from a rewritten one.
        program.window.myName->setCaption(QStringLiteral("unverändert"));
        program.clock.set(QDateTime(QDate(2026, 12, 30), QTime(12, 34, 56)));
        // No board has been built here: setting the own status works from the sign-in alone.
        program.board->setOwnStatus(catalogueIndex);

        QCOMPARE(program.state.CurrentStatusIndex, catalogueIndex);
        auto row =
            program.dm.createEmployeeQuery(QStringLiteral("Select * From Mitarbeiter where id=1"));
        row->open();
        QCOMPARE(row->fieldByName(QStringLiteral("Status")).asInteger(), status);
        QCOMPARE(row->fieldByName(QStringLiteral("StatusDateTime")).asDateTime(),
                 program.clock.now());
        // A status picked from the menu has no end, so no "bis" may remain in the row.
        QVERIFY(row->fieldByName(QStringLiteral("StatusBis")).isNull());
        QCOMPARE(program.window.myName->caption(), ownName);
        QCOMPARE(program.window.myStatus->color(),
                 colour.isValid() ? colour : program.window.headerBar->color());
    }

    void colleagueStatusFromTheColleagueMenu_data() { boardtest::storeRows(); }
    void colleagueStatusFromTheColleagueMenu() {
        Program program(office_->folder());
        program.signIn(1);
        program.window.show();
        program.board->buildBoard();
        QSignalSpy redrawn(program.board.get(), &TeamBoard::entryRedrawn);
        // The click, not the test, picks the colleague: setColleagueStatus() takes no id and acts
        // on SelectedEmployeeId.
        QTest::mouseClick(program.board->namePanel(5), Qt::LeftButton);
        QCOMPARE(program.state.SelectedEmployeeId, 5);
        program.window.colleagueMenu->hide();

        program.board->setColleagueStatus(2);
        auto row =
            program.dm.createEmployeeQuery(QStringLiteral("Select * From Mitarbeiter where id=5"));
        row->open();
        QCOMPARE(row->fieldByName(QStringLiteral("Status")).asInteger(), 2);
        QCOMPARE(row->fieldByName(QStringLiteral("StatusDateTime")).asDateTime(),
                 program.clock.now());
        QCOMPARE(program.board->statusStrip(5)->color(), QColor(255, 0, 0));
        QCOMPARE(program.board->namePanel(5)->caption(),
                 QStringLiteral("<b>O'Brien, Seán</b><br>Abwesend"));
        QCOMPARE(program.board->namePanel(5)->hint(), QStringLiteral("Abwesend\r\nseit: 10:00:00"));
        // The bookkeeping keeps the earlier status: the next refresh draws the entry once more.
        QCOMPARE(program.board->bookkeeping().entries[3].lastStatusId, std::optional<qint32>(4));
        QCOMPARE(redrawn.size(), 1);
        program.board->refreshBoard();
        QCOMPARE(redrawn.size(), 2);
        program.board->refreshBoard();
        QCOMPARE(redrawn.size(), 2);
    }

    void statusOfADeletedColleagueCreatesNoRow_data() { boardtest::storeRows(); }
    void statusOfADeletedColleagueCreatesNoRow() {
        Program program(office_->folder());
        program.signIn(1);
        program.board->buildBoard();
        program.state.SelectedEmployeeId = 5;
        auto gone =
            program.dm.createEmployeeQuery(QStringLiteral("Select * From Mitarbeiter where id=5"));
        gone->open();
        // Deleted after the build, so the panel is still there and the selection still points at
        // it.
        gone->deleteRecord();
        const QString captionBefore = program.board->namePanel(5)->caption();

        program.board->setColleagueStatus(2);
        const auto shown = ui::TaskDialog::lastShown();
        QVERIFY(shown);
        QCOMPARE(shown->title, TeamBoard::employeeGoneTitle());
        QCOMPARE(shown->text, TeamBoard::employeeGoneText());
        QCOMPARE(shown->icon, ui::TaskDialog::Icon::Error);
        auto all = program.dm.createEmployeeQuery(QStringLiteral("Select * From Mitarbeiter"));
        all->open();
        // Six employees minus the deleted one. A sixth row would mean that the write had inserted
        // a new record instead of reporting the missing one.
        QCOMPARE(all->recordCount(), 5);
        QCOMPARE(program.board->namePanel(5)->caption(), captionBefore);
    }

    void indexesOutsideTheCatalogueDoNothing() {
        Program program(office_->folder());
        program.signIn(1);
        // A valid selection, so that the catalogue index is the sole reason for doing nothing.
        program.state.SelectedEmployeeId = 2;
        // 0 and 5 lie directly next to the indexes 1 to 4 that the other tests use successfully.
        for (int catalogueIndex : {0, 5, -1, 1002, 5002}) {
            program.board->setOwnStatus(catalogueIndex);
            program.board->setColleagueStatus(catalogueIndex);
        }
        QCOMPARE(program.state.CurrentStatusIndex, 1);
        QVERIFY(!ui::TaskDialog::lastShown());
    }

    // Two workstations on one office: a status set in one shows in the other after its refresh.
    void twoProgramsOnOneOffice_data() { boardtest::storeRows(); }
    void twoProgramsOnOneOffice() {
        Program admin(office_->folder());
        admin.signIn(1);
        admin.board->buildBoard();
        Program weiss(office_->folder());
        weiss.signIn(3);
        // Each program has its own clock. The time 14:00:01 in the admin's tooltip must therefore
        // come from the stored row, not from the admin's clock.
        weiss.clock.set(QDateTime(QDate(2026, 12, 30), QTime(14, 0, 1)));
        weiss.board->setOwnStatus(4);

        admin.board->refreshBoard();
        QCOMPARE(admin.board->namePanel(3)->caption(),
                 QStringLiteral("<b>Weiß, Käthe</b><br>Homeoffice"));
        QCOMPARE(admin.board->namePanel(3)->hint(), QStringLiteral("Homeoffice\r\nseit: 14:00:01"));
    }

private:
    // Owns the office copy of the current test or data row; programs are given its folder, so it
    // must outlive them.
    std::unique_ptr<OfficeCopy> office_;
};

// The class is declared in a .cpp file with Q_OBJECT, so the generated moc code has to be included
// after it, at the end.
TAVORIN_QTEST_MAIN(TeamBoardTest)

#include "team_board_test.moc"
