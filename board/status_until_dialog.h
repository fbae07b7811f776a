#pragma once

#include "board/board_rules.h"
#include "core/status_entry.h"

#include "ui/form_dialog.h"

#include <optional>

class QComboBox;
class QDateEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;

namespace platform {
class Clock;
}

namespace tavorin {

// "Status bis …": a status with the time it holds until, open (as a plain status item sets it),
// today until a time, or up to a date. Checks the choice with untilValue() and stays open with
// the fields unchanged when it has passed.
class StatusUntilDialog : public ui::FormDialog {
    Q_OBJECT

public:
    // Borrows the catalogue and the clock for the dialog's lifetime.
    StatusUntilDialog(StatusCatalogue catalogue, const platform::Clock& clock,
                      QWidget* parent = nullptr);

    // Preselects catalogue entry k (1 to StatusCount).
    void setStatus(int k);
    // After OK: the catalogue entry chosen and the StatusBis to write (none: open).
    int status() const;
    std::optional<QDateTime> until() const { return until_; }

    // "&Übernehmen": checks the choice; accepts it or tells why not.
    void btn_okClick();

    QComboBox* const cmb_Status;
    QRadioButton* const rb_offen;
    QRadioButton* const rb_heute;
    QTimeEdit* const edt_Uhrzeit;
    QRadioButton* const rb_datum;
    QDateEdit* const edt_Datum;
    QPushButton* const btn_ok;
    QPushButton* const cancelButton;

protected:
    void onShowing() override;

private:
    board::UntilChoice choice() const;

    const platform::Clock& clock_;
    std::optional<QDateTime> until_;
};

} // namespace tavorin
