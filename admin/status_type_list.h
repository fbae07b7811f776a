#pragma once

#include "ui/form_dialog.h"

#include <QStyledItemDelegate>

namespace ui {
class GlowButton;
}

namespace tavorin {

struct AppContext;

namespace admin {
class DataGrid;

// Paints a status type's swatch cell from the row's hidden Farbe and Farbebis columns. A colour
// text that cannot be read leaves the cell in the grid's colours; the list reports it.
class SwatchDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    SwatchDelegate(int fromColumn, int toColumn, QObject* parent = nullptr)
        : QStyledItemDelegate(parent), fromColumn_(fromColumn), toColumn_(toColumn) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    int fromColumn_;
    int toColumn_;
};
} // namespace admin

// The status type list "An-/Abwesenheiten": the rows of the shared tbl_Stati with their colour
// swatches, with adding and editing through the status type editor (AppContext::statusTypeEditor)
// and deleting all but the two default states. It checks no rights. The status catalogue is loaded
// once per run, so what is changed here reaches menus and board at the next start.
class StatusTypeList : public ui::FormDialog {
    Q_OBJECT
public:
    // Borrows the context; its data module must exist, the editor is looked up when needed.
    explicit StatusTypeList(AppContext& context, QWidget* parent = nullptr);

    // What "An-/Abwesenheiten" in the main menu does: opens tbl_Stati if it is closed and shows
    // the list modally. Nothing is reloaded.
    int showStatusTypes();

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
    void updateButtons();
    // The conversion error of the first row whose colours cannot be painted, once per showing
    // (a report from within painting would come again with every repaint).
    void reportUnreadableColours();

    AppContext& context_;
};

} // namespace tavorin
