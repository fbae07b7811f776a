// "bis" on a status, planned absences on the board, the planning dialog and the presence overview,
// on copies of the reference office (which has no table of planned absences).

#include "board_fixture.h"

#include "board/absence_planner_dialog.h"
#include "board/absence_store.h"
#include "board/presence_overview_dialog.h"
#include "board/status_until_dialog.h"
#include "tests/support/qt_test_main.h"
#include "tools/tavorin-db/office_file.h"
#include "ui/task_dialog.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTimer>

#include <functional>

using boardtest::OfficeCopy;
using boardtest::Program;
using namespace tavorin;

namespace {

// The strip colours the tests expect: this one for a present employee, the next for status 3.
const QColor anwesend(0, 255, 0);
const QColor urlaub(255, 255, 0);

// Runs `answer` on the modal dialog of type T once it is shown.
template <typename T> void whenShown(std::function<void(T&)> answer) {
    // The zero timer fires only once an event loop runs, which is the dialog's own loop. So
    // whenShown() must come before the call that opens the dialog, and that call returns after the
    // answer has closed it. The answer is captured by value because whenShown() has long returned
    // by then.
    QTimer::singleShot(0, [answer] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        answer(*dialog);
    });
}

// Reads a date column through a new query, so a test sees what is stored and not what the program
// remembers. Null comes back as an invalid QVariant, which is how the tests recognise a cleared
// StatusBis.
QVariant columnOf(Program& program, qint32 employeeId, const char* column) {
    auto row = program.dm.createEmployeeQuery(
        QStringLiteral("Select * From Mitarbeiter where id=") + QString::number(employeeId));
    row->open();
    const db::Field field = row->fieldByName(QString::fromLatin1(column));
    return field.isNull() ? QVariant() : QVariant(field.asDateTime());
}

// Takes the place of the message operations in the context and counts the requests to write, so no
// message window is needed.
class RecordingMessages final : public MessageOperations {
public:
    void refreshMessageCount() override {}
    void showMessages() override {}
    void writeMessage() override { ++writes; }
    int writes = 0;
};

} // namespace

// Each test works on an office of its own and starts one or more Programs on it, at 10:00 on
// 30.12.2026 unless it moves the clock. Tests with a _data function using storeRows() run on the
// file and on the server; the others have no row tag and get the file.
class PresenceTest : public QObject {
    Q_OBJECT

private slots:
    // The German locale comes first because tests compare dates as text. Task dialogs run in test
    // mode, where answers are queued beforehand and the last one shown can be looked up; the reset
    // keeps one test's dialogs out of the next.
    void init() {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        ui::TaskDialog::setTestMode(true);
        ui::TaskDialog::resetForTesting();
        MAKE_OFFICE_FOR_THE_ROW(office_);
    }
    // The Programs are locals of the test functions and are gone by now, so the office can be
    // removed.
    void cleanup() { office_.reset(); }

    // "Status bis …" writes StatusBis; a plain status item clears it again.
    void ownStatusUntilATimeToday() {
        Program program(office_->folder());
        program.signIn(1);
        whenShown<StatusUntilDialog>([](StatusUntilDialog& dialog) {
            dialog.setStatus(2);
            dialog.edt_Uhrzeit->setTime(QTime(14, 30));
            QVERIFY(dialog.rb_heute->isChecked());
            dialog.btn_ok->click();
        });
        // False means the signed-in user's own status. The call returns once the queued answer has
        // pressed OK, so the results can be compared directly. 14:30 is accepted because the clock
        // stands at 10:00.
        program.board->statusUntilClick(false);
        QCOMPARE(program.state.CurrentStatusIndex, 2);
        QCOMPARE(columnOf(program, 1, "StatusBis").toDateTime(),
                 QDateTime(program.clock.now().date(), QTime(14, 30)));

        program.board->setOwnStatus(3);
        QVERIFY(!columnOf(program, 1, "StatusBis").isValid());
    }

