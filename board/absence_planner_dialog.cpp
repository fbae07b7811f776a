/*
 * Runs the modal dialog in which one employee's planned absences are shown, added and removed.
 * openPlanner makes sure the table is there, prepare fills the choices, and reload reads the
 * absences and draws them. The two vectors all_ and shown_ are the shared state: the calendar is
 * painted from all_, the list from shown_. The handlers for adding and deleting write to the
 * database first and then call reload, so the screen follows what is stored. The constructor
 * leaves the choices empty, so prepare has to run before the dialog is used.
 */
#include "board/absence_planner_dialog.h"

#include "board/absence_store.h"
#include "core/app_context.h"
#include "core/error_report.h"
#include "core/runtime_state.h"
#include "db/data_module.h"
#include "db/dataset.h"
#include "platform/clock.h"
#include "ui/task_dialog.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace tavorin {

namespace {

// Where paintColour yields no RGB value the result is an invalid QColor, which paintMonth
// recognises and replaces with light grey.
QColor qColour(ColourValue value) {
    const std::optional<Rgb> rgb = paintColour(value);
    return rgb ? QColor(rgb->red, rgb->green, rgb->blue) : QColor();
}

// Sets the flags without ItemIsEditable. The item has no parent here; the table takes ownership
// when it is passed to setItem.
QTableWidgetItem* cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

} // namespace

// Only creates, arranges and connects the controls; nothing is read from the database yet. Each
// control has the dialog as its parent, so Qt deletes it together with the dialog.
AbsencePlannerDialog::AbsencePlannerDialog(AppContext& context, QWidget* parent)
    : ui::FormDialog(parent), cmb_Mitarbeiter(new QComboBox(this)),
      cal_Monat(new QCalendarWidget(this)), tbl_Abwesenheiten(new QTableWidget(this)),
      cmb_Status(new QComboBox(this)), edt_Von(new QDateEdit(this)), edt_Bis(new QDateEdit(this)),
      edt_Bemerkung(new QLineEdit(this)),
      btn_Eintragen(new QPushButton(QStringLiteral("&Eintragen"), this)),
      btn_Loeschen(new QPushButton(QStringLiteral("&Löschen"), this)),
      btn_Schliessen(new QPushButton(QStringLiteral("&Schließen"), this)), context_(context) {
    setObjectName(QStringLiteral("AbsencePlannerDialog"));
    setWindowTitle(QStringLiteral("Abwesenheiten planen"));
    cmb_Mitarbeiter->setObjectName(QStringLiteral("cmb_Mitarbeiter"));
    cal_Monat->setObjectName(QStringLiteral("cal_Monat"));
    tbl_Abwesenheiten->setObjectName(QStringLiteral("tbl_Abwesenheiten"));
    cmb_Status->setObjectName(QStringLiteral("cmb_Status"));
    edt_Von->setObjectName(QStringLiteral("edt_Von"));
    edt_Bis->setObjectName(QStringLiteral("edt_Bis"));
    edt_Bemerkung->setObjectName(QStringLiteral("edt_Bemerkung"));
    btn_Eintragen->setObjectName(QStringLiteral("btn_Eintragen"));
    btn_Loeschen->setObjectName(QStringLiteral("btn_Loeschen"));
    btn_Schliessen->setObjectName(QStringLiteral("btn_Schliessen"));

    cal_Monat->setFirstDayOfWeek(Qt::Monday);
    cal_Monat->setGridVisible(true);
    cal_Monat->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    for (QDateEdit* edit : {edt_Von, edt_Bis}) {
        edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        edit->setCalendarPopup(true);
    }
    // The same limit that absenceProblem checks, so a note typed here is not refused for its
    // length.
    edt_Bemerkung->setMaxLength(255);
    tbl_Abwesenheiten->setColumnCount(4);
    tbl_Abwesenheiten->setHorizontalHeaderLabels({QStringLiteral("von"), QStringLiteral("bis"),
                                                  QStringLiteral("Status"),
                                                  QStringLiteral("Bemerkung")});
    tbl_Abwesenheiten->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One row at a time, because btn_LoeschenClick removes just the current row.
    tbl_Abwesenheiten->setSelectionMode(QAbstractItemView::SingleSelection);
    tbl_Abwesenheiten->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tbl_Abwesenheiten->verticalHeader()->hide();
    tbl_Abwesenheiten->horizontalHeader()->setStretchLastSection(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Status:"), cmb_Status);
    form->addRow(QStringLiteral("von:"), edt_Von);
    form->addRow(QStringLiteral("bis einschließlich:"), edt_Bis);
    form->addRow(QStringLiteral("Bemerkung:"), edt_Bemerkung);
    auto* formButtons = new QHBoxLayout;
    formButtons->addWidget(btn_Eintragen);
    formButtons->addWidget(btn_Loeschen);
    formButtons->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addLayout(form);
    right->addLayout(formButtons);
    right->addWidget(tbl_Abwesenheiten, 1);
    auto* top = new QFormLayout;
    top->addRow(QStringLiteral("Mitarbeiter:"), cmb_Mitarbeiter);
    auto* middle = new QHBoxLayout;
    middle->addWidget(cal_Monat);
    middle->addLayout(right, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btn_Schliessen);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);
    resize(760, 360);
    setFirstControl(cmb_Status);

    // Another employee means another list and other marks in the month. prepare blocks this signal
    // while it fills the box.
    connect(cmb_Mitarbeiter, &QComboBox::currentIndexChanged, this, guarded([this] { reload(); }));
    // A day clicked in the month becomes the beginning, and the end where it lay before it.
    connect(cal_Monat, &QCalendarWidget::clicked, this, guarded([this](QDate date) {
                edt_Von->setDate(date);
                // With 10 to 12 March in the form, a click on 15 March gives 15 to 15 March, while
                // a click on 11 March gives 11 to 12 March.
                if (edt_Bis->date() < date)
                    edt_Bis->setDate(date);
            }));
    connect(btn_Eintragen, &QPushButton::clicked, this,
            guarded(this, &AbsencePlannerDialog::btn_EintragenClick));
    connect(btn_Loeschen, &QPushButton::clicked, this,
            guarded(this, &AbsencePlannerDialog::btn_LoeschenClick));
    // Closing has nothing to save, since adding and deleting write to the database at once.
    connect(btn_Schliessen, &QPushButton::clicked, this, &QDialog::accept);
}

