/*
 * Drives the new message dialog as a user would and checks what lands in the message table. Apart
 * from the layout check, each test sets state.SelectedEmployeeId, lets writeMessage open the
 * dialog inside whileModal, and types and clicks from the second lambda while the dialog is open.
 * Afterwards it compares the rows from stored() and, where it matters, the dialog result, the
 * dataset state and the dialogs recorded by TaskDialog. The expected IDs and times build on three
 * messages present at the start and a clock that begins at 09:30:00 on 4 January 2027.
 */
#include "message_test_support.h"

#include "tests/support/qt_test_main.h"
#include "ui/glow_button.h"

#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>

using msgtest::Office;
using msgtest::whileModal;
using ui::TaskDialog;

namespace {

// The new message dialog and the message list both name their text field DBMemo1, so this serves
// either form. It gives null if the form has no such child.
QPlainTextEdit* memoOf(QWidget& form) {
    return form.findChild<QPlainTextEdit*>(QStringLiteral("DBMemo1"));
}
ui::GlowButton* buttonOf(QWidget& form, const char* name) {
    return form.findChild<ui::GlowButton*>(QString::fromLatin1(name));
}

// Opens the new message dialog from the colleague menu for `recipient`, types `text` and
// presses `button`; the clock moves on by a minute between opening and pressing.
void write(Office& office, int recipient, const QString& text, const char* button) {
    // The recipient has to be in the state before the dialog opens, since writeMessage takes no
    // argument.
    office.state.SelectedEmployeeId = recipient;
    whileModal(
        *office.newMessageDialog, [&] { office.center->writeMessage(); },
        [&] {
            // A row stamped at opening would carry 09:30:00 and one stamped at the press 09:31:00,
            // which is how a test can tell the two apart.
            office.clock.advanceSeconds(60);
            memoOf(*office.newMessageDialog)->setPlainText(text);
            buttonOf(*office.newMessageDialog, button)->click();
        });
}

// 100 000 characters in lines of about a hundred with CR LF, umlauts and empty lines.
QString longText() {
    // A full line has 96 characters: 34 of numbered prefix, 60 of one repeated letter and the line
    // break. The letter moves on with each line, so a lost or swapped stretch shows up in the
    // comparison.
    QString text;
    for (int line = 0; text.size() < 100000; ++line) {
        if (line % 50 != 7)
            text += QStringLiteral("%1: Grüße aus dem Außendienst – ").arg(line, 4) +
                    QString(60, QChar(u'a' + line % 26));
        text += QStringLiteral("\r\n");
    }
    // The loop overshoots by part of a line. If the cut fell between CR and LF, the lone CR would
    // be half a line break and could not come back as it was written, so it is replaced by a
    // letter without changing the length.
    text.truncate(100000);
    if (text.endsWith(u'\r'))
        text[text.size() - 1] = u'x';
    return text;
}

} // namespace

class NewMessageTest : public QObject {
    Q_OBJECT

private slots:
    void windowAndControlsAsDesigned() {
        Office office;
        REQUIRE_OFFICE(office);
        tavorin::NewMessageDialog& form = *office.newMessageDialog;
        QCOMPARE(form.windowTitle(), QStringLiteral("Neue Nachricht"));
        QCOMPARE(form.size(), QSize(551, 260));
        QVERIFY(form.windowFlags() & Qt::Tool);
        // With no close button, and Escape ignored as the sending test shows, the user leaves the
        // dialog through one of its two buttons.
        QVERIFY(!(form.windowFlags() & Qt::WindowCloseButtonHint));
        QPlainTextEdit* memo = memoOf(form);
        QVERIFY(memo);
        QCOMPARE(memo->geometry(), QRect(8, 8, 537, 213));
        QCOMPARE(memo->palette().color(QPalette::Base), QColor(255, 255, 157));
        QVERIFY(!memo->isReadOnly());
        // The ampersand marks the shortcut letter, S for sending and b for cancelling, and is part
        // of the text that is compared.
        const std::tuple<const char*, QRect, const char*> buttons[] = {
            {"AdvGlowButton1", {351, 227, 94, 25}, "&Senden"},
            {"btn_2", {451, 227, 94, 25}, "A&bbrechen"},
        };
        for (const auto& [name, geometry, text] : buttons) {
            QVERIFY2(buttonOf(form, name), name);
            QCOMPARE(buttonOf(form, name)->geometry(), geometry);
            QCOMPARE(buttonOf(form, name)->text(), QString::fromUtf8(text));
        }
    }

