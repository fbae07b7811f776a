/*
 * Exercises the message dialog in two ways: through a test mode, where calls take queued answers
 * and leave a record of what would have been shown, and through real modal dialogs closed by a
 * simulated click or key press. The mode, the answer queue and the record are static state shared
 * by the whole process, so they are reset around each test function. Tests of the first kind queue
 * answers, make the calls, then inspect the record. The real-dialog test switches the mode off and
 * schedules its answer before the blocking call.
 */
#include "tests/support/qt_test_main.h"
#include "ui/task_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using ui::TaskDialog;

namespace {

// Answers the dialog that is about to run modally, from inside its own event loop.
void answerWhenShown(const char* buttonName) {
    // A zero timer fires only once an event loop runs, which here is the dialog's own, so the
    // modal widget exists by then. The lambda keeps the bare pointer, so the characters must stay
    // alive until it has fired.
    QTimer::singleShot(0, [buttonName] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        if (buttonName) {
            auto* button = dialog->findChild<QPushButton*>(QString::fromLatin1(buttonName));
            QVERIFY(button);
            button->click();
        } else {
            // The key goes to the dialog itself, not to a button, so this covers closing without
            // choosing one.
            QTest::keyClick(dialog, Qt::Key_Escape);
        }
    });
}

} // namespace

class TaskDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each data row, so no queued answer or record
    // carries over.
    void init() {
        TaskDialog::setTestMode(true);
        TaskDialog::resetForTesting();
    }
    void cleanup() {
        TaskDialog::setTestMode(false);
        TaskDialog::resetForTesting();
    }

    void queuedAnswersAreGivenInTurn() {
        TaskDialog::queueAnswerForTesting(TaskDialog::Answer::Yes);
        TaskDialog::queueAnswerForTesting(TaskDialog::Answer::No);
        const QString question =
            QStringLiteral("Soll die ausgewählte Nachricht wirklich gelöscht werden?");
        QVERIFY(TaskDialog::ask(nullptr, QStringLiteral("Löschen?"), question));
        QVERIFY(!TaskDialog::ask(nullptr, QStringLiteral("Löschen?"), question));
        // Nothing queued: the answer that changes nothing.
        QVERIFY(!TaskDialog::ask(nullptr, QStringLiteral("Löschen?"), question));
        // No buttons are passed; the record checked below shows that this means a lone OK, which
        // is also the answer when the queue is empty.
        QCOMPARE(TaskDialog::show(nullptr, QStringLiteral("Fehler!"), QStringLiteral("x"),
                                  TaskDialog::Icon::Error),
                 TaskDialog::Answer::Ok);

        // Three questions and one error make four entries, in call order. Index 2 is the question
        // asked with an empty queue, so its recorded answer is the fallback No.
        const QList<TaskDialog::Shown>& shown = TaskDialog::shownForTesting();
        QCOMPARE(shown.size(), 4);
        QCOMPARE(shown[0].title, QStringLiteral("Löschen?"));
        QCOMPARE(shown[0].text, question);
        QCOMPARE(shown[0].icon, TaskDialog::Icon::Question);
        QCOMPARE(shown[0].buttons, TaskDialog::Buttons::YesNo);
        QCOMPARE(shown[2].answer, TaskDialog::Answer::No);
        const std::optional<TaskDialog::Shown> last = TaskDialog::lastShown();
        QVERIFY(last);
        QCOMPARE(last->title, QStringLiteral("Fehler!"));
        QCOMPARE(last->icon, TaskDialog::Icon::Error);
        QCOMPARE(last->buttons, TaskDialog::Buttons::Ok);
    }

    void errorReportGoesThroughTheSameSeam() {
        ui::showErrorReport(nullptr,
                            QStringLiteral("Operation bei leerer Datenmenge nicht ausführbar"));
        const std::optional<TaskDialog::Shown> last = TaskDialog::lastShown();
        QVERIFY(last);
        QCOMPARE(last->kind, TaskDialog::Kind::ErrorReport);
        QCOMPARE(last->text, QStringLiteral("Operation bei leerer Datenmenge nicht ausführbar"));
        QCOMPARE(last->icon, TaskDialog::Icon::Error);
    }

    void dialogShowsTitleAndTextAsPlainText() {
        const std::unique_ptr<QDialog> dialog = TaskDialog::createDialog(
            nullptr, TaskDialog::Kind::Task, QStringLiteral("Datenbankfehler:"),
            QStringLiteral("Datenbankpfad stimmt nicht!\r\n<b>Bitte</b> & wählen."),
            TaskDialog::Icon::Error, TaskDialog::Buttons::YesNo);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Datenbankfehler:"));
        auto* text = dialog->findChild<QLabel*>(QStringLiteral("text"));
        QVERIFY(text);
        QCOMPARE(text->textFormat(), Qt::PlainText);
        // The line break went in as "\r\n" and is expected as "\n", while the tags and the
        // ampersand must come through literally.
        QCOMPARE(text->text(),
                 QStringLiteral("Datenbankpfad stimmt nicht!\n<b>Bitte</b> & wählen."));
        QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("icon")));
        // The ampersand in a button's text marks its keyboard shortcut, unlike the one in the
        // plain-text label above.
        QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("yes"))->text(),
                 QStringLiteral("&Ja"));
        QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("no"))->text(),
                 QStringLiteral("&Nein"));
    }

    void realDialogReturnsTheButtonPressed_data() {
        QTest::addColumn<QString>("button"); // empty: the Escape key
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("answer");
        QTest::newRow("Ja") << "yes" << int(TaskDialog::Buttons::YesNo)
                            << int(TaskDialog::Answer::Yes);
        QTest::newRow("Nein") << "no" << int(TaskDialog::Buttons::YesNo)
                              << int(TaskDialog::Answer::No);
        QTest::newRow("Escape on a question")
            << QString() << int(TaskDialog::Buttons::YesNo) << int(TaskDialog::Answer::No);
        QTest::newRow("OK") << "ok" << int(TaskDialog::Buttons::Ok) << int(TaskDialog::Answer::Ok);
    }

    void realDialogReturnsTheButtonPressed() {
        QFETCH(QString, button);
        QFETCH(int, buttons);
        QFETCH(int, answer);
        // init() has just switched test mode on; left so, no modal dialog would appear for the
        // timer to answer.
        TaskDialog::setTestMode(false);
        // Named local, because the timer reads its characters while show() is still running.
        const QByteArray name = button.toLatin1();
        // Must come before show(), which returns only after the dialog closes. The Escape row has
        // an empty name, which becomes a null pointer and selects the key press.
        answerWhenShown(button.isEmpty() ? nullptr : name.constData());
        const TaskDialog::Answer given =
            TaskDialog::show(nullptr, QStringLiteral("Löschen?"), QStringLiteral("Wirklich?"),
                             TaskDialog::Icon::Question, static_cast<TaskDialog::Buttons>(buttons));
        QCOMPARE(int(given), answer);
        QVERIFY(TaskDialog::shownForTesting().isEmpty()); // real dialogs are not recorded
    }
};

TAVORIN_QTEST_MAIN(TaskDialogTest)

#include "task_dialog_test.moc"