bool AbsencePlannerDialog::openPlanner() {
    // Messages shown before prepare belong to the parent window, as this dialog is not visible
    // yet.
    db::Connection& connection = *context_.dataModule->con1;
    if (!board::hasAbsenceTable(connection)) {
        if (!context_.state->IsAdmin) {
            ui::TaskDialog::show(
                parentWidget(), QStringLiteral("Abwesenheiten planen"),
                QStringLiteral("In dieser Datenbank sind geplante Abwesenheiten noch nicht "
                               "eingerichtet.\r\nEin Administrator richtet sie ein, wenn er "
                               "\"Abwesenheiten planen\" zum ersten Mal öffnet."),
                ui::TaskDialog::Icon::Information);
            return false;
        }
        if (!ui::TaskDialog::ask(
                parentWidget(), QStringLiteral("Tabelle anlegen?"),
                QStringLiteral("Für geplante Abwesenheiten braucht die Datenbank die neue Tabelle "
                               "\"Abwesenheiten\".\r\nÄltere Programmversionen arbeiten mit der "
                               "Datei unverändert weiter.\r\n\r\nSoll die Tabelle jetzt angelegt "
                               "werden?")))
            return false;
        // Goes through quietly when the table has appeared while the question was open. Other
        // failures throw, and then the dialog is not shown.
        board::createAbsenceTable(connection, context_.clock->now());
    }
    prepare();
    // Blocks until the dialog is closed. Its result is not used: true says only that the dialog
    // was shown.
    exec();
    return true;
}

