/*
 * Checks that a message stored by a separate process reaches this program's indicator and list
 * only after a recount. The test opens an Office on a file or on a PostgreSQL server, starts the
 * sender program against the same folder and waits for it to end. It then compares the indicator
 * before and after refreshMessageCount and looks for the sender's name in the list.
 */
#include "message_test_support.h"
#include "tests/support/qt_test_main.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTableView>
#include <QTest>

using msgtest::Office;
using msgtest::whileModal;

class TwoProgramsTest : public QObject {
    Q_OBJECT

private slots:
    // The other program is a process of its own, on the same file or the same database.
    void aMessageSentInOneProgramIsCountedInTheOtherAfterTheRecount_data() {
        QTest::addColumn<bool>("onServer");
        QTest::newRow("file") << false;
        QTest::newRow("postgresql") << true;
    }
    void aMessageSentInOneProgramIsCountedInTheOtherAfterTheRecount() {
        QFETCH(bool, onServer);
        if (onServer) {
#ifdef TAVORIN_TEST_PG
            QREQUIRE_PG_SERVER();
#else
            QSKIP("this build has no PostgreSQL client library");
#endif
        }
        Office office(1, onServer ? msgtest::OfficeStore::Server : msgtest::OfficeStore::File);
        // On the server an office that can't be set up is reported as a failure with its own
        // message, ahead of the general check below.
        if (onServer)
            QVERIFY2(office.ready(), "the reference office could not be made on the server");
        REQUIRE_OFFICE(office);
        office.center->refreshMessageCount();
        QCOMPARE(office.badge->text(), QStringLiteral("2"));

        QProcess sender;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the child process run without a display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        sender.setProcessEnvironment(environment);
        // Employee 4 writes to employee 1, the user signed in here, so the message counts for this
        // indicator.
        sender.start(QStringLiteral(TAVORIN_MESSAGE_SENDER),
                     {office.folder, QStringLiteral("4"), QStringLiteral("1"),
                      QStringLiteral("Grüße von der anderen Seite")});
        // False covers a sender that could not be started as well as one that ran longer than a
        // minute.
        QVERIFY(sender.waitForFinished(60000));
        // The exit code means something only after a normal exit, so the status is checked first.
        QCOMPARE(sender.exitStatus(), QProcess::NormalExit);
        QVERIFY2(sender.exitCode() == 0, sender.readAllStandardError().constData());

        // Nothing here reads the file by itself.
        QCOMPARE(office.badge->text(), QStringLiteral("2"));
        // The dataset still holds the rows of its last load, even though the store now has one
        // more unread message.
        QCOMPARE(office.dm->qry_Nachrichten->recordCount(), 2);
        // F5.
        office.center->refreshMessageCount();
        QCOMPARE(office.badge->text(), QStringLiteral("3"));

        auto* grid = office.messageListDialog->findChild<QTableView*>(QStringLiteral("dbgrid1"));
        QVERIFY(whileModal(
            *office.messageListDialog, [&] { office.center->showMessages(); },
            [&] {
                // The names are collected first and searched afterwards, so the check doesn't
                // depend on the row.
                QStringList senders;
                for (int row = 0; row < grid->model()->rowCount(); ++row)
                    senders << grid->model()->index(row, 2).data().toString();
                // Where it sorts depends on the other workstation's clock.
                QCOMPARE(senders.size(), 3);
                QVERIFY(senders.contains(QStringLiteral("Öztürk, Ayşe")));
            }));
    }
};

TAVORIN_QTEST_MAIN(TwoProgramsTest)
#include "two_programs_test.moc"
