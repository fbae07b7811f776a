#include "app/error_report.h"

#include "app/qt_translations.h"
#include "db/database_error.h"
#include "ui/panel_styler.h"
#include "ui/task_dialog.h"

#include <QFont>
#include <QWidget>

namespace tavorin {

QString errorReportText(const std::exception& error) {
    if (const auto* database = dynamic_cast<const db::DatabaseError*>(&error))
        return database->text();
    return QString::fromUtf8(error.what());
}

void reportCurrentException() {
    QString text;
    try {
        throw;
    } catch (const std::exception& error) {
        text = errorReportText(error);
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
        reportCurrentException();
        return true;
    }
}

} // namespace tavorin
