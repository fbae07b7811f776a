/*
 * Shows the employees with their present status in one table and the absences still to come in a
 * second, lets the user narrow the first by text and status, and writes what is left in view to a
 * CSV file. refresh() reads the database, keeps the overview rows in rows_ and fills both tables;
 * applyFilter() then hides rows without reading the database again. Sorting reorders the table but
 * not rows_, so the two are matched by the employee ID kept in the name cell, not by row number. A
 * double-click passes that ID on through the shared RuntimeState.
 */
#include "board/presence_overview_dialog.h"

#include "board/absence_store.h"
#include "board/team_board.h"
#include "core/app_context.h"
#include "core/error_report.h"
#include "core/runtime_state.h"
#include "core/subsystems.h"
#include "db/data_module.h"
#include "db/dataset.h"
#include "platform/clock.h"
#include "ui/task_dialog.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <map>

namespace tavorin {

namespace {

// Kept on the name cell in column 0; applyFilter(), shownRows() and writeMessageTo() read it
// there, so that cell has to exist in every overview row.
constexpr int employeeIdRole = Qt::UserRole;
constexpr int sortKeyRole = Qt::UserRole + 1;

// Sorts by its sort key where it has one (dates), else by text as people read it.
class OverviewItem : public QTableWidgetItem {
public:
    explicit OverviewItem(const QString& text) : QTableWidgetItem(text) {}
    // QTableWidget calls this when it sorts. As text, "02.03." would come before "10.01."; by key
    // the January date comes first. A column should have keys throughout or not at all, since a
    // missing key counts as 0 next to a real one.
    bool operator<(const QTableWidgetItem& other) const override {
        const QVariant mine = data(sortKeyRole);
        const QVariant theirs = other.data(sortKeyRole);
        if (mine.isValid() || theirs.isValid())
            return mine.toLongLong() < theirs.toLongLong();
        return text().localeAwareCompare(other.text()) < 0;
    }
};

// The table owns the item once setItem() has taken it. Leaving out Qt::ItemIsEditable keeps the
// cell read-only whatever the table's edit triggers are.
QTableWidgetItem* textItem(const QString& text) {
    auto* item = new OverviewItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

// The text is for reading, the seconds since the epoch are for sorting. An invalid date gets the
// largest key, so in descending order it stands first.
QTableWidgetItem* dateItem(const QDateTime& value) {
    QTableWidgetItem* item = textItem(board::overviewDateText(value, QLocale()));
    // Open ends sort last.
    item->setData(sortKeyRole,
                  value.isValid() ? value.toSecsSinceEpoch() : std::numeric_limits<qint64>::max());
    return item;
}

// Planned absences are whole days: their dates alone.
QTableWidgetItem* dayItem(const QDateTime& value) {
    // The key set by dateItem() stays: setText() replaces the display text and leaves sortKeyRole
    // alone, so the column still sorts by time.
    QTableWidgetItem* item = dateItem(value);
    item->setText(value.date().toString(QStringLiteral("dd.MM.yyyy")));
    return item;
}

// A value without a paint colour becomes an invalid QColor; refresh() tests isValid() before it
// uses one.
QColor qColour(ColourValue value) {
    const std::optional<Rgb> rgb = paintColour(value);
    return rgb ? QColor(rgb->red, rgb->green, rgb->blue) : QColor();
}

void setUpTable(QTableWidget* table, const QStringList& headers) {
    table->setColumnCount(static_cast<int>(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    // From here on setItem() in the sort column can move its row at once, which is why refresh()
    // switches sorting off while it fills a table.
    table->setSortingEnabled(true);
}

} // namespace

// Builds and connects the controls but loads no employees: the tables stay empty until refresh()
// runs. The widgets get the dialog as parent, which deletes them with it.
PresenceOverviewDialog::PresenceOverviewDialog(AppContext& context, QObject* timer, QWidget* parent)
    : ui::FormDialog(parent), edt_Suche(new QLineEdit(this)), cmb_Status(new QComboBox(this)),
      tbl_Uebersicht(new QTableWidget(this)),
      lbl_Geplant(new QLabel(QStringLiteral("Geplante Abwesenheiten:"), this)),
      tbl_Geplant(new QTableWidget(this)),
      btn_Export(new QPushButton(QStringLiteral("CSV-&Export …"), this)),
      btn_Schliessen(new QPushButton(QStringLiteral("&Schließen"), this)), context_(context) {
    setObjectName(QStringLiteral("PresenceOverviewDialog"));
    setWindowTitle(QStringLiteral("An-/Abwesenheitsübersicht"));
    edt_Suche->setObjectName(QStringLiteral("edt_Suche"));
    edt_Suche->setPlaceholderText(QStringLiteral("Suchen …"));
    edt_Suche->setClearButtonEnabled(true);
    cmb_Status->setObjectName(QStringLiteral("cmb_Status"));
    tbl_Uebersicht->setObjectName(QStringLiteral("tbl_Uebersicht"));
    tbl_Geplant->setObjectName(QStringLiteral("tbl_Geplant"));
    btn_Export->setObjectName(QStringLiteral("btn_Export"));
    btn_Schliessen->setObjectName(QStringLiteral("btn_Schliessen"));

    setUpTable(tbl_Uebersicht,
               {QStringLiteral("Name"), QStringLiteral("Status"), QStringLiteral("seit"),
                QStringLiteral("bis"), QStringLiteral("Abteilung"), QStringLiteral("Telefon"),
                QStringLiteral("E-Mail")});
    setUpTable(tbl_Geplant,
               {QStringLiteral("Name"), QStringLiteral("Status"), QStringLiteral("von"),
                QStringLiteral("bis"), QStringLiteral("Bemerkung")});
    // Sets the starting order: by name here, by "von" in the lower table. refresh() names no
    // column of its own, so a column the user clicks later stays in force.
    tbl_Uebersicht->sortByColumn(0, Qt::AscendingOrder);
    tbl_Geplant->sortByColumn(2, Qt::AscendingOrder);

    auto* filters = new QHBoxLayout;
    auto* searchLabel = new QLabel(QStringLiteral("S&uche:"), this);
    searchLabel->setBuddy(edt_Suche);
    auto* statusLabel = new QLabel(QStringLiteral("S&tatus:"), this);
    statusLabel->setBuddy(cmb_Status);
    filters->addWidget(searchLabel);
    filters->addWidget(edt_Suche, 1);
    filters->addWidget(statusLabel);
    filters->addWidget(cmb_Status);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btn_Export);
    buttons->addStretch(1);
    buttons->addWidget(btn_Schliessen);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(tbl_Uebersicht, 3);
    layout->addWidget(lbl_Geplant);
    layout->addWidget(tbl_Geplant, 1);
    layout->addLayout(buttons);
    resize(900, 540);
    setFirstControl(edt_Suche);

    // Filled before the connections are made, so that adding the entries doesn't run
    // applyFilter().
    fillStatusFilter();
    connect(edt_Suche, &QLineEdit::textChanged, this,
            guarded(this, &PresenceOverviewDialog::applyFilter));
    connect(cmb_Status, &QComboBox::currentIndexChanged, this,
            guarded(this, &PresenceOverviewDialog::applyFilter));
    connect(tbl_Uebersicht, &QTableWidget::cellDoubleClicked, this,
            guarded([this](int row, int) { writeMessageTo(row); }));
    connect(btn_Export, &QPushButton::clicked, this,
            guarded(this, &PresenceOverviewDialog::exportClick));
    connect(btn_Schliessen, &QPushButton::clicked, this, &QDialog::accept);
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(f5, &QShortcut::activated, this, guarded(this, &PresenceOverviewDialog::refresh));
    // The cast gives null for a null `timer` and for an object that isn't a QTimer; no timer
    // connection is made then.
    if (auto* boardTimer = qobject_cast<QTimer*>(timer))
        connect(boardTimer, &QTimer::timeout, this,
                guarded(
                    [this] {
                        // The timer goes on while the dialog is hidden; this test spares the
                        // queries during that time.
                        if (isVisible())
                            refresh();
                    },
                    ReportOrigin::Timer));
}

// The item data is the catalogue index, 1 for the first status, and "alle" carries 0, which
// overviewRowMatches() takes as any status. The index is held against the shown entry of a row, so
// it must stay the catalogue position and not become the ID of a status.
void PresenceOverviewDialog::fillStatusFilter() {
    const RuntimeState& state = *context_.state;
    cmb_Status->clear();
    cmb_Status->addItem(QStringLiteral("alle"), 0);
    for (int k = 1; k <= state.StatusCount(); ++k)
        cmb_Status->addItem(state.entry(k).Bezeichnung, k);
}

// Rebuilds both tables from a fresh read. The filter comes last, because rows are hidden by
// position and the employees may stand at other positions by then.
void PresenceOverviewDialog::refresh() {
    const RuntimeState& state = *context_.state;
    const std::unique_ptr<db::QueryDataset> query =
        context_.dataModule->createEmployeeQuery(QStringLiteral("Select * From Mitarbeiter"));
    query->open();
    std::vector<board::OverviewEmployee> employees;
    std::map<std::int32_t, QString> names;
    for (query->first(); !query->eof(); query->next()) {
        board::OverviewEmployee employee;
        employee.row = employeeRowOf(*query);
        employee.Abteilung = query->fieldByName(QStringLiteral("Abteilung")).asString();
        employee.Telefon = query->fieldByName(QStringLiteral("Telefon")).asString();
        employee.EMail = query->fieldByName(QStringLiteral("EMail")).asString();
        // Without a Vorname the comma is left out too. This has to come before the move below,
        // which may leave the strings empty.
        names[employee.row.ID] =
            employee.row.Vorname.isEmpty()
                ? employee.row.Nachname
                : employee.row.Nachname + QStringLiteral(", ") + employee.row.Vorname;
        employees.push_back(std::move(employee));
    }
    query->close();
    const std::vector<board::PlannedAbsence> absences =
        board::readAbsences(*context_.dataModule->con1);
    // One moment serves both tables, so that an absence beginning just now isn't judged by two
    // different times.
    const QDateTime now = context_.clock->now();
    rows_ = board::overviewRows(state.statusCatalogue(), employees, absences, now);

    // With sorting on, setItem() in the sort column could move the row before its other cells are
    // set, and these would land in another employee's row.
    tbl_Uebersicht->setSortingEnabled(false);
    // Existing rows are reused; setItem() deletes the item it replaces.
    tbl_Uebersicht->setRowCount(static_cast<int>(rows_.size()));
    for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
        const board::OverviewRow& row = rows_[static_cast<std::size_t>(r)];
        QTableWidgetItem* name = textItem(row.name);
        name->setData(employeeIdRole, row.employeeId);
        tbl_Uebersicht->setItem(r, 0, name);
        QTableWidgetItem* status = textItem(row.status);
        const StatusEntry& entry = state.entry(row.displayIndex);
        // Entries without QuickLaunch keep the table's own colours, and so do those whose Farbe
        // gives no colour.
        if (entry.QuickLaunch) {
            const QColor from = qColour(entry.Farbe);
            const QColor to = qColour(entry.Farbebis);
            if (from.isValid()) {
                QLinearGradient gradient(0, 0, 1, 0);
                // ObjectMode makes the coordinates fractions of the painted area, so 0 to 1 runs
                // from its left edge to its right edge whatever the column's width.
                gradient.setCoordinateMode(QGradient::ObjectMode);
                gradient.setColorAt(0, from);
                // Without an end colour the start colour is used twice, which gives a plain cell.
                gradient.setColorAt(1, to.isValid() ? to : from);
                status->setBackground(QBrush(gradient));
                // The start colour alone decides. Lightness runs from 0 to 255: a dark blue of (0,
                // 0, 128) has about 64 and gets white text, (0, 0, 255) has about 127 and gets
                // black.
                status->setForeground(from.lightness() < 110 ? Qt::white : Qt::black);
            }
        }
        tbl_Uebersicht->setItem(r, 1, status);
        tbl_Uebersicht->setItem(r, 2, dateItem(row.since));
        tbl_Uebersicht->setItem(r, 3, dateItem(row.until));
        tbl_Uebersicht->setItem(r, 4, textItem(row.abteilung));
        tbl_Uebersicht->setItem(r, 5, textItem(row.telefon));
        tbl_Uebersicht->setItem(r, 6, textItem(row.email));
    }
    // Switching sorting on sorts at once by the column and order marked in the header, so the
    // user's choice survives a refresh.
    tbl_Uebersicht->setSortingEnabled(true);
    tbl_Uebersicht->resizeColumnsToContents();

    const std::vector<board::PlannedAbsence> coming = board::comingAbsences(absences, 0, now);
    tbl_Geplant->setSortingEnabled(false);
    // Emptied and built up row by row, since absences without an employee are skipped and the
    // final count isn't known beforehand.
    tbl_Geplant->setRowCount(0);
    for (const board::PlannedAbsence& absence : coming) {
        const auto name = names.find(absence.MAID);
        if (name == names.end())
            continue; // the employee is gone
        const int r = tbl_Geplant->rowCount();
        tbl_Geplant->insertRow(r);
        tbl_Geplant->setItem(r, 0, textItem(name->second));
        tbl_Geplant->setItem(
            r, 1,
            textItem(state.entry(board::statusIndexOf(state.statusCatalogue(), absence.Status, 1))
                         .Bezeichnung));
        tbl_Geplant->setItem(r, 2, dayItem(absence.Von));
        tbl_Geplant->setItem(r, 3, dayItem(absence.Bis));
        tbl_Geplant->setItem(r, 4, textItem(absence.Bemerkung));
    }
    tbl_Geplant->setSortingEnabled(true);
    tbl_Geplant->resizeColumnsToContents();
    lbl_Geplant->setVisible(board::hasAbsenceTable(*context_.dataModule->con1));
    // isVisible() would be false as long as the dialog itself isn't shown; isVisibleTo(this) tells
    // what was just set on the label.
    tbl_Geplant->setVisible(lbl_Geplant->isVisibleTo(this));
    applyFilter();
}

// Hides the rows that don't match and shows the others again, judging by rows_ rather than by the
// cell texts. The map holds pointers into rows_, so it must not be kept beyond this call:
// refresh() replaces the vector.
void PresenceOverviewDialog::applyFilter() {
    const QString search = edt_Suche->text();
    const int status = cmb_Status->currentData().toInt();
    std::map<std::int32_t, const board::OverviewRow*> byId;
    for (const board::OverviewRow& row : rows_)
        byId[row.employeeId] = &row;
    for (int r = 0; r < tbl_Uebersicht->rowCount(); ++r) {
        const auto found = byId.find(tbl_Uebersicht->item(r, 0)->data(employeeIdRole).toInt());
        const bool shown =
            found != byId.end() && board::overviewRowMatches(*found->second, search, status);
        tbl_Uebersicht->setRowHidden(r, !shown);
    }
}

// Goes through the table from top to bottom, so the result follows the current sort order, and
// returns copies, which a later refresh() doesn't touch.
std::vector<board::OverviewRow> PresenceOverviewDialog::shownRows() const {
    std::map<std::int32_t, const board::OverviewRow*> byId;
    for (const board::OverviewRow& row : rows_)
        byId[row.employeeId] = &row;
    std::vector<board::OverviewRow> shown;
    for (int r = 0; r < tbl_Uebersicht->rowCount(); ++r) {
        if (tbl_Uebersicht->isRowHidden(r))
            continue;
        const auto found = byId.find(tbl_Uebersicht->item(r, 0)->data(employeeIdRole).toInt());
        if (found != byId.end())
            shown.push_back(*found->second);
    }
    return shown;
}

bool PresenceOverviewDialog::exportTo(const QString& path) {
    const std::vector<board::OverviewRow> rows = shownRows();
    QFile file(path);
    // Built before the file is opened, because opening truncates what was there.
    const QByteArray bytes = board::overviewCsv(rows, QLocale());
    // Evaluated from left to right: bytes are written if the file opened, and flushed if all were
    // taken. QFile buffers, so a full disk may not show before flush().
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !file.flush()) {
        ui::TaskDialog::show(this, QStringLiteral("Fehler!"),
                             QStringLiteral("Die Datei %1 konnte nicht geschrieben werden:\r\n%2")
                                 .arg(path, file.errorString()),
                             ui::TaskDialog::Icon::Error);
        return false;
    }
    return true;
}

void PresenceOverviewDialog::exportClick() {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Übersicht exportieren"),
                                                      QStringLiteral("Anwesenheit.csv"),
                                                      QStringLiteral("CSV-Dateien (*.csv)"));
    // The path is empty when the user cancels. The result of exportTo() isn't needed here, as it
    // reports a failure to the user itself.
    if (!path.isEmpty())
        exportTo(path);
}

void PresenceOverviewDialog::writeMessageTo(int tableRow) {
    RuntimeState& state = *context_.state;
    const QTableWidgetItem* name = tbl_Uebersicht->item(tableRow, 0);
    // The double-click is connected for every user, so the right to write messages is checked
    // here, along with an empty cell and a context without messages.
    if (!name || !state.CanWriteMessages || !context_.messages)
        return;
    // writeMessage() takes no recipient, so the selection is set first.
    // TeamBoard::setColleagueStatus() reads the same field and will act on this employee too until
    // another is selected.
    state.SelectedEmployeeId = name->data(employeeIdRole).toInt();
    context_.messages->writeMessage();
}

} // namespace tavorin
