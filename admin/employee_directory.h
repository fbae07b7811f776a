#pragma once

#include "ui/form_dialog.h"

namespace ui {
class GlowButton;
}

namespace tavorin {

struct AppContext;

namespace admin {
class DataGrid;
}

// The employee directory "Mitarbeiterverwaltung:": every employee with his sign-in name and
// rights, bound to the shared qry_MAAbfrage (its selected row is the query's current row), with
// adding and editing through the employee editor (AppContext::employeeEditor) and deleting. It
// checks no rights; the main menu offers it to whom it may.
class EmployeeDirectory : public ui::FormDialog {
    Q_OBJECT
public:
    // Borrows the context; its data module must exist, the editor is looked up when needed.
    explicit EmployeeDirectory(AppContext& context, QWidget* parent = nullptr);

    // What "Mitarbeiterverwaltung" in the main menu does: reloads qry_MAAbfrage with all
    // employees and shows the directory modally. The query stays open on them afterwards.
    int showForAllEmployees();

    admin::DataGrid* const dataGrid;
    ui::GlowButton* const addButton;    // "&Hinzufügen"
    ui::GlowButton* const editButton;   // "&Bearbeiten"
    ui::GlowButton* const deleteButton; // "&Löschen"
    ui::GlowButton* const closeButton;  // "S&chließen"

public slots:
    void addClicked();
    void editClicked();
    void deleteClicked();
    void closeClicked();

protected:
    void onShowing() override;

private:
    // Edit and Delete need a row to work on.
    void updateButtons();

    AppContext& context_;
};

} // namespace tavorin
