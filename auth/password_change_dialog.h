#pragma once

#include "ui/form_dialog.h"

#include <QString>

#include <functional>

class QLineEdit;

namespace ui {
class GlowButton;
}

namespace tavorin {

struct AppContext;

// The checks of a password change, in their order: the old password against the stored digest
// text, then the new password, then its repetition. Letter case counts everywhere.
enum class PasswordChangeCheck { Accepted, WrongOldPassword, NoNewPassword, RepetitionDiffers };

PasswordChangeCheck checkPasswordChange(const QString& oldPassword, const QString& newPassword,
                                        const QString& repetition, const QString& storedDigest);
// The same with the old password checked by `oldPasswordMatches` (the password store), which is
// asked only for a non-empty old password.
PasswordChangeCheck
checkPasswordChange(const QString& oldPassword, const QString& newPassword,
                    const QString& repetition,
                    const std::function<bool(const QString&)>& oldPasswordMatches);
// The message for a refused change; empty for Accepted.
QString passwordChangeMessage(PasswordChangeCheck check);

// "Passwort ändern": the signed-in employee changes his own password. The new one goes into the
// password store (Kennwoerter and, while older versions are allowed, the digest in his row of
// Mitarbeiter); the change counts from the next sign-in. Reads state and dataModule
// from the context at every press.
class PasswordChangeDialog : public ui::FormDialog {
    Q_OBJECT
public:
    explicit PasswordChangeDialog(const AppContext& context, QWidget* parent = nullptr);

    QLineEdit* oldPasswordEdit = nullptr;
    QLineEdit* newPasswordEdit = nullptr;
    QLineEdit* repeatPasswordEdit = nullptr;
    ui::GlowButton* saveButton = nullptr;   // "&Speichern"
    ui::GlowButton* cancelButton = nullptr; // "A&bbrechen"

public slots:
    void saveClicked();
    void cancelClicked();

private:
    void change();

    const AppContext& context_;
};

} // namespace tavorin
