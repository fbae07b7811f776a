/*
 * Checks the unread counter in the header bar: what it counts, when it changes and when new
 * messages are announced. The tests add rows straight to the store with addMessage, then cause a
 * recount through refreshMessageCount, by closing the message list or by a tick of updateTimer,
 * and compare the badge. Counter, list and writing share the dataset qry_Nachrichten, so some
 * tests also check which rows it holds and its state. Whether a tick recounts depends on the
 * ShowNewMessages setting, which only the last test switches on.
 */
#include "message_test_support.h"

#include "tests/support/fake_settings.h"
#include "tests/support/qt_test_main.h"
#include "ui/glow_button.h"

#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

using msgtest::Office;
using msgtest::whileModal;

namespace {

// One tick of the refresh timer, as it fires on its own.
void tick(Office& office) {
    // The spy is connected before the start so that it can't miss the timeout. Single shot with a
    // delay of 0 gives one timeout from the event loop, which the retrying comparison keeps
    // running; the timer is stopped afterwards.
    QSignalSpy fired(office.updateTimer, &QTimer::timeout);
    office.updateTimer->setSingleShot(true);
    office.updateTimer->start(0);
    QTRY_COMPARE(fired.count(), 1);
}

} // namespace

class UnreadIndicatorTest : public QObject {
    Q_OBJECT

private slots:
    void countsTheUnreadMessagesOfTheSignedInUser_data() {
        QTest::addColumn<int>("employee");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("visible");
        // Only the two unread messages of employee 1 count. With a count of 0 the badge keeps its
        // text but is hidden.
        QTest::newRow("administrator: two unread, one read") << 1 << "2" << true;
        QTest::newRow("no messages at all") << 2 << "0" << false;
    }
    void countsTheUnreadMessagesOfTheSignedInUser() {
        QFETCH(int, employee);
        QFETCH(QString, text);
        QFETCH(bool, visible);
        Office office(employee);
        REQUIRE_OFFICE(office);
        // Before the first refresh the badge is hidden and shows 0, so the values checked below
        // come from the refresh.
        QVERIFY(office.badge->isHidden());
        QCOMPARE(office.badge->text(), QStringLiteral("0"));

        office.center->refreshMessageCount();
        QCOMPARE(office.badge->text(), text);
        // isVisible would be false as long as the window itself is not shown. isVisibleTo asks
        // only whether the badge would appear together with the header bar.
        QCOMPARE(office.badge->isVisibleTo(office.headerBar), visible);
        // Left open on the unread messages, on the newest.
        auto& messages = *office.dm->qry_Nachrichten;
        QVERIFY(messages.active());
        // The badge and the dataset must agree: the number shown is the number of rows loaded.
        QCOMPARE(messages.recordCount(), text.toInt());
        if (employee == 1)
            QCOMPARE(messages.fieldByName(QStringLiteral("ID")).asInteger(), 2);
    }

    void followsMarkingOnlyWhenTheListCloses() {
        Office office;
        REQUIRE_OFFICE(office);
        // A third unread message leaves one over after two are marked, so the first closing ends
        // at 1 and the second at 0.
        office.addMessage(1, 4, QStringLiteral("dritte"), QDateTime(QDate(2027, 1, 3), {8, 0}));
        office.center->refreshMessageCount();
        QCOMPARE(office.badge->text(), QStringLiteral("3"));

        auto* mark =
            office.messageListDialog->findChild<ui::GlowButton*>(QStringLiteral("AdvGlowButton2"));
        QVERIFY(mark);
        QVERIFY(whileModal(
            *office.messageListDialog, [&] { office.center->showMessages(); },
            [&] {
                // Each click marks one message as read, which takes it out of the loaded rows: 3
                // becomes 1 after two clicks, while the badge behind the list still says 3.
                mark->click();
                mark->click();
                QCOMPARE(office.dm->qry_Nachrichten->recordCount(), 1);
                QCOMPARE(office.badge->text(), QStringLiteral("3"));
            }));
        QCOMPARE(office.badge->text(), QStringLiteral("1"));
        QVERIFY(office.badge->isVisibleTo(office.headerBar));

        QVERIFY(whileModal(
            *office.messageListDialog, [&] { office.center->showMessages(); },
            [&] { mark->click(); }));
        // The last unread message is gone, so the badge drops to 0 and disappears again.
        QCOMPARE(office.badge->text(), QStringLiteral("0"));
        QVERIFY(office.badge->isHidden());
    }

