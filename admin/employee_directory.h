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
// adding and editing through the employee editor (AppContext::Form4) and deleting. It checks no
// rights; the main menu offers it to whom it may.
class TForm7 : public ui::FormDialog {
    Q_OBJECT
public:
    // Borrows the context; its data module must exist, the editor is looked up when needed.
    explicit TForm7(AppContext& context, QWidget* parent = nullptr);

    // What "Mitarbeiterverwaltung" in the main menu does: reloads qry_MAAbfrage with all
    // employees and shows the directory modally. The query stays open on them afterwards.
    int showForAllEmployees();

    admin::DataGrid* const DBAdvGrid1;
    ui::GlowButton* const AdvGlowButton1; // "&Hinzufügen"
    ui::GlowButton* const AdvGlowButton2; // "&Bearbeiten"
    ui::GlowButton* const AdvGlowButton3; // "&Löschen"
    ui::GlowButton* const btn_2;          // "S&chließen"

public slots:
    void AdvGlowButton1Click();
    void AdvGlowButton2Click();
    void AdvGlowButton3Click();
    void btn_2Click();

protected:
    void onShowing() override;

private:
    // Edit and Delete need a row to work on.
    void updateButtons();

    AppContext& context_;
};

} // namespace tavorin
