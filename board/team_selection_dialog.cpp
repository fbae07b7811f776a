/*
 * Lets the user sort employees between two lists and stores the right one as his board selection.
 * fillLists reads the employees into the left pair of lists and moves those already on the board
 * across. The buttons then shift entries between the pairs, with row n of a name list and row n of
 * its ID list meaning the same employee. Nothing reaches the database until saveClicked, which
 * turns the right ID list into numbers, saves them and has the board rebuilt from the stored rows.
 */
#include "board/team_selection_dialog.h"

#include "board/watch_list_store.h"
#include "core/app_context.h"
#include "core/error_report.h"
#include "core/runtime_state.h"
#include "core/subsystems.h"
#include "db/data_module.h"
#include "db/dataset.h"
#include "ui/glow_button.h"
#include "ui/panel_styler.h"
#include "ui/styled_panel.h"

#include <QListWidget>
#include <QStyledItemDelegate>

#include <memory>

namespace tavorin {

namespace {

// In pixels. A list 237 high has room for 18 whole rows (18 x 13 = 234), less what its frame
// takes.
constexpr int itemHeight = 13;

class FixedHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Only the height is overridden; the width still comes from the text.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), itemHeight};
    }
};

QListWidget* makeList(QWidget* parent, const char* name, const QRect& place, bool hidden) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setGeometry(place);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // A view does not take ownership of its delegate, so the list is made its parent and deletes
    // it.
    list->setItemDelegate(new FixedHeightDelegate(list));
    list->setVisible(!hidden);
    return list;
}

ui::GlowButton* makeButton(QWidget* parent, const char* name, const QString& caption,
                           const QRect& place) {
    auto* button = new ui::GlowButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(place);
    return button;
}

// Moves item `row` of a visible list and of its ID list to the end of the target pair.
void moveItem(QListWidget* from, QListWidget* fromIds, QListWidget* to, QListWidget* toIds,
              int row) {
    // Both texts are copied before anything is deleted, and both lists lose the same row, which
    // keeps names and IDs in step. takeItem hands the item over to the caller, hence the delete.
    to->addItem(from->item(row)->text());
    toIds->addItem(fromIds->item(row)->text());
    delete fromIds->takeItem(row);
    delete from->takeItem(row);
}

void moveSelected(QListWidget* from, QListWidget* fromIds, QListWidget* to, QListWidget* toIds) {
    const QList<QListWidgetItem*> selected = from->selectedItems();
    if (selected.isEmpty())
        return;
    // The row is looked up before the move, because moveItem deletes the selected item and leaves
    // the pointer in `selected` dangling.
    moveItem(from, fromIds, to, toIds, from->row(selected.front()));
    // Qt makes the next item current and selected; a second press would move someone nobody
    // chose.
    from->setCurrentItem(nullptr);
    from->clearSelection();
}

// Taking row 0 each time keeps the order: A, B moved to a list holding C gives C, A, B. An empty
// source list does nothing.
void moveAll(QListWidget* from, QListWidget* fromIds, QListWidget* to, QListWidget* toIds) {
    while (from->count() > 0)
        moveItem(from, fromIds, to, toIds, 0);
}

} // namespace

