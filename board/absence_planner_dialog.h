#pragma once

#include "board/board_rules.h"

#include "ui/form_dialog.h"

#include <vector>

class QCalendarWidget;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tavorin {

struct AppContext;

// "Abwesenheiten planen": a month view of one employee's planned absences, the list of those
// still to come, and a form to add one (whole days from "von" to "bis") or remove the one
// selected. Everybody plans his own; administrators and holders of MAErf choose the employee.
class AbsencePlannerDialog : public ui::FormDialog {
    Q_OBJECT

public:
    explicit AbsencePlannerDialog(AppContext& context, QWidget* parent = nullptr);

    // Makes sure the file has the table (an administrator is asked first; others are told
    // that it is missing), then shows the dialog modally. Returns whether it was shown.
    bool openPlanner();
    // Fills the employee and status choices for the signed-in user and reads the absences.
    void prepare();
    // Reads the absences afresh and redraws the month view and the list.
    void reload();

    // "&Eintragen": saves the absence of the form; a refused one leaves the form as it is.
    void btn_EintragenClick();
    // "&Löschen": removes the absence selected in the list, after asking.
    void btn_LoeschenClick();

    std::int32_t employeeId() const;
    const std::vector<board::PlannedAbsence>& shownAbsences() const { return shown_; }

    QComboBox* const cmb_Mitarbeiter;
    QCalendarWidget* const cal_Monat;
    QTableWidget* const tbl_Abwesenheiten;
    QComboBox* const cmb_Status;
    QDateEdit* const edt_Von;
    QDateEdit* const edt_Bis;
    QLineEdit* const edt_Bemerkung;
    QPushButton* const btn_Eintragen;
    QPushButton* const btn_Loeschen;
    QPushButton* const btn_Schliessen;

private:
    void paintMonth();

    AppContext& context_;
    std::vector<board::PlannedAbsence> all_;
    std::vector<board::PlannedAbsence> shown_; // the chosen employee's, still to come
};

} // namespace tavorin