    // The invalid QVariant stands for NULL: an empty message is stored as no value, not as an
    // empty string. The second row shows that the editor's bare LF is stored as CR LF.
    void sendingStoresOneRowForTheColleagueAtTheMomentOfSending_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("empty text") << QString() << QVariant();
        QTest::newRow("two lines") << "Rückruf bitte\nbis 12 Uhr"
                                   << QVariant(QStringLiteral("Rückruf bitte\r\nbis 12 Uhr"));
    }
    void sendingStoresOneRowForTheColleagueAtTheMomentOfSending() {
        QFETCH(QString, typed);
        QFETCH(QVariant, stored);
        Office office;
        REQUIRE_OFFICE(office);
        office.center->refreshMessageCount();
        office.state.SelectedEmployeeId = 3;
        bool focused = false;
        // A failed check inside the lambda returns from the lambda only. The failure is still
        // recorded, but the test function carries on after whileModal.
        QVERIFY(whileModal(
            *office.newMessageDialog, [&] { office.center->writeMessage(); },
            [&] {
                // hasFocus needs the window to be active, which a test run can't count on.
                // focusWidget also names the field that would get the keys once the window is
                // active.
                focused =
                    memoOf(*office.newMessageDialog)->hasFocus() ||
                    office.newMessageDialog->focusWidget() == memoOf(*office.newMessageDialog);
                QCOMPARE(memoOf(*office.newMessageDialog)->toPlainText(), QString());
                // Escape is no way out.
                QTest::keyClick(office.newMessageDialog.get(), Qt::Key_Escape);
                QVERIFY(office.newMessageDialog->isVisible());
                // 95 seconds pass between opening and sending, so the row must say 09:31:35 and
                // not the opening time of 09:30:00.
                office.clock.advanceSeconds(95);
                memoOf(*office.newMessageDialog)->setPlainText(typed);
                buttonOf(*office.newMessageDialog, "AdvGlowButton1")->click();
                QVERIFY(!office.newMessageDialog->isVisible());
            }));
        QVERIFY(focused);
        QCOMPARE(office.newMessageDialog->result(), int(QDialog::Accepted));
        const auto rows = office.stored();
        // Three rows were there before, so the sent message is the fourth and last and has ID 4.
        QCOMPARE(rows.size(), std::size_t{4});
        const auto& row = rows.back();
        QCOMPARE(row.id, 4);
        QCOMPARE(row.recipient, 3);
        QCOMPARE(row.sender, 1);
        QCOMPARE(row.text, stored);
        // An invalid readAt is what makes the message unread for its recipient.
        QVERIFY(!row.readAt.isValid());
        QCOMPARE(row.createdAt, QDateTime(QDate(2027, 1, 4), QTime(9, 31, 35)));
        // Sending leaves the sender's indicator as it was.
        QCOMPARE(office.badge->text(), QStringLiteral("2"));
        QVERIFY(TaskDialog::shownForTesting().isEmpty());
    }

    void aColleagueDeletedMeanwhileGetsNothingAndTheSenderHearsOfIt() {
        Office office;
        REQUIRE_OFFICE(office);
        office.center->refreshMessageCount();
        // The count is taken before the dialog opens, so that any row left behind by the refused
        // message would show up against it.
        const std::size_t before = office.stored().size();
        office.state.SelectedEmployeeId = 6;
        bool closedBySending = false;
        QVERIFY(whileModal(
            *office.newMessageDialog, [&] { office.center->writeMessage(); },
            [&] {
                // Another administrator deletes the colleague while the text is typed.
                auto colleague = office.dm->createEmployeeQuery(
                    QStringLiteral("Select * From Mitarbeiter where ID=6"));
                // The deletion goes through a query of its own and happens after the dialog has
                // opened for employee 6, so only a check made at sending can notice it.
                colleague->open();
                colleague->deleteRecord();
                memoOf(*office.newMessageDialog)->setPlainText(QStringLiteral("Termin morgen?"));
                buttonOf(*office.newMessageDialog, "AdvGlowButton1")->click();
                // Read inside the lambda, right after the click, so that it is the click that
                // closed the dialog and nothing that whileModal does later.
                closedBySending = !office.newMessageDialog->isVisible();
            }));
        QVERIFY(closedBySending);
        // The dialog closes although nothing was sent, and the result has to tell this apart from
        // a message that was stored.
        QCOMPARE(office.newMessageDialog->result(), int(QDialog::Rejected));
        QCOMPARE(office.stored().size(), before);
        // Browse shows that the pending insert was dropped. A dataset still in Insert would carry
        // the refused row into whatever uses qry_Nachrichten next.
        QCOMPARE(office.dm->qry_Nachrichten->state(), tavorin::db::DatasetState::Browse);
        const auto& shown = TaskDialog::shownForTesting();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, TaskDialog::Kind::Task);
        QCOMPARE(shown[0].title, QStringLiteral("Fehler!"));
        QCOMPARE(shown[0].text, QStringLiteral("Dieser Mitarbeiter wurde inzwischen gelöscht.\r\n"
                                               "Die Nachricht wurde nicht gesendet."));
        QCOMPARE(shown[0].icon, TaskDialog::Icon::Error);
        QCOMPARE(shown[0].buttons, TaskDialog::Buttons::Ok);

        // The next message, to a colleague who exists, goes as before.
        write(office, 3, QStringLiteral("danach"), "AdvGlowButton1");
        QCOMPARE(office.stored().size(), before + 1);
        QCOMPARE(office.stored().back().recipient, 3);
    }

    void cancelStoresNothingAndTheNextMessageOnlyItself() {
        Office office;
        REQUIRE_OFFICE(office);
        office.center->refreshMessageCount();
        write(office, 4, QStringLiteral("verworfen"), "btn_2");
        QCOMPARE(office.newMessageDialog->result(), int(QDialog::Rejected));
        QCOMPARE(office.stored().size(), std::size_t{3});
        QCOMPARE(office.dm->qry_Nachrichten->state(), tavorin::db::DatasetState::Browse);
        // The dataset still holds the two unread messages loaded by refreshMessageCount, without a
        // blank row left over from the cancelled insert.
        QCOMPARE(office.dm->qry_Nachrichten->recordCount(), 2);

        // The same recipient is used again, so that if the discarded text or row had survived, it
        // would turn up here as an extra row or as the wrong text.
        write(office, 4, QStringLiteral("gesendet"), "AdvGlowButton1");
        const auto rows = office.stored();
        QCOMPARE(rows.size(), std::size_t{4});
        QCOMPARE(rows.back().text.toString(), QStringLiteral("gesendet"));
        QCOMPARE(rows.back().recipient, 4);
    }

    void aLongTextWithLineBreaksComesBackWhole() {
        Office office;
        REQUIRE_OFFICE(office);
        const QString text = longText();
        // These two checks guard the test data itself: a generator that made shorter text or fewer
        // line breaks would let the comparison below pass while proving little.
        QCOMPARE(text.size(), 100000);
        QVERIFY(text.count(QStringLiteral("\r\n")) > 900);
        write(office, 2, text, "AdvGlowButton1");
        const auto rows = office.stored();
        QCOMPARE(rows.size(), std::size_t{4});
        // The text already has CR LF. Going through the editor and back must not double or drop a
        // single one, or the length would change.
        QCOMPARE(rows.back().text.toString(), text);

        // Read again by a program of its own, the text is the same.
        tavorin::db::DataModule other(office.folder);
        other.openConnection();
        other.qry_Nachrichten->setSql(QStringLiteral("Select * From Nachrichten where ID=4"));
        other.qry_Nachrichten->open();
        QCOMPARE(other.qry_Nachrichten->fieldByName(QStringLiteral("Nachricht")).asString(), text);
    }

    void aMessageToOneselfArrivesAtTheNextRecount() {
        Office office;
        REQUIRE_OFFICE(office);
        office.center->refreshMessageCount();
        write(office, 1, QStringLiteral("Notiz an mich\nZeile 2"), "AdvGlowButton1");
        // Sending does not recount, even if the sender is also the recipient; the indicator moves
        // from 2 to 3 only with the refresh below.
        QCOMPARE(office.badge->text(), QStringLiteral("2"));
        office.center->refreshMessageCount();
        QCOMPARE(office.badge->text(), QStringLiteral("3"));
        auto* grid = office.messageListDialog->findChild<QTableView*>(QStringLiteral("dbgrid1"));
        QVERIFY(whileModal(
            *office.messageListDialog, [&] { office.center->showMessages(); },
            [&] {
                // Row 0 is the newest message. Column 2 shows the sender and column 1 the time,
                // 09:30:00 plus the minute that write lets pass.
                QCOMPARE(grid->model()->index(0, 2).data().toString(), QStringLiteral("Admin"));
                QCOMPARE(grid->model()->index(0, 1).data().toString(), QStringLiteral("09:31:00"));
                // Stored with CR LF, the text is back to a bare LF here, because the editor gives
                // its line breaks that way.
                QCOMPARE(memoOf(*office.messageListDialog)->toPlainText(),
                         QStringLiteral("Notiz an mich\nZeile 2"));
            }));
    }

    void aFailedStoreKeepsTheDialogOpenWithItsText() {
        Office office;
        REQUIRE_OFFICE(office);
        office.state.SelectedEmployeeId = 6;
        const QString typed = QStringLiteral("Bitte zurückrufen");
        QVERIFY(whileModal(
            *office.newMessageDialog, [&] { office.center->writeMessage(); },
            [&] {
                memoOf(*office.newMessageDialog)->setPlainText(typed);
                // Closing the connection after the dialog has opened its pending row makes the
                // store itself fail, not the opening.
                office.dm->con1->close();
                buttonOf(*office.newMessageDialog, "AdvGlowButton1")->click();
                QVERIFY(office.newMessageDialog->isVisible());
                QCOMPARE(memoOf(*office.newMessageDialog)->toPlainText(), typed);
                // Staying in Insert keeps the pending row alive, so the second press can store it
                // without the user typing the text again.
                QCOMPARE(office.dm->qry_Nachrichten->state(), tavorin::db::DatasetState::Insert);
                const auto report = TaskDialog::lastShown();
                QVERIFY(report);
                QCOMPARE(report->kind, TaskDialog::Kind::ErrorReport);
                QVERIFY(!report->text.isEmpty());

                // The connection must be back before the second press, or that press would fail
                // like the first.
                office.dm->con1->open();
                office.clock.advanceSeconds(30);
                buttonOf(*office.newMessageDialog, "AdvGlowButton1")->click();
                QVERIFY(!office.newMessageDialog->isVisible());
            }));
        const auto rows = office.stored();
        QCOMPARE(rows.size(), std::size_t{4});
        QCOMPARE(rows.back().text.toString(), typed);
        QCOMPARE(rows.back().recipient, 6);
        // The time is that of the press that succeeded. The failed one came at 09:30:00, and 30
        // seconds passed before the retry.
        QCOMPARE(rows.back().createdAt, QDateTime(QDate(2027, 1, 4), QTime(9, 30, 30)));
    }
};

// The moc file included below is needed because the Q_OBJECT class is declared in a source file
// and not in a header.
TAVORIN_QTEST_MAIN(NewMessageTest)
#include "new_message_test.moc"