// Can be called again: it clears both choices and sets the dates and the note back before it
// reads.
void AbsencePlannerDialog::prepare() {
    const RuntimeState& state = *context_.state;
    // Clearing, filling and selecting would otherwise emit currentIndexChanged and read the
    // database through reload while the list is half filled. The block lasts to the end of the
    // method, hence the direct call of reload there.
    const QSignalBlocker blocker(cmb_Mitarbeiter);
    cmb_Mitarbeiter->clear();
    const std::unique_ptr<db::QueryDataset> query = context_.dataModule->createEmployeeQuery(
        state.CanSetColleagueStatus ? QStringLiteral("Select * From Mitarbeiter order by Nachname")
                                    : QStringLiteral("Select * From Mitarbeiter where ID=") +
                                          QString::number(state.CurrentEmployeeId));
    query->open();
    for (query->first(); !query->eof(); query->next()) {
        const QString nachname = query->fieldByName(QStringLiteral("Nachname")).asString();
        const QString vorname = query->fieldByName(QStringLiteral("Vorname")).asString();
        // The text is for the user; the ID stored as item data is what employeeId returns. Without
        // a first name the comma is left out too.
        cmb_Mitarbeiter->addItem(vorname.isEmpty() ? nachname
                                                   : nachname + QStringLiteral(", ") + vorname,
                                 query->fieldByName(QStringLiteral("ID")).asInteger());
    }
    query->close();
    // Starts with the signed-in employee, or with the first one listed when he is not among the
    // rows.
    const int own = cmb_Mitarbeiter->findData(state.CurrentEmployeeId);
    cmb_Mitarbeiter->setCurrentIndex(own < 0 ? 0 : own);
    // Without this right the query has fetched only the user's own row, so there is nothing to
    // choose.
    cmb_Mitarbeiter->setEnabled(state.CanSetColleagueStatus);

    cmb_Status->clear();
    // Catalogue entries count from 1 but combo items from 0, so item 0 carries 1 and item 1
    // carries 2. btn_EintragenClick turns the carried number back into a status ID.
    for (int k = 1; k <= state.StatusCount(); ++k)
        cmb_Status->addItem(state.entry(k).Bezeichnung, k);
    // The first absence type after "Anwesend" is the likeliest plan.
    cmb_Status->setCurrentIndex(state.StatusCount() > 1 ? 1 : 0);
    // Read once, so that both dates and the calendar agree even at midnight.
    const QDate today = context_.clock->now().date();
    edt_Von->setDate(today);
    edt_Bis->setDate(today);
    edt_Bemerkung->clear();
    cal_Monat->setSelectedDate(today);
    reload();
}

// Without a selected item the data is an invalid QVariant, which gives 0; absenceProblem refuses
// that as a missing employee.
std::int32_t AbsencePlannerDialog::employeeId() const {
    return cmb_Mitarbeiter->currentData().toInt();
}

// Row r of the table shows shown_[r]. btn_LoeschenClick relies on this, so the vector and the rows
// must be renewed together and the table must not be sorted on its own.
void AbsencePlannerDialog::reload() {
    // When reading throws, nothing has been assigned yet, and the vectors, the list and the month
    // keep their former contents.
    all_ = board::readAbsences(*context_.dataModule->con1);
    shown_ = board::comingAbsences(all_, employeeId(), context_.clock->now());
    const RuntimeState& state = *context_.state;
    tbl_Abwesenheiten->setRowCount(static_cast<int>(shown_.size()));
    for (int r = 0; r < static_cast<int>(shown_.size()); ++r) {
        const board::PlannedAbsence& absence = shown_[static_cast<std::size_t>(r)];
        tbl_Abwesenheiten->setItem(r, 0, cell(absence.Von.date().toString(u"dd.MM.yyyy")));
        tbl_Abwesenheiten->setItem(r, 1, cell(absence.Bis.date().toString(u"dd.MM.yyyy")));
        // A status ID that the catalogue does not contain is shown as entry 1.
        tbl_Abwesenheiten->setItem(
            r, 2,
            cell(state.entry(board::statusIndexOf(state.statusCatalogue(), absence.Status, 1))
                     .Bezeichnung));
        tbl_Abwesenheiten->setItem(r, 3, cell(absence.Bemerkung));
    }
    tbl_Abwesenheiten->resizeColumnsToContents();
    paintMonth();
}

