#pragma once

#include "board/overview_rules.h"

#include "ui/form_dialog.h"

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tavorin {

struct AppContext;

// "An-/Abwesenheitsübersicht": all employees with their shown status, seit, bis, Abteilung,
// Telefon and E-Mail, for the front desk; below them the planned absences still to come. Reads
// through queries of its own, so an open dialog elsewhere keeps its rows. Refreshes on the board
// timer while shown and on F5.
class PresenceOverviewDialog : public ui::FormDialog {
    Q_OBJECT

public:
    // Borrows the context; `timer` (the board's updateTimer) may be null.
    PresenceOverviewDialog(AppContext& context, QObject* timer, QWidget* parent = nullptr);

    // Reads the employees and the absences afresh and shows them under the current search,
    // filter and sort order.
    void refresh();
    // The rows in view, top to bottom, as the export writes them.
    std::vector<board::OverviewRow> shownRows() const;
    // Writes the rows in view as CSV to `path`; false (after telling the user) when it fails.
    bool exportTo(const QString& path);
    // A double-click on a row: a message to that employee, for those who may write one.
    void writeMessageTo(int tableRow);

    QLineEdit* const edt_Suche;
    QComboBox* const cmb_Status;
    QTableWidget* const tbl_Uebersicht;
    QLabel* const lbl_Geplant;
    QTableWidget* const tbl_Geplant;
    QPushButton* const btn_Export;
    QPushButton* const btn_Schliessen;

private:
    void fillStatusFilter();
    void applyFilter();
    void exportClick();

    AppContext& context_;
    std::vector<board::OverviewRow> rows_;
};

} // namespace tavorin
