#pragma once

#include "board/board_rules.h"
#include "board/team_selection_dialog.h"
#include "core/subsystems.h"
#include "ui/glow_button.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ui {
class StyledPanel;
}

namespace tavorin::db {
class Dataset;
}

namespace tavorin {

struct AppContext;

// The team board of the main window: builds the board buttons into boardArea, refreshes them,
// sets the user's own and a colleague's status, and runs the team selection. Database errors
// are not caught here: they leave the handler for the application's error report, and the
// bookkeeping says how far the work got (BoardBuilt stays false after a failed build).
//
// Reads through employee queries of its own, never through qry_MAAbfrage, so that a timer
// refresh or a status chosen from the tray menu leaves an open dialog's rows, current row and
// pending edit alone.
class TeamBoard : public QObject, public BoardOperations {
    Q_OBJECT

public:
    // Borrows the context and the widgets; both must outlive the board. The board's panels and
    // the anchor of the colleague menu (colleagueMenuAnchor, created when boardArea has none)
    // belong to boardArea.
    TeamBoard(AppContext& context, MainWindowWidgets widgets, QObject* parent = nullptr);
    ~TeamBoard() override;

    void buildBoard() override;
    void refreshBoard() override;
    void setOwnStatus(int catalogueIndex) override;
    void setColleagueStatus(int catalogueIndex) override;
    void statusUntilClick(bool colleague) override;
    void teamSelection() override;
    bool boardBuilt() const override { return bookkeeping_.BoardBuilt; }
    int lastEntryIndex() const override { return bookkeeping_.lastEntryIndex(); }
    int columnCount() const override { return bookkeeping_.ColumnCount; }
    int lastRowIndex() const override { return bookkeeping_.LastRowIndex; }

    // Sets the own status (catalogue entry k) or the selected colleague's, with StatusBis
    // `until` or, without one, StatusBis cleared.
    void setOwnStatus(int k, const std::optional<QDateTime>& until);
    void setColleagueStatus(int k, const std::optional<QDateTime>& until);

    // Redraws employee TAGID's board button with what the board shows of him (a display index,
    // since and until), taking names and StatusDateTime from row.
    void Buttonaktualisieren(std::int32_t TAGID, const board::ShownStatus& shown,
                             const board::EmployeeRow& row);
    // A click on a colleague's name panel: remembers him and opens the colleague menu below it.
    void MAButtonClick(ui::StyledPanel* sender);

    const board::Bookkeeping& bookkeeping() const { return bookkeeping_; }
    ui::StyledPanel* statusStrip(std::int32_t employeeId) const;
    ui::StyledPanel* namePanel(std::int32_t employeeId) const;
    ui::GlowButton* colleagueMenuAnchor() const { return colleagueMenuAnchor_; }

    // The texts shown when a status is set for an employee whose row is gone.
    static QString employeeGoneTitle();
    static QString employeeGoneText();

signals:
    // One board button was drawn anew by a refresh or a status change.
    void entryRedrawn(qint32 employeeId);

private:
    board::StatusColours headerBarColours() const;
    void paintStatus(ui::StyledPanel* panel, int displayIndex) const;
    ui::StyledPanel* ownPanel(const QString& name) const;
    void destroyBoard();
    // The employee's row read afresh and put into edit mode, or null (after telling the user)
    // when it is gone.
    std::unique_ptr<db::Dataset> editEmployeeRow(std::int32_t employeeId);
    void writeStatus(db::Dataset& row, int catalogueIndex, const std::optional<QDateTime>& until);
    // The planned absences of the file; none while it has no table for them.
    std::vector<board::PlannedAbsence> plannedAbsences();

    AppContext& context_;
    MainWindowWidgets widgets_;
    board::Bookkeeping bookkeeping_;
    // Shared, so that a refresh keeps its rows while a slot of entryRedrawn starts another.
    std::shared_ptr<const board::RefreshRead> lastRead_;
    QPointer<ui::GlowButton> colleagueMenuAnchor_;
    QPointer<TeamSelectionDialog> ownTeamSelectionDialog_; // only when the start-up made none
};

// The columns of the current row of an employee dataset that the board reads.
board::EmployeeRow employeeRowOf(db::Dataset& dataset);

} // namespace tavorin
