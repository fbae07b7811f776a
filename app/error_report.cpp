#include "app/error_report.h"

#include "app/qt_translations.h"
#include "ui/panel_styler.h"

#include <QFont>

namespace tavorin {

int TavorinApplication::caughtByNotify_ = 0;

TavorinApplication::TavorinApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Tavorin"));
    // The main window alone ends the program: a dialog closed while the main window is hidden in
    // the tray must not.
    setQuitOnLastWindowClosed(false);
    // The windows are designed in Tahoma; where it is missing, Carlito is narrower and as high,
    // so the designed texts stay inside their designed widths and capital umlauts inside
    // 13-pixel list items (DejaVu Sans Condensed cuts the dots off "Ö" in bold).
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), ui::tahomaStandIns());
    installQtGermanTexts(*this);
}

bool TavorinApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ++caughtByNotify_;
        reportCurrentException(event->type() == QEvent::Timer ? ReportOrigin::Timer
                                                              : ReportOrigin::Action);
        return true;
    }
}

int TavorinApplication::exceptionsCaughtByNotify() {
    return caughtByNotify_;
}

} // namespace tavorin
