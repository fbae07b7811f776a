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
class TeamSelectionDialog : public ui::FormDialog {
    Q_OBJECT

public:
    // Borrows the context; saving rebuilds the board through context.board.
    explicit TeamSelectionDialog(AppContext& context, QWidget* parent = nullptr);

    // "Mitarbeiter definieren": fills the lists (fillLists) and shows the dialog modally.
    int chooseTeam(std::span<const board::BoardEntry> shown);
    // All employees on the left, then the board's entries moved to the right in board order.
    void fillLists(std::span<const board::BoardEntry> shown);

    void addClicked();
    void addAllClicked();
    void removeClicked();
    void removeAllClicked();
    // Writes the selection, rebuilds the board and closes with OK. A database error leaves the
    // dialog open and the earlier selection in the file.
    void saveClicked();
    void cancelClicked();

    // The IDs of the right list, top to bottom.
    std::vector<std::int32_t> shownIds() const;

    ui::StyledPanel* const background;
    QListWidget* const availableList;
    QListWidget* const availableIds;
    QListWidget* const chosenList;
    QListWidget* const chosenIds;
    ui::GlowButton* const addButton;
    ui::GlowButton* const addAllButton;
    ui::GlowButton* const removeButton;
    ui::GlowButton* const removeAllButton;
    ui::GlowButton* const saveButton;
    ui::GlowButton* const cancelButton;

private:
    AppContext& context_;
};

} // namespace tavorin
