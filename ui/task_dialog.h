#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QDialog;
class QWidget;

namespace ui {

// The program's messages and questions: a modal dialog with a short title ("Fehler!",
// "Löschen?", "Datenbankfehler:"), a text, an icon and OK or Yes/No. Tests switch it to answer
// by itself (setTestMode), queue the answers to give and read what was shown, so nothing blocks.
class TaskDialog {
public:
    enum class Icon { None, Error, Information, Question, Warning };
    enum class Buttons { Ok, YesNo };
    enum class Answer { Ok, Yes, No };
    enum class Kind { Task, ErrorReport };

    struct Shown {
        Kind kind = Kind::Task;
        QString title;
        QString text;
        Icon icon = Icon::None;
        Buttons buttons = Buttons::Ok;
        Answer answer = Answer::Ok;
    };

    // Shows the dialog modally and returns the answer. Escape and the close box answer No for
    // Yes/No and OK for OK.
    static Answer show(QWidget* parent, const QString& title, const QString& text, Icon icon,
                       Buttons buttons = Buttons::Ok);
    // Yes/No question with the question icon; true for Yes.
    static bool ask(QWidget* parent, const QString& title, const QString& text);

    // In test mode nothing is shown: each dialog takes the next queued answer, or, with none
    // queued, OK for OK dialogs and No for questions (the answer that changes nothing).
    static void setTestMode(bool enabled);
    static bool testMode();
    static void queueAnswerForTesting(Answer answer);
    // Everything shown in test mode since the last reset, oldest first, and the newest of it.
    static const QList<Shown>& shownForTesting();
    static std::optional<Shown> lastShown();
    // Empties the queue and the record (test mode stays as it is).
    static void resetForTesting();

    // The dialog that show() runs, built but not shown (for pictures of it and for tests).
    static std::unique_ptr<QDialog> createDialog(QWidget* parent, Kind kind, const QString& title,
                                                 const QString& text, Icon icon, Buttons buttons);

private:
    friend void showErrorReport(QWidget* parent, const QString& text);
    static Answer run(QWidget* parent, Kind kind, const QString& title, const QString& text,
                      Icon icon, Buttons buttons);
};

// The application's default error report for database and conversion errors: a message box with
// the error text under the application's name, error icon and OK. Goes through the same test
// seam as TaskDialog (recorded as Kind::ErrorReport).
void showErrorReport(QWidget* parent, const QString& text);

} // namespace ui
