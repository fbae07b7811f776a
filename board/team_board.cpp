/*
 * Draws the watched colleagues as pairs of panels, a coloured status strip and a name panel, keeps
 * them up to date and writes status changes to the Mitarbeiter table. buildBoard() creates the
 * panels and the bookkeeping; refreshBoard() reads the employees again when the database or the
 * list has changed and redraws entries that differ from the bookkeeping. A click on a name panel
 * stores the employee in RuntimeState::SelectedEmployeeId and opens the menu, and
 * setColleagueStatus() acts on that selection. Panels are found again by object name, so names and
 * bookkeeping must agree.
 */
#include "board/team_board.h"

#include "board/absence_store.h"
#include "board/status_until_dialog.h"
#include "board/team_selection_dialog.h"
#include "core/app_context.h"
#include "core/error_report.h"
#include "core/owned_components.h"
#include "core/runtime_state.h"
#include "db/connection.h"
#include "db/data_module.h"
#include "db/dataset.h"
#include "platform/clock.h"
#include "ui/glow_button.h"
#include "ui/styled_panel.h"
#include "ui/task_dialog.h"

#include <QLocale>
#include <QMenu>

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_map>

namespace tavorin {

namespace {

// The property in which buildBoard() leaves the plain employee ID on a name panel, for
// MAButtonClick() to read.
const char employeeIdProperty[] = "employeeId";

QString employeeRowSql(std::int32_t employeeId) {
    return QStringLiteral("Select * From Mitarbeiter where id=") + QString::number(employeeId);
}

QColor toQColor(ColourValue colour) {
    const std::optional<Rgb> rgb = paintColour(colour);
    if (!rgb)
        return {}; // no colour: the panel shows what lies behind
    return QColor(rgb->red, rgb->green, rgb->blue);
}

// Packs red into the low byte, then green, then blue: red 255, green 128, blue 0 gives 0x0080FF.
// An invalid colour becomes clNone, and the alpha value is dropped.
ColourValue toColourValue(const QColor& colour) {
    if (!colour.isValid())
        return clNone;
    return static_cast<ColourValue>(colour.blue()) << 16 |
           static_cast<ColourValue>(colour.green()) << 8 | static_cast<ColourValue>(colour.red());
}

} // namespace

// Expects the dataset to stand on a row and to have these columns. A NULL in Status,
// StatusDateTime or StatusBis leaves the default of EmployeeRow in place instead of a converted
// value. The presence overview reads its employees through this too, so a change here reaches
// both.
board::EmployeeRow employeeRowOf(db::Dataset& dataset) {
    board::EmployeeRow row;
    row.ID = dataset.fieldByName(QStringLiteral("ID")).asInteger();
    row.Nachname = dataset.fieldByName(QStringLiteral("Nachname")).asString();
    row.Vorname = dataset.fieldByName(QStringLiteral("Vorname")).asString();
    const db::Field status = dataset.fieldByName(QStringLiteral("Status"));
    if (!status.isNull())
        row.Status = status.asInteger();
    const db::Field since = dataset.fieldByName(QStringLiteral("StatusDateTime"));
    if (!since.isNull())
        row.StatusDateTime = since.asDateTime();
    const db::Field until = dataset.fieldByName(QStringLiteral("StatusBis"));
    if (!until.isNull())
        row.StatusBis = until.asDateTime();
    return row;
}

TeamBoard::TeamBoard(AppContext& context, MainWindowWidgets widgets, QObject* parent)
    : QObject(parent), context_(context), widgets_(widgets) {
    // A button handed in by the caller comes first, then an existing direct child named btn_2; if
    // there is neither, a hidden one is created. It gives the colleague menu a place to drop down
    // from: MAButtonClick() lays it over the clicked panel.
    colleagueMenuAnchor_ = widgets_.colleagueMenuAnchor;
    if (!colleagueMenuAnchor_)
        colleagueMenuAnchor_ = widgets_.boardArea->findChild<ui::GlowButton*>(
            QStringLiteral("btn_2"), Qt::FindDirectChildrenOnly);
    if (!colleagueMenuAnchor_) {
        colleagueMenuAnchor_ = new ui::GlowButton(widgets_.boardArea);
        colleagueMenuAnchor_->setObjectName(QStringLiteral("btn_2"));
        colleagueMenuAnchor_->hide();
    }
    colleagueMenuAnchor_->setDropDownMenu(widgets_.colleagueMenu);
    colleagueMenuAnchor_->setDropDownSplit(false);
}

TeamBoard::~TeamBoard() = default;

QString TeamBoard::employeeGoneTitle() {
    return QStringLiteral("Fehler!");
}

QString TeamBoard::employeeGoneText() {
    return QStringLiteral("Dieser Mitarbeiter wurde inzwischen gelöscht.\r\n"
                          "Sein Status wurde nicht gesetzt.");
}

// Looks among the direct children of the board area and gives null if the employee has no strip
// there, so callers must allow for that.
ui::StyledPanel* TeamBoard::statusStrip(std::int32_t employeeId) const {
    return widgets_.boardArea->findChild<ui::StyledPanel*>(board::statusStripName(employeeId),
                                                           Qt::FindDirectChildrenOnly);
}

ui::StyledPanel* TeamBoard::namePanel(std::int32_t employeeId) const {
    return widgets_.boardArea->findChild<ui::StyledPanel*>(board::namePanelName(employeeId),
                                                           Qt::FindDirectChildrenOnly);
}

// Tries the board area's components first, then searches the board area, the header bar and the
// window with their descendants. The first hit wins; null if there is none.
ui::StyledPanel* TeamBoard::ownPanel(const QString& name) const {
    // The own panels belong to the board area but are shown in the header bar.
    if (auto* panel = findComponent<ui::StyledPanel>(widgets_.boardArea, name))
        return panel;
    for (QWidget* owner : {widgets_.boardArea, widgets_.headerBar, widgets_.window}) {
        if (!owner)
            continue;
        if (auto* panel = owner->findChild<ui::StyledPanel*>(name))
            return panel;
    }
    return nullptr;
}

// The background colours handed to statusColours() and planBoard(). A header bar that isn't a
// StyledPanel has a single colour, which then stands for both ends of the gradient.
board::StatusColours TeamBoard::headerBarColours() const {
    if (const auto* header = qobject_cast<const ui::StyledPanel*>(widgets_.headerBar))
        return {toColourValue(header->color()), toColourValue(header->colorTo())};
    const QColor window = widgets_.headerBar->palette().window().color();
    return {toColourValue(window), toColourValue(window)};
}

// Accepts null, as the lookups by name may find nothing.
void TeamBoard::paintStatus(ui::StyledPanel* panel, int displayIndex) const {
    if (!panel)
        return;
    const board::StatusColours colours =
        board::statusColours(context_.state->statusCatalogue(), displayIndex, headerBarColours());
    panel->setColor(toQColor(colours.Color));
    panel->setColorTo(toQColor(colours.ColorTo));
}

// Finds the panels through the bookkeeping, so it must run before the entries are replaced; panels
// whose entry is lost would stay on the board area. A panel that is no longer found is passed
// over, since deleting null does nothing.
void TeamBoard::destroyBoard() {
    for (const board::BoardEntry& entry : bookkeeping_.entries) {
        // Deleted at once, so that the new board's panels can take the same names.
        delete namePanel(entry.employeeId);
        delete statusStrip(entry.employeeId);
    }
    bookkeeping_.entries.clear();
}

// Reads the watch list and the watched employees, lets planBoard() work out positions, colours and
// texts, and creates the panels from that plan. The old panels are removed before the first query
// runs.
void TeamBoard::buildBoard() {
    RuntimeState& state = *context_.state;
    db::DataModule& dm = *context_.dataModule;
    QWidget& window = *widgets_.window;

    // Cleared here and set at the very end, so a build broken off by a failing query leaves it
    // false.
    bookkeeping_.BoardBuilt = false;
    destroyBoard();
    bookkeeping_.ColumnCount = board::columnCount(window.width(), state.ButtonWidth);
    bookkeeping_.LastRowIndex = 0;

    // The query object belongs to the data module, so it gets its SQL anew here and is closed as
    // soon as the rows are copied.
    db::QueryDataset& watchQuery = *dm.qry_MAListe;
    watchQuery.setSql(QStringLiteral("Select * From MAAnzeige where maid=") +
                      QString::number(state.CurrentEmployeeId));
    watchQuery.open();
    std::vector<board::WatchRow> watchRows;
    for (watchQuery.first(); !watchQuery.eof(); watchQuery.next()) {
        board::WatchRow row;
        row.ID = watchQuery.fieldByName(QStringLiteral("ID")).asInteger();
        const db::Field watched = watchQuery.fieldByName(QStringLiteral("AnzeigeMAID"));
        if (!watched.isNull())
            row.AnzeigeMAID = watched.asInteger();
        watchRows.push_back(row);
    }
    watchQuery.close();
    const std::vector<std::int32_t> watchedIds = board::watchedEmployeeIds(std::move(watchRows));

    // Done before the window size goes into the plan: a window 40 high enters it with 60. An empty
    // watch list leaves the height alone.
    if (!watchedIds.empty() && window.height() < 60)
        window.resize(window.width(), 60);

    // One query for all watched colleagues; the plan puts their rows in watch-list order.
    std::vector<board::EmployeeRow> employees;
    employees.reserve(watchedIds.size());
    // An empty list would make "ID in ()", which standard SQL doesn't allow.
    if (!watchedIds.empty()) {
        const std::unique_ptr<db::QueryDataset> employeeQuery =
            dm.createEmployeeQuery(QStringLiteral("Select * From Mitarbeiter where ID in (") +
                                   board::idList(watchedIds) + QStringLiteral(")"));
        employeeQuery->open();
        for (employeeQuery->first(); !employeeQuery->eof(); employeeQuery->next())
            employees.push_back(employeeRowOf(*employeeQuery));
        employeeQuery->close();
    }

    board::BuildInputs inputs;
    inputs.catalogue = state.statusCatalogue();
    inputs.metrics = {state.ButtonWidth, state.StatusWidth, state.SeparatorWidth};
    inputs.nameDisplay = state.NameDisplay;
    inputs.headerBar = headerBarColours();
    inputs.clientSize = {window.width(), window.height()};
    inputs.now = context_.clock->now();
    inputs.locale = QLocale();
    const std::vector<board::PlannedAbsence> absences = plannedAbsences();
    inputs.absences = absences;
    const board::BoardPlan plan = board::planBoard(watchedIds, employees, inputs);

    // Worked out once for all strips: the border of the header panel, or the mid tone of the
    // palette when the header bar is another kind of widget.
    const QColor headerBorder = [&] {
        if (const auto* header = qobject_cast<const ui::StyledPanel*>(widgets_.headerBar))
            return header->borderColor();
        return widgets_.headerBar->palette().mid().color();
    }();
    for (const board::PlannedButton& button : plan.buttons) {
        const board::Rect& s = button.placement.statusStrip;
        // The board area is the parent of both panels and would delete them with itself;
        // destroyBoard() deletes them earlier, by name.
        auto* strip = new ui::StyledPanel(widgets_.boardArea);
        strip->setObjectName(board::statusStripName(button.employeeId));
        strip->setTag(static_cast<int>(board::statusStripTag(button.employeeId)));
        strip->setGeometry(s.left, s.top, s.width, s.height);
        strip->setBorderWidth(1);
        strip->setBorderColor(headerBorder);
        strip->setColor(toQColor(button.colours.Color));
        strip->setColorTo(toQColor(button.colours.ColorTo));
        strip->setCursor(Qt::PointingHandCursor);
        strip->show();

        const board::Rect& n = button.placement.namePanel;
        auto* name = new ui::StyledPanel(widgets_.boardArea);
        name->setProperty(employeeIdProperty, button.employeeId);
        // The right is checked while building, so a change of CanWriteMessages takes effect on the
        // panels with the next buildBoard(). The panel is the sender, so the connection ends with
        // it and the captured pointer isn't used afterwards.
        if (state.CanWriteMessages)
            connect(name, &ui::StyledPanel::clicked, this,
                    guarded([this, name] { MAButtonClick(name); }));
        name->setGeometry(n.left, n.top, n.width, n.height);
        name->setTag(static_cast<int>(board::namePanelTag(button.employeeId)));
        name->setObjectName(board::namePanelName(button.employeeId));
        name->setStyler(context_.panelStyler);
        name->setBorderWidth(1);
        name->setHint(button.hint);
        name->setCursor(Qt::PointingHandCursor);
        if (button.caption)
            name->setCaption(*button.caption);
        name->show();
    }
    // New child widgets are stacked above older ones, so the anchor would otherwise lie beneath
    // the panels just made.
    if (!plan.buttons.empty())
        colleagueMenuAnchor_->raise();

    // Replaces the whole bookkeeping, BoardBuilt included, which is why the flag has to be set
    // after this line.
    bookkeeping_ = plan.bookkeeping;
    window.resize(plan.clientSize.width, plan.clientSize.height);
    bookkeeping_.BoardBuilt = true;
}

std::vector<board::PlannedAbsence> TeamBoard::plannedAbsences() {
    return board::readAbsences(*context_.dataModule->con1);
}

// Redraws the entries for which needsRedraw() finds a difference. Goes by the rows read, so an
// entry whose employee has no row keeps its panels as they are.
void TeamBoard::refreshBoard() {
    if (bookkeeping_.entries.empty())
        return;
    const RuntimeState& state = *context_.state;
    db::DataModule& dm = *context_.dataModule;
    const QString ids = board::refreshIdList(bookkeeping_.entries);
    // Taken before the rows are read: a commit meanwhile makes the next refresh read again.
    const std::uint64_t version = dm.con1->contentVersion();
    // The last read serves again while both the content version of the connection and the list of
    // IDs are the same. A board with other colleagues thus forces a read even if no data has
    // changed.
    if (!lastRead_ || !lastRead_->holdsFor(version, ids)) {
        // Dropped before the query and filled once the new read is complete, so a failed read
        // leaves nothing behind and the next refresh tries again.
        lastRead_.reset();
        auto read = std::make_shared<board::RefreshRead>();
        const std::unique_ptr<db::QueryDataset> query = dm.createEmployeeQuery(
            QStringLiteral("Select * From Mitarbeiter where ID in (") + ids + QStringLiteral(")"));
        query->open();
        read->rows.reserve(static_cast<std::size_t>(query->recordCount()));
        for (query->first(); !query->eof(); query->next())
            read->rows.push_back(employeeRowOf(*query));
        read->absences = plannedAbsences();
        read->contentVersion = version;
        read->idList = ids;
        lastRead_ = std::move(read);
    }
    // A share of its own keeps the rows alive through the loop, even if a slot on entryRedrawn()
    // leads to another refresh that replaces lastRead_.
    const std::shared_ptr<const board::RefreshRead> read = lastRead_;
    // Taken at every refresh, even when the rows are reused: a "bis" that passes or an absence
    // that begins changes the shown status without any change in the database.
    const QDateTime now = context_.clock->now();
    // Entries by employee, so that each row finds its entries at once.
    std::unordered_multimap<std::int32_t, std::size_t> entriesOf;
    // A multimap allows for an employee with several entries: if employee 7 stands at positions 0
    // and 3, equal_range(7) yields both.
    entriesOf.reserve(bookkeeping_.entries.size());
    for (std::size_t i = 0; i < bookkeeping_.entries.size(); ++i)
        entriesOf.emplace(bookkeeping_.entries[i].employeeId, i);
    for (const board::EmployeeRow& row : read->rows) {
        const auto [first, last] = entriesOf.equal_range(row.ID);
        if (first == last)
            continue;
        // Worked out once per row and used for all entries of that employee.
        const board::ShownStatus shown =
            board::shownStatus(state.statusCatalogue(), row, read->absences, now);
        for (auto it = first; it != last; ++it) {
            board::BoardEntry& entry = bookkeeping_.entries[it->second];
            if (!board::needsRedraw(bookkeeping_, entry, row, shown))
                continue;
            // Recorded before drawing, so that a refresh started from a slot on entryRedrawn()
            // already finds the new state in the bookkeeping.
            board::recordDrawn(bookkeeping_, entry, row, shown);
            Buttonaktualisieren(entry.employeeId, shown, row);
        }
    }
}

// Brings the panels of one employee into line with `shown`: strip colours, tooltip and caption.
// The panels are looked up by name and may be absent; entryRedrawn() is emitted in either case.
void TeamBoard::Buttonaktualisieren(std::int32_t TAGID, const board::ShownStatus& shown,
                                    const board::EmployeeRow& row) {
    const RuntimeState& state = *context_.state;
    const QString& bezeichnung = state.entry(shown.displayIndex).Bezeichnung;
    paintStatus(statusStrip(TAGID), shown.displayIndex);
    if (ui::StyledPanel* name = namePanel(TAGID)) {
        name->setHint(board::shownHintText(bezeichnung, shown, row.StatusDateTime,
                                           context_.clock->now(), QLocale()));
        // Without a value the panel keeps the caption it has.
        if (const auto caption =
                board::captionText(state.NameDisplay, row.Nachname, row.Vorname, bezeichnung))
            name->setCaption(*caption);
    }
    emit entryRedrawn(TAGID);
}

void TeamBoard::MAButtonClick(ui::StyledPanel* sender) {
    if (!sender)
        return;
    // Set before the menu opens, so that a choice leading to setColleagueStatus() finds the right
    // employee.
    context_.state->SelectedEmployeeId = sender->property(employeeIdProperty).toInt();
    colleagueMenuAnchor_->setGeometry(sender->geometry());
    colleagueMenuAnchor_->dropDown();
}

// Fetches the one row and puts it in edit mode. The caller owns the dataset and completes the
// change with writeStatus(), which posts it. Null means that the employee is gone and the user has
// been told, so callers just return.
std::unique_ptr<db::Dataset> TeamBoard::editEmployeeRow(std::int32_t employeeId) {
    std::unique_ptr<db::Dataset> row =
        context_.dataModule->createEmployeeQuery(employeeRowSql(employeeId));
    row->open();
    row->first();
    if (row->eof()) {
        // Editing an empty result would append a new row in the colleague's place.
        ui::TaskDialog::show(widgets_.window, employeeGoneTitle(), employeeGoneText(),
                             ui::TaskDialog::Icon::Error);
        return nullptr;
    }
    row->edit();
    return row;
}

// Expects a row in edit mode and an index already checked against the catalogue. One reading of
// the clock serves both as StatusDateTime and for tiedUntil(), so start and end refer to the same
// moment.
void TeamBoard::writeStatus(db::Dataset& row, int catalogueIndex,
                            const std::optional<QDateTime>& until) {
    const QDateTime now = context_.clock->now();
    // The table stores the ID of the status, not its position in the catalogue: entry 2 with ID 7
    // writes 7. statusIndexOf() turns the ID back into a position when the row is shown.
    row.fieldByName(QStringLiteral("Status")).setValue(context_.state->entry(catalogueIndex).ID);
    row.fieldByName(QStringLiteral("StatusDateTime")).setValue(now);
    // A status without "bis" is open: an earlier "bis" must not end it.
    row.fieldByName(QStringLiteral("StatusBis"))
        .setValue(until ? QVariant(board::tiedUntil(*until, now)) : QVariant());
    row.post();
}

// The open form: writeStatus() gets no end and sets StatusBis to NULL.
void TeamBoard::setOwnStatus(int catalogueIndex) {
    setOwnStatus(catalogueIndex, std::nullopt);
}

// Writes the user's own status and repaints the two own panels directly, without waiting for a
// refresh. An index outside 1 to StatusCount() is ignored before anything changes.
void TeamBoard::setOwnStatus(int k, const std::optional<QDateTime>& until) {
    RuntimeState& state = *context_.state;
    if (k < 1 || k > state.StatusCount())
        return;
    state.CurrentStatusIndex = k;
    const std::unique_ptr<db::Dataset> dataset = editEmployeeRow(state.CurrentEmployeeId);
    if (!dataset)
        return;
    writeStatus(*dataset, k, until);
    // Read back from the row just posted, so the colour and the name come from what the dataset
    // holds rather than from the parameters.
    const board::EmployeeRow row = employeeRowOf(*dataset);
    const int g = board::statusIndexOf(state.statusCatalogue(), row.Status, 1);
    paintStatus(ownPanel(QStringLiteral("MyStatus")), g);
    if (ui::StyledPanel* name = ownPanel(QStringLiteral("MyNameButt"))) {
        if (const auto text = board::ownNameText(state.MyNameDisplay, row.Nachname, row.Vorname,
                                                 state.entry(state.CurrentStatusIndex).Bezeichnung))
            name->setCaption(*text);
    }
}

void TeamBoard::setColleagueStatus(int catalogueIndex) {
    setColleagueStatus(catalogueIndex, std::nullopt);
}

// Does for the selected colleague what setOwnStatus() does for the user, but repaints the panels
// on the board. An index out of range changes nothing.
void TeamBoard::setColleagueStatus(int k, const std::optional<QDateTime>& until) {
    const RuntimeState& state = *context_.state;
    if (k < 1 || k > state.StatusCount())
        return;
    // Copied once, so that the write, the repaint and the signal concern the same employee even if
    // the selection changes meanwhile.
    const std::int32_t colleague = state.SelectedEmployeeId;
    const std::unique_ptr<db::Dataset> dataset = editEmployeeRow(colleague);
    if (!dataset)
        return;
    writeStatus(*dataset, k, until);
    const board::EmployeeRow row = employeeRowOf(*dataset);
    // What the board shows of the row just written, without planned absences or the day rule:
    // the status chosen, with its "bis".
    board::ShownStatus shown =
        board::shownStatus(state.statusCatalogue(), row, {}, row.StatusDateTime);
    // The index is set from the stored status; the rest of `shown` still comes from shownStatus()
    // and goes into the tooltip.
    shown.displayIndex = board::statusIndexOf(state.statusCatalogue(), row.Status, 1);
    // The bookkeeping keeps the earlier status, so the next refresh draws this entry once more.
    // The tooltip is renewed here already, so that it never contradicts the new colours.
    paintStatus(statusStrip(colleague), shown.displayIndex);
    if (ui::StyledPanel* name = namePanel(colleague)) {
        const QString& bezeichnung = state.entry(shown.displayIndex).Bezeichnung;
        name->setHint(board::shownHintText(bezeichnung, shown, row.StatusDateTime,
                                           context_.clock->now(), QLocale()));
        if (const auto caption =
                board::captionText(state.NameDisplay, row.Nachname, row.Vorname, bezeichnung))
            name->setCaption(*caption);
        // Emitted here when there is a name panel, unlike in Buttonaktualisieren(), where it
        // doesn't depend on one.
        emit entryRedrawn(colleague);
    }
}

// Asks for a status with its end and passes the answer to the matching setter. Cancelling writes
// nothing.
void TeamBoard::statusUntilClick(bool colleague) {
    const RuntimeState& state = *context_.state;
    StatusUntilDialog dialog(state.statusCatalogue(), *context_.clock, widgets_.window);
    // For a colleague the list starts at the first entry. For the user it starts at his current
    // status, or at the first entry when CurrentStatusIndex is below 1.
    dialog.setStatus(colleague ? 1 : std::max(1, state.CurrentStatusIndex));
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (colleague)
        setColleagueStatus(dialog.status(), dialog.until());
    else
        setOwnStatus(dialog.status(), dialog.until());
}

void TeamBoard::teamSelection() {
    TeamSelectionDialog* form = context_.teamSelectionDialog;
    // A dialog supplied by the context has precedence. Otherwise one is created at the first call
    // and kept for later ones.
    if (!form) {
        if (!ownTeamSelectionDialog_)
            ownTeamSelectionDialog_ = new TeamSelectionDialog(context_, widgets_.window);
        form = ownTeamSelectionDialog_;
    }
    form->chooseTeam(bookkeeping_.entries);
}

} // namespace tavorin