    void theRefreshTimerNeverRecounts() {
        Office office;
        REQUIRE_OFFICE(office);
        office.center->refreshMessageCount();
        // The new row is what makes the test tell: a tick that recounted would turn the badge from
        // 2 to 3.
        office.addMessage(1, 3, QStringLiteral("neu"), QDateTime(QDate(2027, 1, 4), {9, 0}));
        QSignalSpy ticks(office.updateTimer, &QTimer::timeout);
        // Here the timer repeats, unlike in tick, so that several timeouts are covered.
        office.updateTimer->start(1);
        QTRY_VERIFY(ticks.count() >= 3);
        office.updateTimer->stop();
        QCOMPARE(office.badge->text(), QStringLiteral("2"));
        // F5, the refresh button and "Fenster öffnen" recount.
        office.center->refreshMessageCount();
        QCOMPARE(office.badge->text(), QStringLiteral("3"));
    }

    void withShowNewMessagesEachTickRecountsAndAnnouncesTheNewOnes() {
        Office office;
        REQUIRE_OFFICE(office);
        platform::FakeSettingsStore settings;
        // The setting is in place before the first count, so that count already runs with
        // announcements switched on.
        settings.userIntegers[platform::UserValue::ShowNewMessages] = 1;
        office.context.settings = &settings;
        office.center->refreshMessageCount(); // the start-up's count: nothing announced
        QCOMPARE(office.badge->text(), QStringLiteral("2"));
        // The spy starts after the first count, so its entries come only from the ticks and the
        // dialog below.
        QSignalSpy announced(office.center.get(), &tavorin::MessageCenter::newMessageAnnounced);

        office.addMessage(1, 3, QStringLiteral("zuerst"), QDateTime(QDate(2027, 1, 4), {9, 10}));
        office.addMessage(1, 5, QStringLiteral("dann"), QDateTime(QDate(2027, 1, 4), {9, 20}));
        // This one is for employee 2. The badge therefore goes from 2 to 4, not 5, and there are
        // two announcements.
        office.addMessage(2, 3, QStringLiteral("nicht für ihn"),
                          QDateTime(QDate(2027, 1, 4), {9, 25}));
        tick(office);
        QCOMPARE(office.badge->text(), QStringLiteral("4"));
        QCOMPARE(announced.size(), 2);
        // Announcements come oldest first, 09:10 before 09:20, each with a fixed title and the
        // name of the sender.
        QCOMPARE(announced[0],
                 (QVariantList{QStringLiteral("Neue Nachricht"), QStringLiteral("Weiß, Käthe")}));
        QCOMPARE(announced[1],
                 (QVariantList{QStringLiteral("Neue Nachricht"), QStringLiteral("O'Brien, Seán")}));

        // Each message once; the next tick finds nothing new.
        tick(office);
        QCOMPARE(announced.size(), 2);

        // A tick while a message is being written leaves its pending row alone.
        office.state.SelectedEmployeeId = 3;
        QVERIFY(whileModal(
            *office.newMessageDialog, [&] { office.center->writeMessage(); },
            [&] {
                office.addMessage(1, 1, QStringLiteral("an mich"),
                                  QDateTime(QDate(2027, 1, 4), {9, 30}));
                // The pending message sits in the dataset that a recount loads. Reloading it now
                // would lose the row being written, so the state must still be Insert after the
                // tick.
                tick(office);
                QCOMPARE(office.dm->qry_Nachrichten->state(), tavorin::db::DatasetState::Insert);
                office.newMessageDialog->findChild<QPlainTextEdit*>(QStringLiteral("DBMemo1"))
                    ->setPlainText(QStringLiteral("Antwort"));
                office.newMessageDialog
                    ->findChild<ui::GlowButton*>(QStringLiteral("AdvGlowButton1"))
                    ->click();
            }));
        QCOMPARE(office.newMessageDialog->result(), int(QDialog::Accepted));
        // The message that arrived during writing is announced once and counted, 4 plus 1. The
        // reply goes to employee 3 and does not count here.
        QCOMPARE(announced.size(), 3);
        QCOMPARE(announced[2][1].toString(), QStringLiteral("Admin"));
        QCOMPARE(office.badge->text(), QStringLiteral("5"));
        // The reply was stored after the message added during writing, so it is the last row.
        QCOMPARE(office.stored().back().text, QVariant(QStringLiteral("Antwort")));

        // Switched off again: the ticks leave the indicator and announce nothing.
        settings.userIntegers[platform::UserValue::ShowNewMessages] = 0;
        office.addMessage(1, 3, QStringLiteral("später"), QDateTime(QDate(2027, 1, 4), {9, 40}));
        tick(office);
        QCOMPARE(office.badge->text(), QStringLiteral("5"));
        QCOMPARE(announced.size(), 3);
    }
};

TAVORIN_QTEST_MAIN(UnreadIndicatorTest)
#include "unread_indicator_test.moc"
