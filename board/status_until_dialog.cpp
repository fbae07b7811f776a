/*
 * Lets the user pick a status and how long it holds, and hands both back through status() and
 * until() once the dialog has been accepted. The constructor fills the list and sets up the three
 * choices, onShowing() renews the proposed time and date, and btn_okClick() turns the choice into
 * a value or keeps the dialog open. Nothing is written to the database here; that is left to the
 * caller.
 */
#include "board/status_until_dialog.h"

#include "core/error_report.h"
#include "platform/clock.h"
#include "ui/task_dialog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace tavorin {

StatusUntilDialog::StatusUntilDialog(StatusCatalogue catalogue, const platform::Clock& clock,
                                     QWidget* parent)
    : ui::FormDialog(parent), cmb_Status(new QComboBox(this)),
      rb_offen(new QRadioButton(QStringLiteral("&offen (ohne Ende)"), this)),
      rb_heute(new QRadioButton(QStringLiteral("&heute bis"), this)),
      edt_Uhrzeit(new QTimeEdit(this)),
      rb_datum(new QRadioButton(QStringLiteral("bis &einschließlich"), this)),
      edt_Datum(new QDateEdit(this)), btn_ok(new QPushButton(QStringLiteral("&Übernehmen"), this)),
      cancelButton(new QPushButton(QStringLiteral("A&bbrechen"), this)), clock_(clock) {
    setObjectName(QStringLiteral("StatusUntilDialog"));
    setWindowTitle(QStringLiteral("Status bis …"));
    cmb_Status->setObjectName(QStringLiteral("cmb_Status"));
    rb_offen->setObjectName(QStringLiteral("rb_offen"));
    rb_heute->setObjectName(QStringLiteral("rb_heute"));
    edt_Uhrzeit->setObjectName(QStringLiteral("edt_Uhrzeit"));
    rb_datum->setObjectName(QStringLiteral("rb_datum"));
    edt_Datum->setObjectName(QStringLiteral("edt_Datum"));
    btn_ok->setObjectName(QStringLiteral("btn_ok"));
    cancelButton->setObjectName(QStringLiteral("btn_abbrechen"));

    // The item data is the catalogue index, which starts at 1 while list positions start at 0: the
    // first entry has position 0 and data 1. setStatus() and status() go by the data.
    for (int k = 1; k <= statusCount(catalogue); ++k)
        cmb_Status->addItem(catalogueEntry(catalogue, k).Bezeichnung, k);
    edt_Uhrzeit->setDisplayFormat(QStringLiteral("HH:mm"));
    edt_Datum->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edt_Datum->setCalendarPopup(true);
    // The three buttons have the same parent, so Qt unchecks the others when one is checked.
    rb_offen->setChecked(true);
    setFirstControl(cmb_Status);

    auto* choices = new QGridLayout;
    choices->addWidget(rb_offen, 0, 0, 1, 2);
    choices->addWidget(rb_heute, 1, 0);
    choices->addWidget(edt_Uhrzeit, 1, 1);
    choices->addWidget(rb_datum, 2, 0);
    choices->addWidget(edt_Datum, 2, 1);
    // Editing a time or a date chooses it.
    connect(edt_Uhrzeit, &QTimeEdit::timeChanged, rb_heute, [this] { rb_heute->setChecked(true); });
    connect(edt_Datum, &QDateEdit::dateChanged, rb_datum, [this] { rb_datum->setChecked(true); });

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Status:"), cmb_Status);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(btn_ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancelButton, QDialogButtonBox::RejectRole);
    btn_ok->setDefault(true);
    connect(btn_ok, &QPushButton::clicked, this, guarded(this, &StatusUntilDialog::btn_okClick));
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(choices);
    layout->addWidget(buttons);
}

void StatusUntilDialog::onShowing() {
    // Proposals from the moment of showing: the next full hour today, tomorrow as the date; the
    // signals would choose them, so they are set quietly.
    const QDateTime now = clock_.now();
    // The blockers stand before setMinimumDate() as well, since that can move the date and emit
    // dateChanged. They release the signals when the method ends.
    const QSignalBlocker timeBlocker(edt_Uhrzeit);
    const QSignalBlocker dateBlocker(edt_Datum);
    // At 14:20 this proposes 15:00. The hour is capped at 23 because QTime(24, 0) is no valid
    // time.
    edt_Uhrzeit->setTime(QTime(std::min(now.time().hour() + 1, 23), 0));
    edt_Datum->setMinimumDate(now.date());
    edt_Datum->setDate(now.date().addDays(1));
}

void StatusUntilDialog::setStatus(int k) {
    // findData() gives -1 for an index that isn't in the list; the first entry is taken then.
    const int index = cmb_Status->findData(k);
    cmb_Status->setCurrentIndex(index < 0 ? 0 : index);
}

// Gives 0 when the list has no current entry, which btn_okClick() refuses.
int StatusUntilDialog::status() const {
    return cmb_Status->currentData().toInt();
}

// Open is the answer when neither of the other two buttons is checked.
board::UntilChoice StatusUntilDialog::choice() const {
    if (rb_heute->isChecked())
        return board::UntilChoice::TodayAt;
    if (rb_datum->isChecked())
        return board::UntilChoice::UpToDate;
    return board::UntilChoice::Open;
}

void StatusUntilDialog::btn_okClick() {
    // The clock is read anew at the click, so a time that was still ahead when the dialog appeared
    // is judged by the present moment.
    const board::UntilValue value =
        board::untilValue(choice(), edt_Uhrzeit->time(), edt_Datum->date(), clock_.now());
    if (!value.problem.isEmpty()) {
        ui::TaskDialog::show(this, QStringLiteral("Fehler!"), value.problem,
                             ui::TaskDialog::Icon::Error);
        return;
    }
    if (status() < 1) {
        ui::TaskDialog::show(this, QStringLiteral("Fehler!"),
                             QStringLiteral("Bitte wählen Sie einen Status."),
                             ui::TaskDialog::Icon::Error);
        return;
    }
    // Set after both checks and before accept(), so a refused click doesn't alter until() and the
    // caller finds the value when exec() returns.
    until_ = value.until;
    accept();
}

} // namespace tavorin
