/*
 * Drives the team selection dialog through its buttons and lists and compares the outcome in three
 * places: the dialog's own lists, the MAAnzeige rows in the database and the entries of the board.
 * Each test works on its own copy of the office data, with employee 1 signed in and the board
 * already built. Most tests then call fillLists with the board's entries, which sets the starting
 * position that the clicks change. Saving is expected to write the right-hand list and rebuild the
 * board, while cancelling or failing must leave the stored rows as they were.
 */
#include "board_fixture.h"

#include "board/team_selection_dialog.h"
#include "board/watch_list_store.h"
#include "db/database_error.h"
#include "tests/support/qt_test_main.h"
#include "ui/glow_button.h"
#include "ui/task_dialog.h"

#include <QListWidget>
#include <QTest>
#include <QTimer>

using boardtest::OfficeCopy;
using boardtest::Program;
using tavorin::TeamSelectionDialog;

namespace {

// Returns the texts in row order, so comparing two results checks the order of a list as well as
// its content.
QStringList itemsOf(const QListWidget* list) {
    QStringList items;
    for (int n = 0; n < list->count(); ++n)
        items.append(list->item(n)->text());
    return items;
}

// Every pair of lists in step, and each employee in exactly one of them.
void verifyListsInStep(const TeamSelectionDialog& form, const QStringList& allIds) {
    // QCOMPARE returns only from this helper when it fails, and the calling test goes on; the
    // callers therefore use it as their last step.
    QCOMPARE(form.availableList->count(), form.availableIds->count());
    QCOMPARE(form.chosenList->count(), form.chosenIds->count());
    // Joining both ID lists before sorting exposes a lost employee as well as one listed twice.
    // The sort compares text, which suits one-digit IDs; "10" would come before "2", so a longer
    // allIds would have to be written in text order.
    QStringList ids = itemsOf(form.availableIds) + itemsOf(form.chosenIds);
    ids.sort();
    QCOMPARE(ids, allIds);
}

// MAAnzeige rows of one watcher in ascending ID: AnzeigeMAID, and whether GRPID is 0 and
// OrderID null on every row.
std::pair<std::vector<qint32>, bool> watchRowsOf(Program& program, qint32 watcher) {
    // This borrows the data module's own query and leaves the new SQL in it, so code that opens
    // qry_MAListe afterwards gets this watcher's rows unless it sets its own statement.
    tavorin::db::QueryDataset& rows = *program.dm.qry_MAListe;
    rows.setSql(QStringLiteral("Select * From MAAnzeige where MAID=") + QString::number(watcher));
    rows.open();
    std::vector<std::pair<qint32, qint32>> byId;
    bool written = true;
    for (rows.first(); !rows.eof(); rows.next()) {
        byId.emplace_back(rows.fieldByName(QStringLiteral("ID")).asInteger(),
                          rows.fieldByName(QStringLiteral("AnzeigeMAID")).asInteger());
        // The null test on GRPID is needed besides the comparison, because a null field also reads
        // as 0 through asInteger. With no rows at all the flag stays true, so it says something
        // only together with the list of IDs.
        written = written && !rows.fieldByName(QStringLiteral("GRPID")).isNull() &&
                  rows.fieldByName(QStringLiteral("GRPID")).asInteger() == 0 &&
                  rows.fieldByName(QStringLiteral("OrderID")).isNull();
    }
    rows.close();
    // The statement has no "order by", so the order is made here: pairs compare by their first
    // member, the row ID.
    std::sort(byId.begin(), byId.end());
    std::vector<qint32> watched;
    for (const auto& [id, employee] : byId)
        watched.push_back(employee);
    return {watched, written};
}

// Reads the board's bookkeeping in memory and not the table, so a test that checks both can tell a
// written selection from a board that was really rebuilt.
std::vector<qint32> boardIds(const Program& program) {
    std::vector<qint32> ids;
    for (const auto& entry : program.board->bookkeeping().entries)
        ids.push_back(entry.employeeId);
    return ids;
}

// Serves both as the sorted set for verifyListsInStep and as the literal row order expected when
// everyone stands on the left.
const QStringList allIds{"1", "2", "3", "4", "5", "6"};

} // namespace

