#include "app/error_report.h"

#include "app/qt_translations.h"
#include "db/database_error.h"
#include "ui/panel_styler.h"
#include "ui/task_dialog.h"

#include <QElapsedTimer>
#include <QFont>
#include <QWidget>

namespace tavorin {

QString errorReportText(const std::exception& error) {
    if (const auto* database = dynamic_cast<const db::DatabaseError*>(&error))
        return database->text();
    return QString::fromUtf8(error.what());
}

namespace {

// A Jet program that holds the file open refuses every write, and a read that meets a journal it
// cannot undo, until it closes the file; the timer's work would repeat the same report every few
// seconds. From the timer it is shown once, and again only when it changed (another computer) or
// a quarter of an hour has passed. What the user did is always answered: a refused action is
// never passed over in silence.
bool repeatsJetNotice(const std::exception& error, const QString& text, ReportOrigin origin) {
    const auto* database = dynamic_cast<const db::DatabaseError*>(&error);
    if (!database || database->kind() != jet::Status::Kind::InUse)
        return false;
    static QString lastText;
    static QElapsedTimer sinceShown;
    if (origin == ReportOrigin::Timer && text == lastText && sinceShown.isValid() &&
        sinceShown.elapsed() < 15 * 60 * 1000)
        return true;
    lastText = text;
    sinceShown.start();
    return false;
}

} // namespace

void reportCurrentException(ReportOrigin origin) {
    QString text;
    try {
        throw;
    } catch (const std::exception& error) {
        text = errorReportText(error);
        if (repeatsJetNotice(error, text, origin))
            return;
    }
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent)
        parent = QApplication::activeWindow();
    ui::showErrorReport(parent, text);
}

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
    } catch (const std::exception&) {
        reportCurrentException(event->type() == QEvent::Timer ? ReportOrigin::Timer
                                                              : ReportOrigin::Action);
        return true;
    }
}

} // namespace tavorin
