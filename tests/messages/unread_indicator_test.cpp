#include "message_test_support.h"

#include "tests/support/qt_test_main.h"
#include "ui/glow_button.h"

#include <QSignalSpy>
#include <QTest>

using msgtest::Office;
using msgtest::whileModal;

class UnreadIndicatorTest : public QObject {
    Q_OBJECT

private slots:
    void countsTheUnreadMessagesOfTheSignedInUser_data() {
        QTest::addColumn<int>("employee");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("visible");
        QTest::newRow("administrator: two unread, one read") << 1 << "2" << true;
        QTest::newRow("no messages at all") << 2 << "0" << false;
    }
    void countsTheUnreadMessagesOfTheSignedInUser() {
        QFETCH(int, employee);
        QFETCH(QString, text);
        QFETCH(bool, visible);
        Office office(employee);
        REQUIRE_OFFICE(office);
        QVERIFY(office.badge->isHidden());
        QCOMPARE(office.badge->text(), QStringLiteral("0"));

        office.center->RefreshMessageCount();
        QCOMPARE(office.badge->text(), text);
        QCOMPARE(office.badge->isVisibleTo(office.pnl1), visible);
        // Left open on the unread messages, on the newest.
        auto& messages = *office.dm->qry_Nachrichten;
        QVERIFY(messages.active());
        QCOMPARE(messages.recordCount(), text.toInt());
        if (employee == 1)
            QCOMPARE(messages.fieldByName(QStringLiteral("ID")).asInteger(), 2);
    }

    void followsMarkingOnlyWhenTheListCloses() {
        Office office;
        REQUIRE_OFFICE(office);
        office.addMessage(1, 4, QStringLiteral("dritte"), QDateTime(QDate(2027, 1, 3), {8, 0}));
        office.center->RefreshMessageCount();
        QCOMPARE(office.badge->text(), QStringLiteral("3"));

        auto* mark = office.Form11->findChild<ui::GlowButton*>(QStringLiteral("AdvGlowButton2"));
        QVERIFY(mark);
        QVERIFY(whileModal(
            *office.Form11, [&] { office.center->Nachrichten1Click(); },
            [&] {
                mark->click();
                mark->click();
                QCOMPARE(office.dm->qry_Nachrichten->recordCount(), 1);
                QCOMPARE(office.badge->text(), QStringLiteral("3"));
            }));
        QCOMPARE(office.badge->text(), QStringLiteral("1"));
        QVERIFY(office.badge->isVisibleTo(office.pnl1));

        QVERIFY(whileModal(
            *office.Form11, [&] { office.center->Nachrichten1Click(); }, [&] { mark->click(); }));
        QCOMPARE(office.badge->text(), QStringLiteral("0"));
        QVERIFY(office.badge->isHidden());
    }

    void theRefreshTimerNeverRecounts() {
        Office office;
        REQUIRE_OFFICE(office);
        office.center->RefreshMessageCount();
        office.addMessage(1, 3, QStringLiteral("neu"), QDateTime(QDate(2027, 1, 4), {9, 0}));
        QSignalSpy ticks(office.Timer1, &QTimer::timeout);
        office.Timer1->start(1);
        QTRY_VERIFY(ticks.count() >= 3);
        office.Timer1->stop();
        QCOMPARE(office.badge->text(), QStringLiteral("2"));
        // F5, the refresh button and "Fenster öffnen" recount.
        office.center->RefreshMessageCount();
        QCOMPARE(office.badge->text(), QStringLiteral("3"));
    }
};

TAVORIN_QTEST_MAIN(UnreadIndicatorTest)
#include "unread_indicator_test.moc"
