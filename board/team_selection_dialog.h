#pragma once

#include "board/board_rules.h"
#include "ui/form_dialog.h"

#include <cstdint>
#include <span>
#include <vector>

class QListWidget;

namespace ui {
class GlowButton;
class StyledPanel;
} // namespace ui

namespace tavorin {

struct AppContext;

// "Team Auswahl:": the user chooses whom his board shows, and in which order. Each visible list
// has a hidden list of the employees' IDs beside it, item for item; every move takes both.
class TForm5 : public ui::FormDialog {
    Q_OBJECT

public:
    // Borrows the context; saving rebuilds the board through context.board.
    explicit TForm5(AppContext& context, QWidget* parent = nullptr);

    // "Mitarbeiter definieren": fills the lists (fillLists) and shows the dialog modally.
    int Mitarbeiterhinzufgen2Click(std::span<const board::BoardEntry> shown);
    // All employees on the left, then the board's entries moved to the right in board order.
    void fillLists(std::span<const board::BoardEntry> shown);

    void btn_addClick();
    void btn_addallClick();
    void btn_removeClick();
    void btn_removeallClick();
    // Writes the selection, rebuilds the board and closes with OK. A database error leaves the
    // dialog open and the earlier selection in the file.
    void btn_speichernClick();
    void btn_abbrechenClick();

    // The IDs of the right list, top to bottom.
    std::vector<std::int32_t> shownIds() const;

    ui::StyledPanel* const pnl_1;
    QListWidget* const lst_addlist;
    QListWidget* const lst_addlistid;
    QListWidget* const lst_mylist;
    QListWidget* const lst_mylistid;
    ui::GlowButton* const btn_add;
    ui::GlowButton* const btn_addall;
    ui::GlowButton* const btn_remove;
    ui::GlowButton* const btn_removeall;
    ui::GlowButton* const btn_speichern;
    ui::GlowButton* const btn_abbrechen;

private:
    AppContext& context_;
};

} // namespace tavorin