// Uses all_ and not shown_, so absences already over stay marked. As all_ is ordered by Von, the
// one beginning later paints over an earlier one where they overlap, which matches the choice
// activeAbsence makes.
void AbsencePlannerDialog::paintMonth() {
    const RuntimeState& state = *context_.state;
    cal_Monat->setDateTextFormat(QDate(), QTextCharFormat()); // clears every date
    for (const board::PlannedAbsence& absence : all_) {
        if (absence.MAID != employeeId())
            continue;
        const StatusEntry& entry =
            state.entry(board::statusIndexOf(state.statusCatalogue(), absence.Status, 1));
        QTextCharFormat format;
        // Entries without QuickLaunch have no colour of their own on the board either (see
        // statusColours); here they become light grey.
        const QColor colour = entry.QuickLaunch ? qColour(entry.Farbe) : QColor();
        format.setBackground(colour.isValid() ? colour : QColor(Qt::lightGray));
        format.setFontWeight(QFont::Bold);
        format.setToolTip(entry.Bezeichnung + (absence.Bemerkung.isEmpty()
                                                   ? QString()
                                                   : QStringLiteral(": ") + absence.Bemerkung));
        // Bounded: a plan is days or weeks, but a mistyped year must not hang the dialog.
        int days = 0;
        // Counts the last day too: 10 to 12 March marks three days. A longer span is marked for
        // its first 800 days only.
        for (QDate d = absence.Von.date(); d <= absence.Bis.date() && days < 800;
             d = d.addDays(1), ++days)
            cal_Monat->setDateTextFormat(d, format);
    }
}

void AbsencePlannerDialog::btn_EintragenClick() {
    const RuntimeState& state = *context_.state;
    board::PlannedAbsence absence;
    absence.MAID = employeeId();
    // The box holds the position in the catalogue, but the table stores the ID of the status.
    absence.Status = state.entry(cmb_Status->currentData().toInt()).ID;
    // Whole days: 10 to 12 March is stored as 10 March 00:00:00 to 12 March 23:59:59. An absence
    // for today alone is therefore still accepted in the afternoon.
    absence.Von = QDateTime(edt_Von->date(), QTime(0, 0));
    absence.Bis = board::endOfDay(edt_Bis->date());
    absence.Bemerkung = edt_Bemerkung->text();
    const QDateTime now = context_.clock->now();
    // addAbsence makes the same check with the same time but throws; asking first gives a plain
    // message and keeps the form filled in.
    if (const QString problem = board::absenceProblem(absence, now); !problem.isEmpty()) {
        ui::TaskDialog::show(this, QStringLiteral("Fehler!"), problem, ui::TaskDialog::Icon::Error);
        return;
    }
    board::addAbsence(*context_.dataModule->con1, absence, now);
    // Employee, status and dates stay as they are for a further entry.
    edt_Bemerkung->clear();
    reload();
}

void AbsencePlannerDialog::btn_LoeschenClick() {
    // The current row is -1 when no cell is current, so the button then does nothing.
    const int row = tbl_Abwesenheiten->currentRow();
    if (row < 0 || row >= static_cast<int>(shown_.size()))
        return;
    // Refers into shown_, which reload replaces, so it must not be used after that call.
    const board::PlannedAbsence& absence = shown_[static_cast<std::size_t>(row)];
    if (!ui::TaskDialog::ask(this, QStringLiteral("Löschen?"),
                             QStringLiteral("Die Abwesenheit vom %1 bis %2 löschen?")
                                 .arg(absence.Von.date().toString(u"dd.MM.yyyy"),
                                      absence.Bis.date().toString(u"dd.MM.yyyy"))))
        return;
    board::removeAbsence(*context_.dataModule->con1, absence.ID);
    reload();
}

} // namespace tavorin
