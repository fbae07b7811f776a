#pragma once

#include "core/error_report.h"

#include <QApplication>

class QWidget;

namespace tavorin {

// The program's application object: the title "Tavorin", and the last net for an exception that
// leaves an event handler. Every handler connected to a signal catches at its own edge
// (guarded(), core/error_report.h); what still reaches notify() (a virtual event handler such as
// a key press) gets the same default error report.
class TavorinApplication : public QApplication {
    Q_OBJECT
public:
    TavorinApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // How many exceptions reached the last net since the start (for tests: a handler connected
    // to a signal must not contribute).
    static int exceptionsCaughtByNotify();

private:
    static int caughtByNotify_;
};

} // namespace tavorin
