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
// Mitarbeiter); the change counts from the next sign-in. Reads state and DM
// from the context at every press.
class TForm12 : public ui::FormDialog {
    Q_OBJECT
public:
    explicit TForm12(const AppContext& context, QWidget* parent = nullptr);

    QLineEdit* edt_password = nullptr;
    QLineEdit* edt_newpassword = nullptr;
    QLineEdit* edt_repPassword = nullptr;
    ui::GlowButton* btn_ok = nullptr;     // "&Speichern"
    ui::GlowButton* btn_cancel = nullptr; // "A&bbrechen"

public slots:
    void btn_okClick();
    void btn_cancelClick();

private:
    void change();

    const AppContext& context_;
};

} // namespace tavorin
