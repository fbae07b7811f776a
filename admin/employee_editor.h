#pragma once

#include "admin/employee_rules.h"
#include "ui/form_dialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace ui {
class GlowButton;
}

namespace tavorin {

struct AppContext;
namespace db {
class Dataset;
}

// The employee editor "Mitarbeiter:". It works on the pending row of the shared qry_MAAbfrage
// that the directory has appended (new employee) or put into edit mode, and posts or cancels that
// row before it returns. The text fields write into the row as the user types; password and
// rights are copied in on Save.
class EmployeeEditor : public ui::FormDialog {
    Q_OBJECT
public:
    // Borrows the context: its data module and the signed-in user's runtime state.
    explicit EmployeeEditor(AppContext& context, QWidget* parent = nullptr);

    // Sets every control for `mode` from the pending row, then shows the editor modally.
    // Accepted after the row was posted, rejected after it was cancelled.
    int showModal(admin::EditorMode mode);
    // The set-up that showModal does before showing.
    void prepare(admin::EditorMode mode);
    admin::EditorMode mode() const { return mode_; }

    QComboBox* const salutationBox;
    QLineEdit* const lastNameEdit;  // Nachname
    QLineEdit* const firstNameEdit; // Vorname
    QLineEdit* const phoneEdit;     // Telefon
    QLineEdit* const emailEdit;     // EMail
    QLineEdit* const signInNameEdit;
    QLineEdit* const newPasswordEdit;
    QLineEdit* const repeatPasswordEdit;
    QCheckBox* const administratorBox;  // ADMIN
    QCheckBox* const employeesRightBox; // MAErf
    QCheckBox* const overviewRightBox;  // AUebersicht
    QCheckBox* const messagesRightBox;  // CreateMessage
    ui::GlowButton* const saveButton;   // "&Speichern"
    ui::GlowButton* const cancelButton; // "A&bbrechen"

public slots:
    void administratorClicked();
    void saveClicked();
    void cancelClicked();
    // The close box and Escape cancel too, so that no row is left pending.
    void reject() override;

private:
    struct Binding {
        QString field;
        QLineEdit* edit;
    };
    void showRights(const admin::RightsBoxes& boxes);
    // Shows a refusal of Save and puts the focus where the user corrects it.
    void refuse(const QString& text, QWidget* field);
    // Save's checks against the file as it is now; false after a refusal was shown.
    bool checkBeforeSave(db::Dataset& row);
    void writeField(const QString& field, const QString& text);

    AppContext& context_;
    admin::EditorMode mode_ = admin::EditorMode::Edit;
    std::vector<Binding> bindings_;
    bool loading_ = false;
    // Only an administrator may hand out or take away "Administrator", his own included.
    bool signedInIsAdministrator_ = false;
};

} // namespace tavorin
