/*
 * Drives the message list dialog through its own widgets, on an office database made anew for each
 * test, and compares what the grid shows with what is stored. A typical test builds an Office,
 * collects the widgets in ListWidgets and calls showMessages() through whileModal, whose second
 * lambda clicks and compares while the dialog is up. Answers for TaskDialog have to be queued
 * before the click that asks, because the click does not return until the question is answered.
 * Stored rows and the unread indicator are mostly compared after the dialog has closed.
 */
#include "message_test_support.h"

#include "tests/support/qt_test_main.h"
#include "ui/glow_button.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>

using msgtest::Office;
using msgtest::whileModal;
using ui::TaskDialog;

namespace {

// Finds the dialog's controls by object name, so renaming one in the dialog leaves a null pointer
// here. complete() turns that into a plain failed check instead of a crash in a later use. The
// form owns the widgets, so this must not be used after the form is gone.
struct ListWidgets {
    explicit ListWidgets(tavorin::MessageListDialog& form)
        : filterBox(form.findChild<QComboBox*>(QStringLiteral("cmb_1"))),
          messageGrid(form.findChild<QTableView*>(QStringLiteral("dbgrid1"))),
          messageText(form.findChild<QPlainTextEdit*>(QStringLiteral("DBMemo1"))),
          mark(form.findChild<ui::GlowButton*>(QStringLiteral("AdvGlowButton2"))),
          remove(form.findChild<ui::GlowButton*>(QStringLiteral("btn_1"))),
          close(form.findChild<ui::GlowButton*>(QStringLiteral("btn_2"))) {}
    bool complete() const {
        return filterBox && messageGrid && messageText && mark && remove && close;
    }

    // Each row of the grid as "Datum|Uhrzeit|Erstellt von:".
    QStringList rows() const {
        // The cells are read through the grid's model rather than from the dataset, so date
        // format, sender lookup and sort order are compared as the user sees them. An empty grid
        // gives an empty list.
        QStringList all;
        const QAbstractItemModel& model = *messageGrid->model();
        for (int r = 0; r < model.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model.columnCount(); ++c)
                cells << model.index(r, c).data().toString();
            all << cells.join(u'|');
        }
        return all;
    }
    // The user picks a filter item.
    void pick(int index) const {
        // QComboBox sends activated only when a user chooses, not for setCurrentIndex, so the
        // signal is sent by hand. It goes out even if the item was already current, which lets a
        // test pick the same view twice.
        filterBox->setCurrentIndex(index);
        emit filterBox->activated(index);
    }
    void selectRow(int row) const {
        // Rows widens the selection from the one cell to its whole row, so the column given does
        // not matter. ClearAndSelect drops the row selected before.
        messageGrid->selectionModel()->setCurrentIndex(messageGrid->model()->index(row, 1),
                                                       QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
    }

    QComboBox* filterBox;
    QTableView* messageGrid;
    QPlainTextEdit* messageText;
    ui::GlowButton* mark;
    ui::GlowButton* remove;
    ui::GlowButton* close;
};

// The three messages to employee 1 in the reference office, in the format of rows(). Großmann's
// has ID 2 and Müller's ID 1, both unread; Weiß's has ID 3 and is already read. The expected ID
// lists below rest on this.
const QString kGrossmann = QStringLiteral("29.12.2026|17:02:00|Großmann, Björn");
const QString kMueller = QStringLiteral("28.12.2026|10:15:00|Müller, Jürgen");
const QString kWeiss = QStringLiteral("25.12.2026|14:40:00|Weiß, Käthe");

// Keeps the order of stored(), which sorts by ID, so a missing number names the deleted message:
// {1, 3} means that ID 2 is gone.
std::vector<int> idsOf(const std::vector<msgtest::StoredMessage>& rows) {
    std::vector<int> ids;
    for (const auto& row : rows)
        ids.push_back(row.id);
    return ids;
}

} // namespace