    // A "bis" that has passed is refused; the dialog stays open and nothing is written.
    void passedUntilIsRefused() {
        Program program(office_->folder());
        // Built and shown directly instead of through the board: it is not modal, so the test can
        // press OK several times and look at the dialog in between.
        StatusUntilDialog dialog(program.state.statusCatalogue(), program.clock);
        dialog.show();
        dialog.setStatus(2);
        dialog.edt_Uhrzeit->setTime(QTime(9, 0)); // the fixture's clock stands at 10:00
        dialog.btn_ok->click();
        QVERIFY(dialog.isVisible());
        // Rejected is also the result a dialog starts with, so this says that OK has not accepted
        // it.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(ui::TaskDialog::lastShown()->text,
                 QStringLiteral("Diese Uhrzeit ist heute schon vorbei."));
        // With a date chosen the time of 9:00 no longer counts. The date was not touched, so this
        // also checks that the dialog proposes tomorrow, which ends with 31.12.
        dialog.rb_datum->setChecked(true);
        dialog.btn_ok->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.until(), tavorin::board::endOfDay(program.clock.now().date().addDays(1)));
    }

    // A colleague's "bis" shows in his tooltip; once it has passed the board draws him present
    // without writing anything.
    void colleagueUntilShowsAndLapses() {
        Program program(office_->folder());
        program.signIn(1);
        program.board->buildBoard();
        // statusUntilClick(true) acts on the selected colleague, so the selection has to be set
        // first.
        program.state.SelectedEmployeeId = 5;
        whenShown<StatusUntilDialog>([](StatusUntilDialog& dialog) {
            dialog.setStatus(3);
            dialog.edt_Uhrzeit->setTime(QTime(11, 15));
            dialog.btn_ok->click();
        });
        program.board->statusUntilClick(true);
        QVERIFY(program.board->namePanel(5)->hint().endsWith(
            QStringLiteral("\r\nbis: 30.12.2026 11:15")));
        QCOMPARE(program.board->statusStrip(5)->color(), urlaub);

        // Five minutes past the "bis" of 11:15. Only the clock has moved; the office file is as it
        // was.
        program.clock.set(QDateTime(QDate(2026, 12, 30), QTime(11, 20)));
        program.board->refreshBoard();
        QCOMPARE(program.board->statusStrip(5)->color(), anwesend);
        // The derived presence counts from the end of the "bis", 11:15, not from the time of the
        // refresh, 11:20.
        QVERIFY(program.board->namePanel(5)->hint().startsWith(
            QStringLiteral("Anwesend\r\nseit: 11:15")));
        // StatusBis still holds the old time: the board derived the lapse and did not clear the
        // column.
        QCOMPARE(columnOf(program, 5, "StatusBis").toDateTime(),
                 QDateTime(QDate(2026, 12, 30), QTime(11, 15)));
    }

    // While nothing in the file changes, a refresh reads no rows again, yet what time alone
    // changes still reaches the board: a "bis" that passes, a planned absence that begins. What
    // another program commits meanwhile is read at the next refresh.
    void refreshOfAnUnchangedFileStillFollowsTheClock_data() { boardtest::storeRows(); }
    // Two changes by time are set up, at 10:30 for employee 5 and at 11:00 for employee 4. The
    // clock is then moved past one after the other while the number of SELECTs must stand still.
    // After that come two real writes, one from another program and one from this one. Each step
    // expects exactly one more redrawn entry, so an unneeded redraw fails the test as well.
    void refreshOfAnUnchangedFileStillFollowsTheClock() {
        Program program(office_->folder());
        program.signIn(1);
        const QDateTime start = program.clock.now();
        board::createAbsenceTable(*program.dm.con1, start);
        board::PlannedAbsence absence;
        absence.MAID = 4;
        absence.Status = 3;
        // The absence begins at 11:00 and lasts to the end of 01.01.2027, so it still runs at the
        // end of the test.
        absence.Von = start.addSecs(3600);
        absence.Bis = board::endOfDay(start.date().addDays(2));
        board::addAbsence(*program.dm.con1, absence, start);
        program.board->buildBoard();
        program.state.SelectedEmployeeId = 5;
        // Employee 5 has status 3 until 10:30, half an hour before the absence of 4 begins.
        program.board->setColleagueStatus(3, start.addSecs(1800));
        // This refresh takes in the writes above. The spy and the SELECT count start only after
        // it, otherwise they would include the setup.
        program.board->refreshBoard();
        QCOMPARE(program.board->statusStrip(5)->color(), urlaub);
        QVERIFY(program.board->statusStrip(4)->color() != urlaub);

        QSignalSpy redrawn(program.board.get(), &TeamBoard::entryRedrawn);
        const std::uint64_t selects = program.dm.con1->selectsRun();
        program.board->refreshBoard();
        QCOMPARE(redrawn.size(), 0);

        // 2400 seconds make it 10:40, after the 10:30 of employee 5 but before the 11:00 of
        // employee 4, so only one entry may change.
        program.clock.set(start.addSecs(2400)); // the "bis" of 5 has passed
        program.board->refreshBoard();
        QCOMPARE(redrawn.size(), 1);
        QCOMPARE(redrawn.at(0).at(0).value<qint32>(), 5);
        QCOMPARE(program.board->statusStrip(5)->color(), anwesend);

        // 3660 seconds make it 11:01, one minute into the absence.
        program.clock.set(start.addSecs(3660)); // the planned absence of 4 has begun
        program.board->refreshBoard();
        QCOMPARE(redrawn.size(), 2);
        QCOMPARE(redrawn.at(1).at(0).value<qint32>(), 4);
        QCOMPARE(program.board->statusStrip(4)->color(), urlaub);
        // Three refreshes have run since the count was taken, and none of them read rows.
        QCOMPARE(program.dm.con1->selectsRun(), selects);

        // A second program on the same office with a connection of its own. Its SELECTs are
        // counted there and do not disturb the count compared below.
        Program other(office_->folder());
        other.setStatusInFile(3, 2, program.clock.now()); // "Abwesend", which 3 had not
        program.board->refreshBoard();
        QCOMPARE(redrawn.size(), 3);
        QCOMPARE(redrawn.at(2).at(0).value<qint32>(), 3);
        QCOMPARE(program.board->statusStrip(3)->color(), QColor(255, 0, 0));
        QVERIFY(program.dm.con1->selectsRun() > selects);
        // The change has been taken in, so a further refresh must not draw employee 3 again.
        program.board->refreshBoard();
        QCOMPARE(redrawn.size(), 3);

        // This program's own write through its connection is read at the next refresh too.
        program.setStatusInFile(2, 3, program.clock.now());
        // setStatusInFile() writes past the board, through the same data module. The board has to
        // notice this although no other program was involved.
        program.board->refreshBoard();
        QCOMPARE(redrawn.size(), 4);
        QCOMPARE(redrawn.at(3).at(0).value<qint32>(), 2);
        QCOMPARE(program.board->statusStrip(2)->color(), urlaub);
    }

    // The reference file has no table: nobody but an administrator who says yes creates it.
    void tableOnlyAfterConfirmation() {
        const QString file = office_->folder() + QStringLiteral("Tavdata.mdb");
        // Reads the whole file anew at each call, so the state before and after can be compared
        // byte by byte.
        const auto bytes = [&] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray before = bytes();
        {
            // The inner block ends this program before the file is read again. Both refusals, for
            // a user without the right and for an administrator who says no, are covered by the
            // one comparison after it.
            Program program(office_->folder());
            program.signIn(2);
            AbsencePlannerDialog planner(program.context);
            QVERIFY(!planner.openPlanner()); // not an administrator: told, nothing created
            QCOMPARE(ui::TaskDialog::lastShown()->icon, ui::TaskDialog::Icon::Information);
            // Program::signIn() does not fill IsAdmin, so the test sets it by hand.
            program.state.IsAdmin = true;
            ui::TaskDialog::queueAnswerForTesting(ui::TaskDialog::Answer::No);
            QVERIFY(!planner.openPlanner());
            QVERIFY(!board::hasAbsenceTable(*program.dm.con1));
        }
        QCOMPARE(bytes(), before);

        Program program(office_->folder());
        program.signIn(1);
        program.state.IsAdmin = true;
        program.state.CanSetColleagueStatus = true;
        AbsencePlannerDialog planner(program.context);
        // The order follows what openPlanner() shows: first the question, answered Yes from the
        // queue, then the planner itself as a modal dialog, which the timer closes. Both must be
        // ready before the call.
        ui::TaskDialog::queueAnswerForTesting(ui::TaskDialog::Answer::Yes);
        whenShown<AbsencePlannerDialog>([](AbsencePlannerDialog& dialog) { dialog.accept(); });
        QVERIFY(planner.openPlanner());
        QVERIFY(board::hasAbsenceTable(*program.dm.con1));
        // Confirming creates the table but plans nothing.
        QVERIFY(board::readAbsences(*program.dm.con1).empty());
    }

    // Planned in the dialog, shown on the board when it begins, listed in the month view.
    void plannedAbsenceReachesTheBoard_data() { boardtest::storeRows(); }
    void plannedAbsenceReachesTheBoard() {
        Program program(office_->folder());
        program.signIn(1);
        program.state.CanSetColleagueStatus = true;
        board::createAbsenceTable(*program.dm.con1, program.clock.now());
        AbsencePlannerDialog planner(program.context);
        // Fills the dialog without running it modally, so the test can set the fields and call the
        // button handlers itself.
        planner.prepare();
        // Looked up by the ID stored with the entry, as the position in the list says nothing
        // about the employee.
        planner.cmb_Mitarbeiter->setCurrentIndex(planner.cmb_Mitarbeiter->findData(5));
        QCOMPARE(planner.employeeId(), 5);
        planner.cmb_Status->setCurrentIndex(planner.cmb_Status->findData(3));
        planner.edt_Von->setDate(QDate(2026, 12, 31));
        planner.edt_Bis->setDate(QDate(2027, 1, 8));
        planner.edt_Bemerkung->setText(QStringLiteral("Skiurlaub"));
        planner.btn_EintragenClick();
        QCOMPARE(planner.shownAbsences().size(), std::size_t(1));
        QCOMPARE(planner.tbl_Abwesenheiten->item(0, 3)->text(), QStringLiteral("Skiurlaub"));
        // 2 January lies inside the absence from 31.12. to 08.01. and must have a background; 30
        // December, the day before it begins, must have no format at all.
        QVERIFY(
            planner.cal_Monat->dateTextFormat(QDate(2027, 1, 2)).background().color().isValid());
        QVERIFY(!planner.cal_Monat->dateTextFormat().contains(QDate(2026, 12, 30)));

        // An end before the beginning is refused, and nothing is added.
        planner.edt_Von->setDate(QDate(2027, 1, 10));
        planner.edt_Bis->setDate(QDate(2027, 1, 9));
        planner.btn_EintragenClick();
        QCOMPARE(ui::TaskDialog::lastShown()->text,
                 QStringLiteral("Das Ende liegt vor dem Beginn."));
        // Still the one absence entered before: the refused one was not stored.
        QCOMPARE(board::readAbsences(*program.dm.con1).size(), std::size_t(1));

        program.board->buildBoard();
        // The clock still stands at 30.12., so the absence is stored but has not begun.
        QVERIFY(program.board->statusStrip(5)->color() != urlaub);
        program.clock.set(QDateTime(QDate(2026, 12, 31), QTime(8, 0)));
        program.board->refreshBoard();
        QCOMPARE(program.board->statusStrip(5)->color(), urlaub);
        // A planned absence covers whole days: it starts at midnight, and its end is shown as a
        // date without a time, unlike the "bis" of a status.
        QCOMPARE(program.board->namePanel(5)->hint(),
                 QStringLiteral("Urlaub\r\nseit: 00:00:00\r\nbis: 08.01.2027"));

        // Deleting asks first, so the answer is queued before the click. The current cell tells
        // the handler which absence is meant.
        ui::TaskDialog::queueAnswerForTesting(ui::TaskDialog::Answer::Yes);
        planner.tbl_Abwesenheiten->setCurrentCell(0, 0);
        planner.btn_LoeschenClick();
        QVERIFY(board::readAbsences(*program.dm.con1).empty());
    }

    // All employees, filtered as you type and by status, exported as shown, a message on
    // double-click.
    void overviewFiltersExportsAndWrites() {
        Program program(office_->folder());
        program.signIn(1);
        // Has to be in the context before a message is asked for; writeMessageTo() below ends up
        // in this counter.
        RecordingMessages messages;
        program.context.messages = &messages;
        PresenceOverviewDialog overview(program.context, program.window.updateTimer);
        overview.refresh();
        const int all = static_cast<int>(overview.shownRows().size());
        QVERIFY(all >= 6);
        QVERIFY(overview.lbl_Geplant->isHidden()); // no table yet: no planned absences

        // Typed in small letters although the name is Weiß, so the search must ignore case.
        QTest::keyClicks(overview.edt_Suche, QStringLiteral("weiß"));
        QCOMPARE(overview.shownRows().size(), std::size_t(1));
        // The search text is cleared so that the status alone narrows the list.
        overview.edt_Suche->clear();
        overview.cmb_Status->setCurrentIndex(overview.cmb_Status->findData(3));
        for (const auto& row : overview.shownRows())
            QCOMPARE(row.status, QStringLiteral("Urlaub"));
        QVERIFY(!overview.shownRows().empty());
        // Together with the check above: somebody is left, and somebody was filtered out. Without
        // these two the loop would also pass on an empty or unfiltered list.
        QVERIFY(static_cast<int>(overview.shownRows().size()) < all);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("liste.csv"));
        QVERIFY(overview.exportTo(path));
        QFile csv(path);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = csv.readAll().split('\n');
        // The file must begin with the UTF-8 byte order mark. The escape ends before the N because
        // that is not a hexadecimal digit.
        QVERIFY(lines[0].startsWith("\xEF\xBB\xBFName;Status;seit;bis;"));
        // Two pieces are not employees: the heading and the empty piece after the last line break.
        // One shown row gives three pieces, and 3 - 2 = 1.
        QCOMPARE(lines.size() - 2, static_cast<int>(overview.shownRows().size()));

        program.state.CanWriteMessages = true;
        // Sorting moves rows within the table, so this checks that a table row still leads to the
        // right employee.
        overview.tbl_Uebersicht->sortByColumn(0, Qt::DescendingOrder);
        int visible = 0;
        // Filtered rows stay in the table and are only hidden, so the first visible one need not
        // be row 0.
        while (overview.tbl_Uebersicht->isRowHidden(visible))
            ++visible;
        overview.writeMessageTo(visible);
        QCOMPARE(messages.writes, 1);
        QCOMPARE(program.state.SelectedEmployeeId, overview.shownRows().front().employeeId);
        // Without the right to write messages the same call must do nothing, so the counter stays
        // at 1.
        program.state.CanWriteMessages = false;
        overview.writeMessageTo(visible);
        QCOMPARE(messages.writes, 1);
    }

    // Pictures for the README, on a demo office at the machine's time:
    //   TAVORIN_PRESENCE_PICTURES=/some/folder ./board_presence_tests pictures
    void pictures() {
        const QString folder = qEnvironmentVariable("TAVORIN_PRESENCE_PICTURES");
        if (folder.isEmpty())
            QSKIP("set TAVORIN_PRESENCE_PICTURES to a folder to get the pictures");
        QTemporaryDir dir;
        const QString demo = dir.filePath(QStringLiteral("Tavdata.mdb"));
        QVERIFY(tool::createDemoOffice(demo.toStdString(), tool::localNow()));
        // The path needs its closing slash, as in OfficeCopy. The machine's time fits the demo
        // office, which was made for it just above.
        Program program(dir.path() + u'/', QDateTime::currentDateTime());
        program.signIn(1);
        program.state.IsAdmin = true;
        program.state.CanSetColleagueStatus = true;

        // No update timer is passed; the list is filled once by refresh().
        PresenceOverviewDialog overview(program.context, nullptr);
        overview.refresh();
        overview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&overview));
        QVERIFY(overview.grab().save(folder + QStringLiteral("/presence-overview.png")));

        StatusUntilDialog until(program.state.statusCatalogue(), program.clock);
        until.show();
        until.setStatus(3);
        until.edt_Datum->setDate(QDate::currentDate().addDays(7));
        QVERIFY(QTest::qWaitForWindowExposed(&until));
        QVERIFY(until.grab().save(folder + QStringLiteral("/status-until.png")));

        AbsencePlannerDialog planner(program.context);
        planner.prepare();
        // Found by name here, so the text must match the entry of the demo office exactly.
        planner.cmb_Mitarbeiter->setCurrentIndex(
            planner.cmb_Mitarbeiter->findText(QStringLiteral("Schröder, Lars")));
        planner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&planner));
        QVERIFY(planner.grab().save(folder + QStringLiteral("/absence-planner.png")));
    }

private:
    // Made anew by init() for each test and each data row.
    std::unique_ptr<OfficeCopy> office_;
};

TAVORIN_QTEST_MAIN(PresenceTest)
#include "presence_test.moc"