// The members are built in the order the header declares them, so background must stay declared
// first: the lists and buttons take it as their parent. Each hidden ID list lies over the right
// edge of its name list (195 + 25 = 20 + 200), which does no harm while it stays hidden.
TeamSelectionDialog::TeamSelectionDialog(AppContext& context, QWidget* parent)
    : ui::FormDialog(parent), background(new ui::StyledPanel(this)),
      availableList(makeList(background, "lst_addlist", {20, 20, 200, 237}, false)),
      availableIds(makeList(background, "lst_addlistid", {195, 20, 25, 237}, true)),
      chosenList(makeList(background, "lst_mylist", {264, 20, 200, 237}, false)),
      chosenIds(makeList(background, "lst_mylistid", {439, 20, 25, 237}, true)),
      addButton(makeButton(background, "btn_add", QStringLiteral(">"), {229, 20, 29, 30})),
      addAllButton(makeButton(background, "btn_addall", QStringLiteral(">>"), {229, 56, 29, 30})),
      removeButton(makeButton(background, "btn_remove", QStringLiteral("<"), {229, 92, 29, 30})),
      removeAllButton(
          makeButton(background, "btn_removeall", QStringLiteral("<<"), {229, 128, 29, 30})),
      saveButton(makeButton(background, "btn_speichern", QStringLiteral("&Speichern"),
                            {20, 263, 100, 30})),
      cancelButton(makeButton(background, "btn_abbrechen", QStringLiteral("A&bbrechen"),
                              {364, 263, 100, 30})),
      context_(context) {
    setObjectName(QStringLiteral("TForm5"));
    setWindowTitle(QStringLiteral("Team Auswahl:"));
    setWindowFlag(Qt::Tool, true);
    setFixedSize(486, 304);
    // The designed Tahoma 8 point, or its stand-in: the 13-pixel list items hold its capital
    // umlauts, which the desktop's larger default font cuts ("Öztürk" read "Oztürk").
    setFont(ui::PanelStyler::defaultFont());
    background->setObjectName(QStringLiteral("pnl_1"));
    background->setGeometry(0, 0, 486, 304);
    background->setStyler(context_.panelStyler);
    setFirstControl(availableList);

    // guarded turns an exception from a handler into an error report and drops the bool that
    // clicked passes.
    connect(addButton, &QAbstractButton::clicked, this,
            guarded(this, &TeamSelectionDialog::addClicked));
    connect(addAllButton, &QAbstractButton::clicked, this,
            guarded(this, &TeamSelectionDialog::addAllClicked));
    connect(removeButton, &QAbstractButton::clicked, this,
            guarded(this, &TeamSelectionDialog::removeClicked));
    connect(removeAllButton, &QAbstractButton::clicked, this,
            guarded(this, &TeamSelectionDialog::removeAllClicked));
    connect(saveButton, &QAbstractButton::clicked, this,
            guarded(this, &TeamSelectionDialog::saveClicked));
    connect(cancelButton, &QAbstractButton::clicked, this,
            guarded(this, &TeamSelectionDialog::cancelClicked));
}

// The lists are filled afresh on each call, so moves cancelled earlier are gone. If reading the
// employees throws, the dialog is not shown.
int TeamSelectionDialog::chooseTeam(std::span<const board::BoardEntry> shown) {
    fillLists(shown);
    return exec();
}

void TeamSelectionDialog::fillLists(std::span<const board::BoardEntry> shown) {
    availableList->clear();
    availableIds->clear();
    chosenList->clear();
    chosenIds->clear();

    const std::unique_ptr<db::QueryDataset> employees =
        context_.dataModule->createEmployeeQuery(QStringLiteral("Select * From Mitarbeiter"));
    employees->open();
    for (employees->first(); !employees->eof(); employees->next()) {
        availableList->addItem(
            board::teamListItemText(employees->fieldByName(QStringLiteral("Nachname")).asString(),
                                    employees->fieldByName(QStringLiteral("Vorname")).asString()));
        availableIds->addItem(
            QString::number(employees->fieldByName(QStringLiteral("ID")).asInteger()));
    }
    employees->close();

    // The right list starts from the board this window shows, not from a new reading of
    // MAAnzeige.
    for (const board::BoardEntry& entry : shown) {
        const QString id = QString::number(entry.employeeId);
        for (int n = 0; n < availableIds->count(); ++n) {
            if (availableIds->item(n)->text() == id) {
                moveItem(availableList, availableIds, chosenList, chosenIds, n);
                // The move has shortened the list being searched.
                break;
            }
        }
    }
}

void TeamSelectionDialog::addClicked() {
    moveSelected(availableList, availableIds, chosenList, chosenIds);
}

void TeamSelectionDialog::addAllClicked() {
    moveAll(availableList, availableIds, chosenList, chosenIds);
}

// A removed employee goes to the end of the left list, not back to his earlier place.
void TeamSelectionDialog::removeClicked() {
    moveSelected(chosenList, chosenIds, availableList, availableIds);
}

void TeamSelectionDialog::removeAllClicked() {
    moveAll(chosenList, chosenIds, availableList, availableIds);
}

std::vector<std::int32_t> TeamSelectionDialog::shownIds() const {
    std::vector<std::int32_t> ids;
    ids.reserve(static_cast<std::size_t>(chosenIds->count()));
    for (int n = 0; n < chosenIds->count(); ++n)
        ids.push_back(chosenIds->item(n)->text().toInt());
    return ids;
}

void TeamSelectionDialog::saveClicked() {
    // Nothing may rely on what a shared dataset holds from before the save.
    context_.dataModule->qry_MAListe->close();
    // Saving comes before buildBoard so that the board is rebuilt from the new rows. Should
    // buildBoard throw, the selection is already stored, but accept is not reached and the dialog
    // stays open.
    board::saveWatchList(*context_.dataModule->con1, context_.state->CurrentEmployeeId, shownIds());
    if (context_.board)
        context_.board->buildBoard();
    accept();
}

void TeamSelectionDialog::cancelClicked() {
    reject();
}

} // namespace tavorin