// Each test slot builds its own Office, so what one deletes or marks does not reach another, and a
// slot can be run alone. The slots ending in _data only supply rows for the slot of the same name.
// Office also resets the TaskDialog record when it is made and destroyed, so lastShown() cannot
// return a dialog from an earlier test.
class MessageListTest : public QObject {
    Q_OBJECT

private slots:
    // Compares the dialog as constructed, without showing it or opening a dataset, so only fixed
    // properties can be expected here and no message content.
    void windowAndControlsAsDesigned() {
        Office office;
        REQUIRE_OFFICE(office);
        tavorin::MessageListDialog& form = *office.messageListDialog;
        QCOMPARE(form.windowTitle(), QStringLiteral("Nachrichten:"));
        QCOMPARE(form.size(), QSize(550, 472));
        QVERIFY(form.windowFlags() & Qt::Tool);
        QVERIFY(!(form.windowFlags() & Qt::WindowCloseButtonHint));
        struct Control {
            const char* name;
            QRect geometry;
            const char* text;
        };
        // The texts carry the ampersand of a keyboard shortcut as the button stores it, so
        // "S&chließen" is compared with it.
        const Control controls[] = {
            {"btn_1", {84, 4, 125, 21}, "Löschen"},
            {"AdvGlowButton2", {218, 4, 125, 21}, "gelesen markieren"},
            {"btn_2", {451, 439, 94, 25}, "S&chließen"},
        };
        for (const auto& c : controls) {
            auto* button = form.findChild<ui::GlowButton*>(QString::fromLatin1(c.name));
            QVERIFY2(button, c.name);
            QCOMPARE(button->geometry(), c.geometry);
            QCOMPARE(button->text(), QString::fromUtf8(c.text));
        }
        ListWidgets list(form);
        QVERIFY(list.complete());
        QCOMPARE(list.filterBox->geometry(), QRect(456, 4, 89, 21));
        QVERIFY(!list.filterBox->isEditable());
        QCOMPARE(list.filterBox->count(), 2);
        QCOMPARE(list.filterBox->itemText(0), QStringLiteral("ungelesene"));
        QCOMPARE(list.filterBox->itemText(1), QStringLiteral("gelesene"));
        QCOMPARE(list.messageGrid->geometry(), QRect(7, 28, 538, 190));
        QCOMPARE(list.messageText->geometry(), QRect(8, 220, 537, 213));
        QVERIFY(list.messageText->isReadOnly());
        QCOMPARE(list.messageText->palette().color(QPalette::Base), QColor(255, 255, 157));
        QCOMPARE(list.messageText->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        // The label is looked up by its text, not by an object name. The pointer stays null if no
        // label has exactly this text, and the check after the loop reports that before it is
        // used.
        QLabel* label = nullptr;
        for (QLabel* l : form.findChildren<QLabel*>())
            if (l->text() == QStringLiteral("Nachricht:"))
                label = l;
        QVERIFY(label);
        QCOMPARE(label->pos(), QPoint(12, 7));
        QVERIFY(label->font().bold());

        // The fixed indicator column and the three columns with their titles.
        QCOMPARE(list.messageGrid->verticalHeader()->width(), 20);
        const QAbstractItemModel& model = *list.messageGrid->model();
        QCOMPARE(model.columnCount(), 3);
        const char* titles[] = {"Datum", "Uhrzeit", "Erstellt von:"};
        const int widths[] = {80, 80, 330};
        for (int c = 0; c < 3; ++c) {
            QCOMPARE(model.headerData(c, Qt::Horizontal).toString(), QString::fromUtf8(titles[c]));
            QCOMPARE(list.messageGrid->columnWidth(c), widths[c]);
            // The model hands out the alignment as a variant. Only the centring bit is tested: set
            // for columns 0 and 1, clear for the sender column 2.
            const auto alignment =
                model.headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>();
            QCOMPARE(bool(alignment & Qt::AlignHCenter), c < 2);
        }
        QVERIFY(list.messageGrid->horizontalHeader()->font().bold());
    }

    void showsTheUnreadNewestFirstWithDateTimeAndSender() {
        Office office;
        REQUIRE_OFFICE(office);
        ListWidgets list(*office.messageListDialog);
        // whileModal queues the second lambda on a zero timer before it runs the first, so the
        // lambda runs inside the dialog's modal loop. A failed check in the lambda leaves only the
        // lambda; whileModal then closes the dialog and the test goes on, already marked as
        // failed.
        QVERIFY(whileModal(
            *office.messageListDialog, [&] { office.center->showMessages(); },
            [&] {
                QCOMPARE(list.rows(), (QStringList{kGrossmann, kMueller}));
                // The newest is current and its text shown.
                QCOMPARE(list.messageGrid->currentIndex().row(), 0);
                QVERIFY(list.messageText->toPlainText().startsWith(
                    QStringLiteral("Protokoll der Abteilungsbesprechung\n\n001: ")));
                // The length shows that the long text arrives whole: 4960 characters, not just the
                // opening compared above.
                QCOMPARE(list.messageText->toPlainText().size(), 5000 - 40);
                list.selectRow(1);
                // Selecting in the grid has to move the dataset as well, since the text field
                // follows the current record. Rows and records both count from 0, so the second
                // row is record 1.
                QCOMPARE(office.dm->qry_Nachrichten->currentIndex(), 1);
                QCOMPARE(list.messageText->toPlainText(),
                         QStringLiteral("Bitte meinen Urlaubsantrag für nächste Woche prüfen.\n"
                                        "Danke, Jürgen"));
                // The row header carries the marker for the current record alone. It has moved to
                // row 1, so row 0 must have lost it.
                QCOMPARE(list.messageGrid->model()->headerData(1, Qt::Vertical).toString(),
                         QStringLiteral("\u25B8"));
                QCOMPARE(list.messageGrid->model()->headerData(0, Qt::Vertical).toString(),
                         QString());
            }));
    }

    // Goes back and forth between the views, deletes in the read view, closes the dialog there and
    // opens it again.
    void theFilterSwitchesViewsAndEveryShowingStartsUnread() {
        Office office;
        REQUIRE_OFFICE(office);
        ListWidgets list(*office.messageListDialog);
        struct Step {
            int pick;
            QStringList rows;
            bool markEnabled;
        };
        // Pick 1 is the read view, where marking is disabled; pick 0 is the unread view, where it
        // is enabled. The read view comes twice to show that returning to it gives the same rows.
        const Step steps[] = {
            {1, {kWeiss}, false},
            {0, {kGrossmann, kMueller}, true},
            {1, {kWeiss}, false},
        };
        QVERIFY(whileModal(
            *office.messageListDialog, [&] { office.center->showMessages(); },
            [&] {
                QCOMPARE(list.filterBox->currentIndex(), 0);
                QVERIFY(list.mark->isEnabled());
                for (const auto& step : steps) {
                    list.pick(step.pick);
                    QCOMPARE(list.rows(), step.rows);
                    QCOMPARE(list.mark->isEnabled(), step.markEnabled);
                }
                // Deleting works in the read view too.
                TaskDialog::queueAnswerForTesting(TaskDialog::Answer::Yes);
                // The read view holds only Weiß's message, so it is the one deleted. IDs 1 and 2
                // remain, as compared after the dialog has closed.
                list.remove->click();
                QCOMPARE(list.rows(), QStringList());
            }));
        QCOMPARE(idsOf(office.stored()), (std::vector<int>{1, 2}));

        // The first showing ended in the read view with marking disabled. The second must not take
        // over either of these.
        QVERIFY(whileModal(
            *office.messageListDialog, [&] { office.center->showMessages(); },
            [&] {
                QCOMPARE(list.filterBox->currentIndex(), 0);
                QCOMPARE(list.filterBox->currentText(), QStringLiteral("ungelesene"));
                QVERIFY(list.mark->isEnabled());
                QCOMPARE(list.rows(), (QStringList{kGrossmann, kMueller}));
            }));
        // What stays behind: all employees, and the unread messages again.
        QCOMPARE(office.dm->qry_MAAbfrage->recordCount(), 6);
        // The statement is compared to the character, with the CR LF between its lines, and is the
        // unread one for employee 1 although the dialog had been closed in the read view before.
        QCOMPARE(office.dm->qry_Nachrichten->sql(),
                 QStringLiteral("Select * from Nachrichten where MAID=1 and gelesen is null\r\n"
                                "order by Erstellungsdatum desc"));
    }

    void markingTheSelectedMessageTakesItOutAtOnce() {
        Office office;
        REQUIRE_OFFICE(office);
        ListWidgets list(*office.messageListDialog);
        // Moves the clock away from the 9:30 that Office starts with, so the stored time can only
        // match if it is taken when the button is clicked.
        office.clock.set(QDateTime(QDate(2027, 1, 4), QTime(11, 12, 13)));
        QVERIFY(whileModal(
            *office.messageListDialog, [&] { office.center->showMessages(); },
            [&] {
                // Row 1 is Müller's message. Choosing the second row also shows that marking acts
                // on the selected message and not simply on the first.
                list.selectRow(1);
                list.mark->click();
                QCOMPARE(list.rows(), QStringList{kGrossmann});
                // The marked row leaves the unread view, so the one row left must become current.
                QCOMPARE(list.messageGrid->currentIndex().row(), 0);
                list.pick(1);
                // Müller's message now stands before Weiß's because the read view also sorts by
                // creation date, 28.12. before 25.12., and not by the time of reading.
                QCOMPARE(list.rows(), (QStringList{kMueller, kWeiss}));
            }));
        const auto rows = office.stored();
        QCOMPARE(rows.size(), std::size_t{3});
        // stored() sorts by ID, so rows[0] is Müller's message with ID 1 and rows[1] is
        // Großmann's, which must still be unread. One unread message is left for the indicator.
        QCOMPARE(rows[0].readAt.toDateTime(), QDateTime(QDate(2027, 1, 4), QTime(11, 12, 13)));
        QVERIFY(!rows[1].readAt.isValid());
        QCOMPARE(office.badge->text(), QStringLiteral("1"));
    }

    void markingAnEmptyListChangesNoRowAndSaysNothing() {
        // Employee 2 has no unread messages, while the three messages to employee 1 are still in
        // the table and could show a change to the wrong row.
        Office office(2);
        REQUIRE_OFFICE(office);
        ListWidgets list(*office.messageListDialog);
        const auto before = office.stored();
        QVERIFY(whileModal(
            *office.messageListDialog, [&] { office.center->showMessages(); },
            [&] {
                QCOMPARE(list.rows(), QStringList());
                // Marking stays enabled with no rows, because the button follows the view and not
                // the number of messages.
                QVERIFY(list.mark->isEnabled());
                list.mark->click();
                QVERIFY(office.messageListDialog->isVisible());
                QCOMPARE(list.messageText->toPlainText(), QString());
            }));
        // Unlike deleting from an empty list, marking in one shows no question and no error
        // report.
        QVERIFY(TaskDialog::shownForTesting().isEmpty());
        const auto after = office.stored();
        QCOMPARE(after.size(), before.size());
        for (std::size_t i = 0; i < after.size(); ++i)
            QCOMPARE(after[i].readAt, before[i].readAt);
        QVERIFY(office.badge->isHidden());
    }

    // In both cases the first row, Großmann's message with ID 2, is current when the button is
    // clicked. Yes therefore leaves IDs 1 and 3, and No leaves all three.
    void deleteAsksAndOnlyYesDeletes_data() {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("rowsAfter");
        QTest::addColumn<std::vector<int>>("idsAfter");
        QTest::newRow("No keeps it")
            << false << QStringList{kGrossmann, kMueller} << std::vector<int>{1, 2, 3};
        QTest::newRow("Yes deletes it") << true << QStringList{kMueller} << std::vector<int>{1, 3};
    }
    void deleteAsksAndOnlyYesDeletes() {
        QFETCH(bool, yes);
        QFETCH(QStringList, rowsAfter);
        QFETCH(std::vector<int>, idsAfter);
        Office office;
        REQUIRE_OFFICE(office);
        ListWidgets list(*office.messageListDialog);
        QVERIFY(whileModal(
            *office.messageListDialog, [&] { office.center->showMessages(); },
            [&] {
                TaskDialog::queueAnswerForTesting(yes ? TaskDialog::Answer::Yes
                                                      : TaskDialog::Answer::No);
                list.remove->click();
                QCOMPARE(list.rows(), rowsAfter);
                // The neighbour of a deleted row becomes current, and its text is shown.
                QCOMPARE(list.messageGrid->currentIndex().row(), 0);
                // The column yes also serves as the expected result: after Yes, Müller's text,
                // which starts with "Bitte", is shown; after No it is still Großmann's, which
                // starts with "Protokoll".
                QCOMPARE(list.messageText->toPlainText().startsWith(QStringLiteral("Bitte")), yes);
            }));
        const auto asked = TaskDialog::lastShown();
        QVERIFY(asked);
        QCOMPARE(asked->kind, TaskDialog::Kind::Task);
        QCOMPARE(asked->title, QStringLiteral("Löschen?"));
        QCOMPARE(asked->text, QStringLiteral("Soll die ausgewählte Nachricht wirklich gelöscht "
                                             "werden?"));
        QCOMPARE(asked->icon, TaskDialog::Icon::Question);
        QCOMPARE(asked->buttons, TaskDialog::Buttons::YesNo);
        QCOMPARE(idsOf(office.stored()), idsAfter);
    }

    void deletingFromAnEmptyListReportsTheEmptyDataset() {
        Office office(2);
        REQUIRE_OFFICE(office);
        ListWidgets list(*office.messageListDialog);
        QVERIFY(whileModal(
            *office.messageListDialog, [&] { office.center->showMessages(); },
            [&] {
                // With Yes queued, a confirmation cannot be what stops the deletion. The last
                // dialog shown must then be the error report, and the list must still be open.
                TaskDialog::queueAnswerForTesting(TaskDialog::Answer::Yes);
                list.remove->click();
                QVERIFY(office.messageListDialog->isVisible());
            }));
        const auto report = TaskDialog::lastShown();
        QVERIFY(report);
        QCOMPARE(report->kind, TaskDialog::Kind::ErrorReport);
        QCOMPARE(report->text, QStringLiteral("Operation bei leerer Datenmenge nicht ausführbar"));
        QCOMPARE(office.stored().size(), std::size_t{3});
    }

    void aDatabaseErrorIsReportedAndTheListStaysOpen() {
        Office office;
        REQUIRE_OFFICE(office);
        ListWidgets list(*office.messageListDialog);
        QVERIFY(whileModal(
            *office.messageListDialog, [&] { office.center->showMessages(); },
            [&] {
                // Cuts the connection while the list is open, so the query behind the next pick
                // has to fail. The report must come up without closing the dialog.
                office.dm->con1->close();
                list.pick(1);
                QVERIFY(office.messageListDialog->isVisible());
                const auto report = TaskDialog::lastShown();
                QVERIFY(report);
                QCOMPARE(report->kind, TaskDialog::Kind::ErrorReport);
                QVERIFY(!report->text.isEmpty());
                // After reconnecting, the same pick must work again, so the failed attempt may not
                // leave the dataset or the dialog unusable.
                office.dm->con1->open();
                list.pick(1);
                QCOMPARE(list.rows(), QStringList{kWeiss});
            }));
    }

    // An empty expected name means that the message is still listed, only with an empty sender
    // cell.
    void sendersAreFoundAmongAllEmployees_data() {
        QTest::addColumn<int>("sender");
        QTest::addColumn<bool>("deleteSender");
        QTest::addColumn<QString>("shown");
        QTest::newRow("first and last name") << 4 << false << "Öztürk, Ayşe";
        QTest::newRow("no first name: last name alone") << 1 << false << "Admin";
        QTest::newRow("a deleted sender shows nobody") << 5 << true << "";
        QTest::newRow("a sender that never existed") << 99 << false << "";
    }
    void sendersAreFoundAmongAllEmployees() {
        QFETCH(int, sender);
        QFETCH(bool, deleteSender);
        QFETCH(QString, shown);
        Office office;
        REQUIRE_OFFICE(office);
        // Dated 02.01.2027, the added message is newer than both unread ones and so must be the
        // first row. The single digits in 9:05:07 show that the time is padded to 09:05:07.
        office.addMessage(1, sender, QStringLiteral("Hallo"),
                          QDateTime(QDate(2027, 1, 2), QTime(9, 5, 7)));
        if (deleteSender) {
            // Removes the sender after the message was written, so the message keeps an
            // ErstellerID that no employee has any more.
            auto query = office.dm->createEmployeeQuery(
                QStringLiteral("Select * From Mitarbeiter where ID=") + QString::number(sender));
            query->open();
            query->deleteRecord();
        }
        // What the sign-in leaves: the dataset on the signed-in user's row alone.
        office.dm->qry_MAAbfrage->setSql(QStringLiteral("Select * From Mitarbeiter where ID=2"));
        // Employee 2 is none of the four senders tested, so the names can appear only if the list
        // loads all employees again before looking them up.
        office.dm->qry_MAAbfrage->open();
        ListWidgets list(*office.messageListDialog);
        QVERIFY(whileModal(
            *office.messageListDialog, [&] { office.center->showMessages(); },
            [&] {
                QCOMPARE(list.rows(), (QStringList{QStringLiteral("02.01.2027|09:05:07|") + shown,
                                                   kGrossmann, kMueller}));
            }));
    }

    void aMessageArrivingWhileTheListIsOpenWaitsForTheNextOpening() {
        Office office;
        REQUIRE_OFFICE(office);
        // Sets the indicator to the two unread messages first, so that the unchanged "2" compared
        // later, while the list is open, has a meaning.
        office.center->refreshMessageCount();
        ListWidgets list(*office.messageListDialog);
        const QString arrived = QStringLiteral("04.01.2027|09:00:00|Weiß, Käthe");
        QVERIFY(whileModal(
            *office.messageListDialog, [&] { office.center->showMessages(); },
            [&] {
                // Written through a dataset of its own, so the dataset behind the list is not told
                // of the new row.
                office.addMessage(1, 3, QStringLiteral("Neu"),
                                  QDateTime(QDate(2027, 1, 4), {9, 0}));
                QCOMPARE(list.rows(), (QStringList{kGrossmann, kMueller}));
                QCOMPARE(office.badge->text(), QStringLiteral("2"));
            }));
        // The count is taken again by the time showMessages() returns, so the indicator knows of
        // the new message before the list is opened a second time.
        QCOMPARE(office.badge->text(), QStringLiteral("3"));
        QVERIFY(whileModal(
            *office.messageListDialog, [&] { office.center->showMessages(); },
            [&] {
                QCOMPARE(list.rows(), (QStringList{arrived, kGrossmann, kMueller}));
            }));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included after
// it.
TAVORIN_QTEST_MAIN(MessageListTest)
#include "message_list_test.moc"
