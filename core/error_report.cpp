#include "core/error_report.h"

#include "db/database_error.h"
#include "ui/task_dialog.h"

#include <QApplication>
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
    } catch (...) {
        // Nothing in the program throws anything else; should a library do so, the user still
        // learns that the step did not happen.
        text = QStringLiteral("Unbekannter Fehler.");
    }
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent)
        parent = QApplication::activeWindow();
    ui::showErrorReport(parent, text);
}

} // namespace tavorin
