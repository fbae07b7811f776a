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

constexpr int itemHeight = 13;

class FixedHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), itemHeight};
    }
};

QListWidget* makeList(QWidget* parent, const char* name, const QRect& place, bool hidden) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setGeometry(place);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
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
    to->addItem(from->item(row)->text());
    toIds->addItem(fromIds->item(row)->text());
    delete fromIds->takeItem(row);
    delete from->takeItem(row);
}

void moveSelected(QListWidget* from, QListWidget* fromIds, QListWidget* to, QListWidget* toIds) {
    const QList<QListWidgetItem*> selected = from->selectedItems();
    if (selected.isEmpty())
        return;
    moveItem(from, fromIds, to, toIds, from->row(selected.front()));
    // Qt makes the next item current and selected; a second press would move someone nobody
    // chose.
    from->setCurrentItem(nullptr);
    from->clearSelection();
}

void moveAll(QListWidget* from, QListWidget* fromIds, QListWidget* to, QListWidget* toIds) {
    while (from->count() > 0)
        moveItem(from, fromIds, to, toIds, 0);
}

} // namespace

TForm5::TForm5(AppContext& context, QWidget* parent)
    : ui::FormDialog(parent), pnl_1(new ui::StyledPanel(this)),
      lst_addlist(makeList(pnl_1, "lst_addlist", {20, 20, 200, 237}, false)),
      lst_addlistid(makeList(pnl_1, "lst_addlistid", {195, 20, 25, 237}, true)),
      lst_mylist(makeList(pnl_1, "lst_mylist", {264, 20, 200, 237}, false)),
      lst_mylistid(makeList(pnl_1, "lst_mylistid", {439, 20, 25, 237}, true)),
      btn_add(makeButton(pnl_1, "btn_add", QStringLiteral(">"), {229, 20, 29, 30})),
      btn_addall(makeButton(pnl_1, "btn_addall", QStringLiteral(">>"), {229, 56, 29, 30})),
      btn_remove(makeButton(pnl_1, "btn_remove", QStringLiteral("<"), {229, 92, 29, 30})),
      btn_removeall(makeButton(pnl_1, "btn_removeall", QStringLiteral("<<"), {229, 128, 29, 30})),
      btn_speichern(
          makeButton(pnl_1, "btn_speichern", QStringLiteral("&Speichern"), {20, 263, 100, 30})),
      btn_abbrechen(
          makeButton(pnl_1, "btn_abbrechen", QStringLiteral("A&bbrechen"), {364, 263, 100, 30})),
      context_(context) {
    setObjectName(QStringLiteral("TForm5"));
    setWindowTitle(QStringLiteral("Team Auswahl:"));
    setWindowFlag(Qt::Tool, true);
    setFixedSize(486, 304);
    // The designed Tahoma 8 point, or its stand-in: the 13-pixel list items hold its capital
    // umlauts, which the desktop's larger default font cuts ("Öztürk" read "Oztürk").
    setFont(ui::PanelStyler::defaultFont());
    pnl_1->setObjectName(QStringLiteral("pnl_1"));
    pnl_1->setGeometry(0, 0, 486, 304);
    pnl_1->setStyler(context_.panelStyler);
    setFirstControl(lst_addlist);

    connect(btn_add, &QAbstractButton::clicked, this, guarded(this, &TForm5::btn_addClick));
    connect(btn_addall, &QAbstractButton::clicked, this, guarded(this, &TForm5::btn_addallClick));
    connect(btn_remove, &QAbstractButton::clicked, this, guarded(this, &TForm5::btn_removeClick));
    connect(btn_removeall, &QAbstractButton::clicked, this,
            guarded(this, &TForm5::btn_removeallClick));
    connect(btn_speichern, &QAbstractButton::clicked, this,
            guarded(this, &TForm5::btn_speichernClick));
    connect(btn_abbrechen, &QAbstractButton::clicked, this,
            guarded(this, &TForm5::btn_abbrechenClick));
}

int TForm5::Mitarbeiterhinzufgen2Click(std::span<const board::BoardEntry> shown) {
    fillLists(shown);
    return exec();
}

void TForm5::fillLists(std::span<const board::BoardEntry> shown) {
    lst_addlist->clear();
    lst_addlistid->clear();
    lst_mylist->clear();
    lst_mylistid->clear();

    const std::unique_ptr<db::QueryDataset> employees =
        context_.DM->createEmployeeQuery(QStringLiteral("Select * From Mitarbeiter"));
    employees->open();
    for (employees->first(); !employees->eof(); employees->next()) {
        lst_addlist->addItem(
            board::teamListItemText(employees->fieldByName(QStringLiteral("Nachname")).asString(),
                                    employees->fieldByName(QStringLiteral("Vorname")).asString()));
        lst_addlistid->addItem(
            QString::number(employees->fieldByName(QStringLiteral("ID")).asInteger()));
    }
    employees->close();

    // The right list starts from the board this window shows, not from a new reading of
    // MAAnzeige.
    for (const board::BoardEntry& entry : shown) {
        const QString id = QString::number(entry.employeeId);
        for (int n = 0; n < lst_addlistid->count(); ++n) {
            if (lst_addlistid->item(n)->text() == id) {
                moveItem(lst_addlist, lst_addlistid, lst_mylist, lst_mylistid, n);
                break;
            }
        }
    }
}

void TForm5::btn_addClick() {
    moveSelected(lst_addlist, lst_addlistid, lst_mylist, lst_mylistid);
}

void TForm5::btn_addallClick() {
    moveAll(lst_addlist, lst_addlistid, lst_mylist, lst_mylistid);
}

void TForm5::btn_removeClick() {
    moveSelected(lst_mylist, lst_mylistid, lst_addlist, lst_addlistid);
}

void TForm5::btn_removeallClick() {
    moveAll(lst_mylist, lst_mylistid, lst_addlist, lst_addlistid);
}

std::vector<std::int32_t> TForm5::shownIds() const {
    std::vector<std::int32_t> ids;
    ids.reserve(static_cast<std::size_t>(lst_mylistid->count()));
    for (int n = 0; n < lst_mylistid->count(); ++n)
        ids.push_back(lst_mylistid->item(n)->text().toInt());
    return ids;
}

void TForm5::btn_speichernClick() {
    // Nothing may rely on what a shared dataset holds from before the save.
    context_.DM->qry_MAListe->close();
    board::saveWatchList(*context_.DM->con1, context_.state->CurrentEmployeeId, shownIds());
    if (context_.board)
        context_.board->showmaliste();
    accept();
}

void TForm5::btn_abbrechenClick() {
    reject();
}

} // namespace tavorin
