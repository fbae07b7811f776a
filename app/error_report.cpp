#include "app/error_report.h"

#include <QFont>

namespace tavorin {

int TavorinApplication::caughtByNotify_ = 0;

TavorinApplication::TavorinApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Tavorin"));
    // The main window alone ends the program: a dialog closed while the main window is hidden in
    // the tray must not.
    setQuitOnLastWindowClosed(false);
    // The windows are designed in Tahoma; where it is missing, its narrow relatives keep the
    // designed texts inside their designed widths (the wider DejaVu Sans would not).
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("DejaVu Sans Condensed"),
                                                          QStringLiteral("Liberation Sans Narrow"),
                                                          QStringLiteral("Nimbus Sans Narrow")});
}

bool TavorinApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ++caughtByNotify_;
        reportCurrentException();
        return true;
    }
}

int TavorinApplication::exceptionsCaughtByNotify() {
    return caughtByNotify_;
}

} // namespace tavorin
