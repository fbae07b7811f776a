#pragma once

#include <QApplication>
#include <QString>

#include <exception>
#include <utility>

class QWidget;

namespace tavorin {

// The text the default error report shows: a DatabaseError's German text, else the exception's
// own message.
QString errorReportText(const std::exception& error);

// Where the failed work came from: something the user did, or a timer's tick (the board's
// refresh), whose repeated report that a Jet program holds the file is shown only once.
enum class ReportOrigin { Action, Timer };

// Shows the default error report for the exception in flight; call it from a catch block.
// The report's window is the active modal dialog or window, so it stays in front of it.
void reportCurrentException(ReportOrigin origin = ReportOrigin::Action);

// Runs body; an exception leaving it goes to the default error report and ends body at that
// step. For code that runs outside an event (the first showing of the main window); everything
// inside an event is covered by TavorinApplication.
template <typename Body> bool runReportingErrors(Body&& body) {
    try {
        std::forward<Body>(body)();
        return true;
    } catch (const std::exception&) {
        reportCurrentException();
        return false;
    }
}

// The program's application object: the title "Tavorin", and the default error report for every
// exception that leaves an event handler (database, conversion, registry). The handler's
// operation ends where it threw; the program goes on.
class TavorinApplication : public QApplication {
    Q_OBJECT
public:
    TavorinApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace tavorin
