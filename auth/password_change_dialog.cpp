#include "auth/password_change_dialog.h"

#include "auth/password_actions.h"
#include "auth/password_digest.h"
#include "auth/password_texts.h"
#include "core/app_context.h"
#include "core/error_report.h"
#include "core/runtime_state.h"
#include "db/data_module.h"
#include "db/database_error.h"
#include "ui/fit_label.h"
#include "ui/glow_button.h"
#include "ui/panel_styler.h"
#include "ui/task_dialog.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

namespace tavorin {
namespace {

QLineEdit* addPasswordEdit(QWidget* parent, const char* name, int top) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setEchoMode(QLineEdit::Password);
    // Every character shows as "*", whatever the widget style would draw.
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    edit->setGeometry(104, top, 169, 21);
    return edit;
}

using ui::fitLabel;

QLabel* addLabel(QWidget* parent, const QString& text, int top) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->adjustSize();
    label->move(4, top);
    return label;
}

} // namespace

PasswordChangeCheck checkPasswordChange(const QString& oldPassword, const QString& newPassword,
                                        const QString& repetition, const QString& storedDigest) {
    return checkPasswordChange(oldPassword, newPassword, repetition, [&](const QString& old) {
        return PasswordDigest(old) == storedDigest;
    });
}

PasswordChangeCheck
checkPasswordChange(const QString& oldPassword, const QString& newPassword,
                    const QString& repetition,
                    const std::function<bool(const QString&)>& oldPasswordMatches) {
    // An empty old password is refused before a digest is made: a digest text is never empty,
    // and a missing row reads as an empty stored value.
    if (oldPassword.isEmpty() || !oldPasswordMatches(oldPassword))
        return PasswordChangeCheck::WrongOldPassword;
    if (newPassword.isEmpty())
        return PasswordChangeCheck::NoNewPassword;
    if (repetition != newPassword)
        return PasswordChangeCheck::RepetitionDiffers;
    return PasswordChangeCheck::Accepted;
}

QString passwordChangeMessage(PasswordChangeCheck check) {
    switch (check) {
    case PasswordChangeCheck::WrongOldPassword:
        return QStringLiteral("Das aktuelle Passwort ist falsch!");
    case PasswordChangeCheck::NoNewPassword:
        return QStringLiteral("Es wurde kein neues Passwort eingegeben!");
    case PasswordChangeCheck::RepetitionDiffers:
        return QStringLiteral("Die Wiederholung stimmt nicht mit dem neuen Passwort überein!");
    case PasswordChangeCheck::Accepted:
        break;
    }
    return {};
}

PasswordChangeDialog::PasswordChangeDialog(const AppContext& context, QWidget* parent)
    : ui::FormDialog(parent), context_(context) {
    setObjectName(QStringLiteral("Form12"));
    setWindowTitle(QStringLiteral("Passwort ändern"));
    // No close box: "A&bbrechen" is the only other way out.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowStaysOnTopHint);
    setFixedSize(282, 146);
    keepOpenOnEscape();
    // The designed look: Tahoma 8 point, or a sans-serif of its width.
    setFont(ui::PanelStyler::defaultFont());

    QLabel* const labels[] = {addLabel(this, QStringLiteral("altes Passwort:"), 11),
                              addLabel(this, QStringLiteral("neues Passwort:"), 43),
                              addLabel(this, QStringLiteral("Wiederholung:"), 74)};
    // The three labels keep one font: that which the widest needs to end before the edits.
    fitLabel(labels[1], 104 - 4 - 2);
    for (QLabel* label : labels) {
        label->setFont(labels[1]->font());
        label->adjustSize();
    }
    oldPasswordEdit = addPasswordEdit(this, "edt_password", 8);
    newPasswordEdit = addPasswordEdit(this, "edt_newpassword", 40);
    repeatPasswordEdit = addPasswordEdit(this, "edt_repPassword", 71);

    saveButton = new ui::GlowButton(QStringLiteral("&Speichern"), this);
    saveButton->setObjectName(QStringLiteral("btn_ok"));
    saveButton->setGeometry(8, 106, 100, 29);
    cancelButton = new ui::GlowButton(QStringLiteral("A&bbrechen"), this);
    cancelButton->setObjectName(QStringLiteral("btn_cancel"));
    cancelButton->setGeometry(173, 106, 100, 29);

    setTabOrder(oldPasswordEdit, newPasswordEdit);
    setTabOrder(newPasswordEdit, repeatPasswordEdit);
    setTabOrder(repeatPasswordEdit, saveButton);
    setTabOrder(saveButton, cancelButton);
    setFirstControl(oldPasswordEdit);

    // "&Speichern" is the default button: Enter in any field presses it.
    for (QLineEdit* edit : {oldPasswordEdit, newPasswordEdit, repeatPasswordEdit})
        connect(edit, &QLineEdit::returnPressed, this,
                guarded(this, &PasswordChangeDialog::saveClicked));
    connect(saveButton, &ui::GlowButton::clicked, this,
            guarded(this, &PasswordChangeDialog::saveClicked));
    connect(cancelButton, &ui::GlowButton::clicked, this,
            guarded(this, &PasswordChangeDialog::cancelClicked));

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void PasswordChangeDialog::saveClicked() {
    // The dialog stays open after a database error, with the fields as they were.
    try {
        change();
    } catch (const db::DatabaseError& error) {
        ui::showErrorReport(this, error.text());
    }
}

void PasswordChangeDialog::change() {
    // Reloaded at every press: the board refresh may have reused the dataset meanwhile.
    db::QueryDataset& query = *context_.dataModule->qry_MAAbfrage;
    query.close();
    query.setSql(QStringLiteral("Select * From Mitarbeiter where ID=") +
                 QString::number(context_.state->CurrentEmployeeId));
    query.open();
    query.first();
    const QString passwordField = QStringLiteral("Passwort");
    const QString stored =
        query.recordCount() > 0 ? query.fieldByName(passwordField).asString() : QString();

    const std::int32_t employeeId = context_.state->CurrentEmployeeId;
    store::Store& database = query.connection().store();
    // A deleted row is nobody's: no stored value, and no row of the password store either.
    const bool rowExists = query.recordCount() > 0;
    const PasswordChangeCheck check = checkPasswordChange(
        oldPasswordEdit->text(), newPasswordEdit->text(), repeatPasswordEdit->text(),
        [&](const QString& old) {
            return rowExists && passwords::valueOrThrow(passwords::matches(database, employeeId,
                                                                           old.toStdU16String(),
                                                                           stored.toStdU16String()),
                                                        passwords::texts::checkFailed());
        });
    if (check != PasswordChangeCheck::Accepted) {
        ui::TaskDialog::show(this, QStringLiteral("Fehler!"), passwordChangeMessage(check),
                             ui::TaskDialog::Icon::Error);
        return;
    }
    passwords::throwIfFailed(passwords::setPassword(database, employeeId,
                                                    newPasswordEdit->text().toStdU16String(),
                                                    passwords::fileNow()),
                             passwords::texts::storeFailed());
    // Left open on his row as the file now holds it.
    query.close();
    query.open();
    query.first();
    accept();
}

void PasswordChangeDialog::cancelClicked() {
    reject();
}

} // namespace tavorin