// Qt Test runs the private slots as tests, with init before and cleanup after each one, and also
// around each data row of moves. No test can therefore see rows saved by another.
class TeamSelectionTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        ui::TaskDialog::setTestMode(true);
        ui::TaskDialog::resetForTesting();
        office_ = std::make_unique<OfficeCopy>();
        QVERIFY(office_->ok());
        program_ = std::make_unique<Program>(office_->folder());
        // Employee 1 becomes the watcher, which is why the tests look for the saved selection
        // under MAID 1.
        program_->signIn(1);
        program_->board->buildBoard();
        form_ = std::make_unique<TeamSelectionDialog>(program_->context, &program_->window);
    }
    void cleanup() {
        // Torn down in reverse order of creation: the dialog was built with the program's context
        // and window, and the program works in the office copy's folder.
        form_.reset();
        program_.reset();
        office_.reset();
    }

    void dialogAsDesigned() {
        QCOMPARE(form_->windowTitle(), QStringLiteral("Team Auswahl:"));
        QCOMPARE(form_->size(), QSize(486, 304));
        // The buttons form a column with a step of 36 pixels, 30 for the height and 6 for the gap:
        // 20, 56, 92, 128.
        const struct {
            const char* name;
            QRect place;
            const char* caption;
        } controls[] = {
            {"btn_add", {229, 20, 29, 30}, ">"},
            {"btn_addall", {229, 56, 29, 30}, ">>"},
            {"btn_remove", {229, 92, 29, 30}, "<"},
            {"btn_removeall", {229, 128, 29, 30}, "<<"},
            {"btn_speichern", {20, 263, 100, 30}, "&Speichern"},
            {"btn_abbrechen", {364, 263, 100, 30}, "A&bbrechen"},
        };
        for (const auto& c : controls) {
            // Looked up by object name, so renaming a control breaks this test even if the dialog
            // still works. The check for null has to come before the geometry is read.
            auto* button = form_->findChild<ui::GlowButton*>(QString::fromLatin1(c.name));
            QVERIFY2(button, c.name);
            QCOMPARE(button->geometry(), c.place);
            QCOMPARE(button->text(), QString::fromLatin1(c.caption));
        }
        // Each hidden ID list covers the right edge of its visible partner: 195 + 25 and 20 + 200
        // both end at 220, 439 + 25 and 264 + 200 both at 464.
        const struct {
            const char* name;
            QRect place;
            bool hidden;
        } lists[] = {
            {"lst_addlist", {20, 20, 200, 237}, false},
            {"lst_addlistid", {195, 20, 25, 237}, true},
            {"lst_mylist", {264, 20, 200, 237}, false},
            {"lst_mylistid", {439, 20, 25, 237}, true},
        };
        for (const auto& l : lists) {
            auto* list = form_->findChild<QListWidget*>(QString::fromLatin1(l.name));
            QVERIFY2(list, l.name);
            QCOMPARE(list->geometry(), l.place);
            // The dialog is not shown here, so isVisible would be false for all four lists;
            // isHidden tells which ones were hidden explicitly.
            QCOMPARE(list->isHidden(), l.hidden);
        }
    }

    void openingTakesTheBoardInBoardOrder() {
        const std::int32_t order[] = {5, 2, 6};
        tavorin::board::saveWatchList(*program_->dm.con1, 1, order);
        // The board built in init still holds the earlier selection, and fillLists works from the
        // board's entries, so the board must be rebuilt before the lists are filled.
        program_->board->buildBoard();
        form_->fillLists(program_->board->bookkeeping().entries);
        QCOMPARE(itemsOf(form_->chosenList),
                 (QStringList{"O'Brien, Seán", "Müller, Jürgen", "Großmann, Björn"}));
        QCOMPARE(itemsOf(form_->chosenIds), (QStringList{"5", "2", "6"}));
        // The administrator has no first name: no comma.
        QCOMPARE(itemsOf(form_->availableList),
                 (QStringList{"Admin", "Weiß, Käthe", "Öztürk, Ayşe"}));
        verifyListsInStep(*form_, allIds);
    }

    void openingWithAnEmptyBoardListsEveryoneOnTheLeft() {
        // An empty list is a valid selection: it removes the watcher's rows and adds none.
        tavorin::board::saveWatchList(*program_->dm.con1, 1, {});
        program_->board->buildBoard();
        form_->fillLists(program_->board->bookkeeping().entries);
        QCOMPARE(itemsOf(form_->availableIds), allIds);
        QCOMPARE(form_->chosenList->count(), 0);
    }

    // Every script starts with employee 1 on the left and 2 to 6 on the right. The expected
    // columns name employee IDs, while the numbers in a script are rows counted from 0 at that
    // moment.
    void moves_data() {
        QTest::addColumn<QString>("script"); // steps: a<row> select left, m<row> select right,
                                             // > >> < << the buttons
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QStringList>("right");
        QTest::newRow("> without a selection")
            << ">" << QStringList{"1"} << QStringList{"2", "3", "4", "5", "6"};
        QTest::newRow("< without a selection")
            << "<" << QStringList{"1"} << QStringList{"2", "3", "4", "5", "6"};
        QTest::newRow("< to the end of the left list")
            << "m1 <" << QStringList{"1", "3"} << QStringList{"2", "4", "5", "6"};
        // The first < moves employee 2 and leaves no row selected, so the second one finds nothing
        // to move.
        QTest::newRow("a second < moves nobody")
            << "m0 < <" << QStringList{"1", "2"} << QStringList{"3", "4", "5", "6"};
        QTest::newRow("a second > moves nobody")
            << "<< a2 > >" << QStringList{"1", "2", "4", "5", "6"} << QStringList{"3"};
        QTest::newRow("> to the end of the right list")
            << "m0 < a0 >" << QStringList{"2"} << QStringList{"3", "4", "5", "6", "1"};
        // Row 2 on the right is employee 4, which goes behind 1. Then << appends the remaining 2,
        // 3, 5 and 6 after it, giving 1, 4, 2, 3, 5, 6.
        QTest::newRow("<< keeps the order after what is there")
            << "m2 < <<" << QStringList{"1", "4", "2", "3", "5", "6"} << QStringList{};
        QTest::newRow(">> appends the rest in listed order")
            << "<< a3 > >>" << QStringList{} << QStringList{"4", "1", "2", "3", "5", "6"};
    }
    void moves() {
        QFETCH(QString, script);
        QFETCH(QStringList, left);
        QFETCH(QStringList, right);
        form_->fillLists(program_->board->bookkeeping().entries);
        for (const QString& step : script.split(u' ', Qt::SkipEmptyParts)) {
            // Buttons are compared as whole words, so ">" cannot swallow ">>". Whatever matches no
            // earlier branch is read as a row on the right, so a new kind of step needs its own
            // branch before the last one.
            if (step == QStringLiteral(">"))
                form_->addButton->click();
            else if (step == QStringLiteral(">>"))
                form_->addAllButton->click();
            else if (step == QStringLiteral("<"))
                form_->removeButton->click();
            else if (step == QStringLiteral("<<"))
                form_->removeAllButton->click();
            else if (step.startsWith(u'a'))
                form_->availableList->setCurrentRow(step.mid(1).toInt());
            else
                form_->chosenList->setCurrentRow(step.mid(1).toInt());
        }
        QCOMPARE(itemsOf(form_->availableIds), left);
        QCOMPARE(itemsOf(form_->chosenIds), right);
        verifyListsInStep(*form_, allIds);
    }

    void saveWritesTheRightListInOrderAndRebuilds() {
        // A second watcher's rows are stored first, to show further down that saving for employee
        // 1 leaves them alone.
        const std::int32_t otherUser[] = {1, 3};
        tavorin::board::saveWatchList(*program_->dm.con1, 2, otherUser);
        form_->fillLists(program_->board->bookkeeping().entries);
        form_->removeAllButton->click();
        // With 1 to 6 on the left, row 5 is employee 6 and row 0 is employee 1. That leaves 2, 3,
        // 4, 5, where row 2 is employee 4.
        for (int row : {5, 0, 2}) { // Großmann, Admin, Öztürk (the list shrinks as it goes)
            form_->availableList->setCurrentRow(row);
            form_->addButton->click();
        }
        QCOMPARE(itemsOf(form_->chosenIds), (QStringList{"6", "1", "4"}));
        form_->saveButton->click();

        QCOMPARE(form_->result(), int(QDialog::Accepted));
        const auto [watched, written] = watchRowsOf(*program_, 1);
        QCOMPARE(watched, (std::vector<qint32>{6, 1, 4}));
        QVERIFY(written);
        QCOMPARE(watchRowsOf(*program_, 2).first, (std::vector<qint32>{1, 3}));
        QCOMPARE(boardIds(*program_), (std::vector<qint32>{6, 1, 4}));
        QCOMPARE(program_->board->namePanel(6)->y(), 2);
    }

    void emptySaveShrinksTheWindow() {
        form_->fillLists(program_->board->bookkeeping().entries);
        form_->removeAllButton->click();
        form_->saveButton->click();
        QVERIFY(watchRowsOf(*program_, 1).first.empty());
        // An index of -1 stands for a board without entries.
        QCOMPARE(program_->board->lastEntryIndex(), -1);
        QCOMPARE(program_->window.size(), QSize(194, 25));
    }

    void cancelWritesNothing() {
        form_->fillLists(program_->board->bookkeeping().entries);
        form_->removeAllButton->click();
        form_->cancelButton->click();
        QCOMPARE(form_->result(), int(QDialog::Rejected));
        // The lists were emptied in the dialog only, so both the table and the board must still
        // hold 2 to 6.
        QCOMPARE(watchRowsOf(*program_, 1).first, (std::vector<qint32>{2, 3, 4, 5, 6}));
        QCOMPARE(boardIds(*program_), (std::vector<qint32>{2, 3, 4, 5, 6}));
    }

    void failedSaveKeepsTheDialogOpenAndTheEarlierSelection() {
        form_->fillLists(program_->board->bookkeeping().entries);
        form_->removeAllButton->click();
        // Without show the later isVisible check could not tell an open dialog from one that had
        // been closed.
        form_->show();
        program_->dm.con1->close();
        // The slot is called directly and not through a click, because Qt does not support
        // exceptions passing through its signal and event delivery.
        QVERIFY_THROWS_EXCEPTION(tavorin::db::DatabaseError, form_->saveClicked());
        QVERIFY(form_->isVisible());
        QCOMPARE(form_->availableList->count(), 6);
        // The connection was closed to make the save fail and has to be open again before the rows
        // can be read back.
        program_->dm.openConnection();
        QCOMPARE(watchRowsOf(*program_, 1).first, (std::vector<qint32>{2, 3, 4, 5, 6}));
    }

    // "Mitarbeiter definieren" from the board: the modal dialog, answered while it runs.
    void teamSelectionRunsTheDialog() {
        program_->context.teamSelectionDialog = form_.get();
        // Must be queued before teamSelection, which does not return until the dialog ends. The
        // zero timer fires once the dialog's event loop runs, removes employee 2 from row 0 and
        // saves, which ends the loop.
        QTimer::singleShot(0, form_.get(), [this] {
            form_->chosenList->setCurrentRow(0);
            form_->removeButton->click();
            form_->saveButton->click();
        });
        program_->board->teamSelection();
        QCOMPARE(boardIds(*program_), (std::vector<qint32>{3, 4, 5, 6}));
        QVERIFY(!form_->isVisible());
    }

private:
    // Declared in the order of creation, so that implicit destruction also runs from the dialog
    // back to the folder.
    std::unique_ptr<OfficeCopy> office_;
    std::unique_ptr<Program> program_;
    std::unique_ptr<TeamSelectionDialog> form_;
};

TAVORIN_QTEST_MAIN(TeamSelectionTest)

#include "team_selection_test.moc"
