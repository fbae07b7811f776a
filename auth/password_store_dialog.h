#pragma once

#include "ui/form_dialog.h"

class QCheckBox;
class QLabel;

namespace ui {
class GlowButton;
}

namespace tavorin::db {
class DataModule;
}

namespace tavorin {

// "Kennwörter" (administrators): whether older program versions may still sign in, that is,
// whether passwords are also kept in the old digest that they read. Opening it in a file without
// Kennwoerter first asks to add the table.
class PasswordStoreDialog : public ui::FormDialog {
    Q_OBJECT
public:
    explicit PasswordStoreDialog(db::DataModule& dm, QWidget* parent = nullptr);

    // Reads the file and shows the dialog modally; nothing when the administrator declines to add
    // the table. Database errors go to the error report.
    void showForOffice();
    // The reading that showForOffice does before showing: false when there is nothing to show.
    bool prepare();

    QCheckBox* const olderVersionsBox;
    QLabel* const summaryLabel;
    ui::GlowButton* const saveButton;   // "&Speichern"
    ui::GlowButton* const cancelButton; // "A&bbrechen"

public slots:
    void saveClicked();

private:
    db::DataModule& dm_;
    bool olderAllowed_ = true;
    int bothStores_ = 0;
};

} // namespace tavorin
