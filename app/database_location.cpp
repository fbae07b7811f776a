#include "app/database_location.h"

#include "core/runtime_state.h"
#include "platform/settings_store.h"
#include "ui/task_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QTreeView>

#include <deque>

namespace tavorin {
namespace {

struct DialogSeam {
    bool enabled = false;
    std::deque<QString> answers; // a null text cancels
    QList<QString> startFolders;
};

DialogSeam& seam() {
    static DialogSeam instance;
    return instance;
}

const QString kTitleDatabaseError = QStringLiteral("Datenbankfehler:");
const QString kTitlePermission = QStringLiteral("Berechtigungsfehler:");
const QString kTextWrongPath =
    QStringLiteral("Datenbankpfad stimmt nicht!\r\nBitte Datenbank auswählen.\r\n"
                   "(Datenbankpfad ist nur als Administrator änderbar!)");
const QString kTextNoPermission =
    QStringLiteral("Sie haben leider keine Berechtigungen diese Änderung durchzuführen!\r\n"
                   "Bitte wenden Sie sich an Ihren Systemadministrator");
const QString kTextAdminOnly = QStringLiteral(
    "Änderungen werden nur unter Ausführung von Windows-Administrationsrechten durchgeführt!");
const QString kTextRestart =
    QStringLiteral("Das Programm muss neu gestartet werden, damit die Änderungen wirksam werden!");

void storeDatabaseFolder(platform::SettingsStore& settings, const QString& folder,
                         QWidget* parent) {
    if (!settings.writeDatabaseFolder(folder))
        ui::TaskDialog::show(parent, kTitlePermission, kTextNoPermission,
                             ui::TaskDialog::Icon::Error);
}

} // namespace

std::optional<QString> DatabaseFileDialog::choose(QWidget* parent, const QString& startFolder) {
    DialogSeam& test = seam();
    if (test.enabled) {
        test.startFolders.append(startFolder);
        if (test.answers.empty())
            return std::nullopt;
        const QString answer = test.answers.front();
        test.answers.pop_front();
        if (answer.isNull())
            return std::nullopt;
        return answer;
    }
    QFileDialog dialog(parent, QStringLiteral("Datenbankauswahl:"), startFolder);
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("Tavorin Datenbank (Tavdata.mdb)"));
    // Qt's own widths cut the size, type and date columns of the list.
    dialog.resize(780, 460);
    if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView")))
        for (int column = 1; column < list->header()->count(); ++column)
            list->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

void DatabaseFileDialog::setTestMode(bool enabled) {
    seam().enabled = enabled;
}

void DatabaseFileDialog::queueAnswerForTesting(std::optional<QString> file) {
    seam().answers.push_back(file ? *file : QString());
}

const QList<QString>& DatabaseFileDialog::startFoldersForTesting() {
    return seam().startFolders;
}

void DatabaseFileDialog::resetForTesting() {
    seam().answers.clear();
    seam().startFolders.clear();
}

bool databaseFileExists(const QString& dbPath) {
    // Appended as it is: a folder without its trailing separator names another file.
    return QFileInfo(dbPath + QString::fromUtf16(kDatabaseFileName)).isFile();
}

QString databaseFolderOf(const QString& file) {
    QString folder = QDir::toNativeSeparators(QFileInfo(file).absolutePath());
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return folder;
}

void checkDatabaseAtStartup(RuntimeState& state, platform::SettingsStore& settings,
                            QWidget* parent) {
    if (databaseFileExists(state.DBPath))
        return;
    ui::TaskDialog::show(parent, kTitleDatabaseError, kTextWrongPath, ui::TaskDialog::Icon::Error);
    const std::optional<QString> file = DatabaseFileDialog::choose(parent, state.ProgramFolder);
    if (!file)
        return;
    state.DBPath = databaseFolderOf(*file);
    storeDatabaseFolder(settings, state.DBPath, parent);
}

void chooseDatabaseFolder(RuntimeState& state, platform::SettingsStore& settings, QWidget* parent) {
    ui::TaskDialog::show(parent, kTitleDatabaseError, kTextAdminOnly,
                         ui::TaskDialog::Icon::Information);
    const std::optional<QString> file = DatabaseFileDialog::choose(parent, state.DBPath);
    if (!file)
        return;
    state.DBPath = databaseFolderOf(*file);
    storeDatabaseFolder(settings, state.DBPath, parent);
    ui::TaskDialog::show(parent, QStringLiteral("Info:"), kTextRestart,
                         ui::TaskDialog::Icon::Information);
}

} // namespace tavorin
