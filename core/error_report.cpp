#include "core/error_report.h"

#include "db/database_error.h"
#include "ui/task_dialog.h"

#include <QApplication>
#include <QElapsedTimer>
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
