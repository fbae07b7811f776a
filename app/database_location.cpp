#include "app/database_location.h"

#include "core/runtime_state.h"
#include "db/store/store.h"
#include "platform/settings_store.h"
#include "ui/task_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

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

struct LocationSeam {
    bool enabled = false;
    std::deque<QString> answers; // a null text cancels, an empty one chooses the file
};

LocationSeam& locationSeam() {
    static LocationSeam instance;
    return instance;
}

bool isServerLocation(const QString& location) {
    return tavorin::store::isServerLocation(location.toStdString());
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

std::optional<QString> DatabaseLocationDialog::choose(QWidget* parent, const QString& current) {
    LocationSeam& test = locationSeam();
    if (test.enabled) {
        if (test.answers.empty())
            return QString();
        const QString answer = test.answers.front();
        test.answers.pop_front();
        if (answer.isNull())
            return std::nullopt;
        return answer;
    }
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("LocationDialog"));
    dialog.setWindowTitle(QStringLiteral("Datenbankpfad"));
    dialog.setFont(QFont(QStringLiteral("Tahoma"), 8));
    auto* fileChoice =
        new QRadioButton(QStringLiteral("&Datenbankdatei (Tavdata.mdb) in einem Ordner"), &dialog);
    auto* serverChoice = new QRadioButton(QStringLiteral("&PostgreSQL-Server"), &dialog);
    auto* uriEdit = new QLineEdit(&dialog);
    uriEdit->setObjectName(QStringLiteral("edt_Adresse"));
    uriEdit->setPlaceholderText(QStringLiteral("postgresql://server/tavorin?user=tavorin"));
    auto* hint = new QLabel(QStringLiteral("Das Passwort gehört nicht in die Adresse, sondern in "
                                           "die Datei pgpass jedes Benutzers."),
                            &dialog);
    hint->setWordWrap(true);
    const bool onServer = isServerLocation(current);
    (onServer ? serverChoice : fileChoice)->setChecked(true);
    if (onServer)
        uriEdit->setText(current);
    uriEdit->setEnabled(onServer);
    QObject::connect(serverChoice, &QRadioButton::toggled, uriEdit, &QLineEdit::setEnabled);
    QObject::connect(uriEdit, &QLineEdit::textEdited, serverChoice,
                     [serverChoice] { serverChoice->setChecked(true); });

    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* next = buttons->addButton(QStringLiteral("&Weiter"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("A&bbrechen"), QDialogButtonBox::RejectRole);
    next->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        if (serverChoice->isChecked()) {
            const QString problem = serverLocationProblem(uriEdit->text().trimmed());
            if (!problem.isEmpty()) {
                ui::TaskDialog::show(&dialog, kTitleDatabaseError, problem,
                                     ui::TaskDialog::Icon::Error);
                uriEdit->setFocus();
                return;
            }
        }
        dialog.accept();
    });
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(fileChoice);
    layout->addWidget(serverChoice);
    layout->addWidget(uriEdit);
    layout->addWidget(hint);
    layout->addWidget(buttons);
    dialog.resize(440, dialog.sizeHint().height());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return serverChoice->isChecked() ? uriEdit->text().trimmed() : QString();
}

void DatabaseLocationDialog::setTestMode(bool enabled) {
    locationSeam().enabled = enabled;
}

void DatabaseLocationDialog::queueAnswerForTesting(std::optional<QString> uri) {
    locationSeam().answers.push_back(uri ? *uri : QString());
}

void DatabaseLocationDialog::resetForTesting() {
    locationSeam().answers.clear();
}

QString serverLocationProblem(const QString& uri) {
    const QString form =
        QStringLiteral("\r\nErwartet wird postgresql://Server[:Port]/Datenbank, etwa "
                       "postgresql://server/tavorin?user=tavorin.");
    if (!isServerLocation(uri))
        return QStringLiteral("Die Adresse beginnt nicht mit postgresql://.") + form;
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("Die Adresse nennt keinen Server.") + form;
    if (url.path().size() < 2)
        return QStringLiteral("Die Adresse nennt keine Datenbank.") + form;
    if (!url.password().isEmpty() || QUrlQuery(url).hasQueryItem(QStringLiteral("password")))
        return QStringLiteral("Die Adresse enthält ein Passwort. Es würde für jeden lesbar im "
                              "Datenbankpfad stehen; bitte tragen Sie es stattdessen in die Datei "
                              "pgpass des Benutzers ein.");
    return {};
}

bool databaseFileExists(const QString& dbPath) {
    if (isServerLocation(dbPath))
        return true;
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
    const std::optional<QString> location = DatabaseLocationDialog::choose(parent, state.DBPath);
    if (!location)
        return;
    if (!location->isEmpty()) {
        if (const QString problem = serverLocationProblem(*location); !problem.isEmpty()) {
            ui::TaskDialog::show(parent, kTitleDatabaseError, problem, ui::TaskDialog::Icon::Error);
            return;
        }
        state.DBPath = *location;
    } else {
        const QString start = isServerLocation(state.DBPath) ? state.ProgramFolder : state.DBPath;
        const std::optional<QString> file = DatabaseFileDialog::choose(parent, start);
        if (!file)
            return;
        state.DBPath = databaseFolderOf(*file);
    }
    storeDatabaseFolder(settings, state.DBPath, parent);
    ui::TaskDialog::show(parent, QStringLiteral("Info:"), kTextRestart,
                         ui::TaskDialog::Icon::Information);
}

} // namespace tavorin
