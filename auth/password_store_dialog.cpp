/*
 * Lets an administrator choose whether older program versions may still sign in. showForOffice
 * runs prepare, which reads the file, offers to add a missing table and fills the controls, and
 * then shows the dialog modally. prepare also keeps the setting and a count as read from the file;
 * saveClicked compares and warns with them, so prepare has to run first. Database errors arrive as
 * exceptions and end in an error report.
 */
#include "auth/password_store_dialog.h"

#include "auth/password_actions.h"
#include "auth/password_texts.h"
#include "core/error_report.h"
#include "db/data_module.h"
#include "db/database_error.h"
#include "ui/glow_button.h"
#include "ui/panel_styler.h"
#include "ui/task_dialog.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace tavorin {

PasswordStoreDialog::PasswordStoreDialog(db::DataModule& dm, QWidget* parent)
    : ui::FormDialog(parent),
      olderVersionsBox(new QCheckBox(passwords::texts::olderVersionsBox(), this)),
      summaryLabel(new QLabel(this)),
      saveButton(new ui::GlowButton(QStringLiteral("&Speichern"), this)),
      cancelButton(new ui::GlowButton(QStringLiteral("A&bbrechen"), this)), dm_(dm) {
    setObjectName(QStringLiteral("PasswordStoreDialog"));
    setWindowTitle(passwords::texts::caption());
    // CustomizeWindowHint drops the default title bar hints, so just the ones named here apply.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setFont(ui::PanelStyler::defaultFont());
    setFixedSize(360, 150);

    olderVersionsBox->setObjectName(QStringLiteral("chkbOlderVersions"));
    olderVersionsBox->setGeometry(12, 12, 336, 20);
    summaryLabel->setObjectName(QStringLiteral("lblSummary"));
    summaryLabel->setGeometry(12, 40, 336, 62);
    summaryLabel->setWordWrap(true);
    summaryLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    saveButton->setObjectName(QStringLiteral("btn_ok"));
    saveButton->setGeometry(12, 112, 100, 29);
    cancelButton->setObjectName(QStringLiteral("btn_cancel"));
    cancelButton->setGeometry(248, 112, 100, 29);
    connect(saveButton, &ui::GlowButton::clicked, this,
            guarded(this, &PasswordStoreDialog::saveClicked));
    // Cancelling writes nothing, but a table that prepare has already created stays in the file.
    connect(cancelButton, &ui::GlowButton::clicked, this, &QDialog::reject);
    setTabOrder(olderVersionsBox, saveButton);
    setTabOrder(saveButton, cancelButton);
    setFirstControl(olderVersionsBox);
}

// Returns false when the question is declined; a failed read or creation leaves by exception
// instead, which showForOffice catches.
bool PasswordStoreDialog::prepare() {
    store::Store& database = dm_.con1->store();
    passwords::Overview overview =
        passwords::valueOrThrow(passwords::overview(database), passwords::texts::readFailed());
    if (!overview.state.tableExists) {
        if (!ui::TaskDialog::ask(this, passwords::texts::createTableTitle(),
                                 passwords::texts::createTableQuestion()))
            return false;
        passwords::throwIfFailed(passwords::createTable(database, passwords::fileNow()),
                                 passwords::texts::createTableFailed());
        // Read again, so that the box and the counts describe the file as it is with the table.
        overview =
            passwords::valueOrThrow(passwords::overview(database), passwords::texts::readFailed());
    }
    olderAllowed_ = overview.state.olderVersionsAllowed;
    // These employees have both a row and an old digest, so they are the ones whose digest is
    // cleared on switching off.
    bothStores_ = static_cast<int>(overview.bothStores.size());
    olderVersionsBox->setChecked(olderAllowed_);
    summaryLabel->setText(passwords::texts::summary(static_cast<int>(overview.onlyOldDigest.size()),
                                                    bothStores_, olderAllowed_));
    return true;
}

void PasswordStoreDialog::showForOffice() {
    try {
        if (!prepare())
            return;
    } catch (const db::DatabaseError& error) {
        ui::showErrorReport(parentWidget(), error.text());
        return;
    }
    // Without a primary screen the dialog is not moved.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // The result of exec is not needed: saveClicked has done the writing before it accepts.
    exec();
}

void PasswordStoreDialog::saveClicked() {
    const bool allowed = olderVersionsBox->isChecked();
    // An unchanged box closes the dialog without touching the file.
    if (allowed == olderAllowed_) {
        accept();
        return;
    }
    // Only switching off asks first, because it clears digests. Any answer but Yes leaves the
    // dialog open with the box as the user set it.
    if (!allowed &&
        ui::TaskDialog::show(this, passwords::texts::switchOffTitle(),
                             passwords::texts::switchOffWarning(bothStores_),
                             ui::TaskDialog::Icon::Warning,
                             ui::TaskDialog::Buttons::YesNo) != ui::TaskDialog::Answer::Yes)
        return;
    try {
        passwords::valueOrThrow(
            passwords::setOlderVersionsAllowed(dm_.con1->store(), allowed, passwords::fileNow()),
            passwords::texts::settingFailed());
    } catch (const db::DatabaseError& error) {
        // The dialog stays open and olderAllowed_ keeps the file's old value, so another click on
        // save tries the change again.
        ui::showErrorReport(this, error.text());
        return;
    }
    accept();
}

} // namespace tavorin
