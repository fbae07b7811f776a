#include "messages/message_list_dialog.h"

#include "core/error_report.h"
#include "core/runtime_state.h"
#include "db/data_module.h"
#include "db/database_error.h"
#include "messages/message_grid_model.h"
#include "messages/message_rules.h"
#include "messages/message_widgets.h"
#include "platform/clock.h"
#include "ui/glow_button.h"
#include "ui/task_dialog.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableView>

namespace tavorin {

using messaging::filterForIndex;
using messaging::messageListStatement;

TForm11::TForm11(db::TDM& dm, const RuntimeState& state, const platform::Clock& clock,
                 QWidget* parent)
    : FormDialog(parent), dm_(dm), state_(state), clock_(clock) {
    setObjectName(QStringLiteral("Form11"));
    messaging::makeToolWindow(*this, QStringLiteral("Nachrichten:"), QSize(550, 472));

    label_ = new QLabel(QStringLiteral("Nachricht:"), this);
    QFont bold = label_->font();
    bold.setBold(true);
    label_->setFont(bold);
    label_->move(12, 7);
    label_->adjustSize();

    btn_1 = messaging::glowButton(this, QStringLiteral("btn_1"), QStringLiteral("Löschen"),
                                  QRect(84, 4, 125, 21));
    AdvGlowButton2 =
        messaging::glowButton(this, QStringLiteral("AdvGlowButton2"),
                              QStringLiteral("gelesen markieren"), QRect(218, 4, 125, 21));

    cmb_1 = new QComboBox(this);
    cmb_1->setObjectName(QStringLiteral("cmb_1"));
    cmb_1->setEditable(false);
    cmb_1->addItems({messaging::unreadFilterText(), messaging::readFilterText()});
    cmb_1->setGeometry(456, 4, 89, 21);
    // 89 pixels hold "ungelesene" in Tahoma; a wider fall-back font is made smaller until the
    // items fit beside the arrow.
    for (QFont font = cmb_1->font();
         cmb_1->sizeHint().width() > cmb_1->width() && font.pixelSize() > 8;) {
        font.setPixelSize(font.pixelSize() - 1);
        cmb_1->setFont(font);
    }

    gridModel_ = new messaging::MessageGridModel(*dm_.ds_Nachrichten, this);
    dbgrid1 = new QTableView(this);
    dbgrid1->setObjectName(QStringLiteral("dbgrid1"));
    dbgrid1->setGeometry(7, 28, 538, 190);
    dbgrid1->setModel(gridModel_);
    dbgrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    dbgrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    dbgrid1->setWordWrap(false);
    QHeaderView* titles = dbgrid1->horizontalHeader();
    titles->setFont(bold);
    titles->setHighlightSections(false);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setStretchLastSection(false);
    const auto& columns = messaging::messageGridColumns();
    for (std::size_t i = 0; i < columns.size(); ++i)
        dbgrid1->setColumnWidth(static_cast<int>(i), columns[i].width);
    QHeaderView* indicator = dbgrid1->verticalHeader();
    indicator->setFixedWidth(messaging::kIndicatorColumnWidth);
    indicator->setSectionResizeMode(QHeaderView::Fixed);
    indicator->setDefaultSectionSize(fontMetrics().height() + 6);
    indicator->setHighlightSections(false);

    DBMemo1 = messaging::messageMemo(this, QRect(8, 220, 537, 213));
    DBMemo1->setReadOnly(true);

    btn_2 = messaging::glowButton(this, QStringLiteral("btn_2"), QStringLiteral("S&chließen"),
                                  QRect(451, 439, 94, 25));

    connect(btn_1, &QAbstractButton::clicked, this, guarded(this, &TForm11::btn_1Click));
    connect(AdvGlowButton2, &QAbstractButton::clicked, this,
            guarded(this, &TForm11::AdvGlowButton2Click));
    connect(btn_2, &QAbstractButton::clicked, this, guarded(this, &TForm11::btn_2Click));
    // Only the user's pick is a change of filter; the showing sets the index itself.
    connect(cmb_1, &QComboBox::activated, this, guarded(this, &TForm11::cmb_1Change));
    connect(dbgrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            guarded([this](const QModelIndex& current) { takeGridRow(current.row()); }));

    db::Dataset& messages = *dm_.qry_Nachrichten;
    connect(&messages, &db::Dataset::currentChanged, this, guarded([this] {
        selectCurrentRowInGrid();
        showCurrentText();
    }));
    connect(&messages, &db::Dataset::rowChanged, this, guarded([this](int row) {
        if (row == dm_.qry_Nachrichten->currentIndex())
            showCurrentText();
    }));
    connect(&messages, &db::Dataset::rowsReset, this, guarded([this] { showCurrentText(); }));
}

TForm11::~TForm11() = default;

void TForm11::onShowing() {
    messaging::centreOnScreen(*this);
    FormShow();
}

void TForm11::reportingErrors(const std::function<void()>& work) {
    try {
        work();
    } catch (const db::DatabaseError& error) {
        ui::showErrorReport(this, error.text());
    }
}

void TForm11::openView(int filterIndex) {
    const messaging::MessageFilter filter = filterForIndex(filterIndex);
    AdvGlowButton2->setEnabled(filter == messaging::MessageFilter::Unread);
    db::QueryDataset& messages = *dm_.qry_Nachrichten;
    messages.setSql(messageListStatement(state_.CurrentEmployeeId, filter));
    messages.open();
}

void TForm11::FormShow() {
    cmb_1->setCurrentIndex(0);
    reportingErrors([this] { openView(0); });
}

void TForm11::cmb_1Change(int index) {
    reportingErrors([this, index] { openView(index); });
}

void TForm11::AdvGlowButton2Click() {
    reportingErrors([this] {
        db::Dataset& messages = *dm_.qry_Nachrichten;
        // An edit of an empty list would have nothing to mark; no row may come of it.
        if (!messages.active() || messages.currentIndex() < 0)
            return;
        messages.edit();
        try {
            messages.fieldByName(QStringLiteral("gelesen")).setValue(clock_.now());
            messages.post();
        } catch (const db::DatabaseError&) {
            // A mark that did not reach the file must not be written later by the next move in
            // the grid, which would post the pending edit behind the user's back.
            messages.cancel();
            throw;
        }
        openView(cmb_1->currentIndex());
    });
}

void TForm11::btn_1Click() {
    if (ui::TaskDialog::show(this, messaging::deleteQuestionTitle(),
                             messaging::deleteQuestionText(), ui::TaskDialog::Icon::Question,
                             ui::TaskDialog::Buttons::YesNo) != ui::TaskDialog::Answer::Yes)
        return;
    reportingErrors([this] { dm_.qry_Nachrichten->deleteRecord(); });
}

void TForm11::btn_2Click() {
    reject();
}

void TForm11::showCurrentText() {
    db::Dataset& messages = *dm_.qry_Nachrichten;
    QString text;
    if (messages.active() && messages.currentIndex() >= 0)
        text = messages.fieldByName(QStringLiteral("Nachricht")).asString();
    DBMemo1->setPlainText(text);
}

void TForm11::selectCurrentRowInGrid() {
    const int row = dm_.qry_Nachrichten->currentIndex();
    followingDataset_ = true;
    if (row >= 0 && row < gridModel_->rowCount()) {
        const QModelIndex index = gridModel_->index(row, 0);
        dbgrid1->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                              QItemSelectionModel::Rows);
        dbgrid1->scrollTo(index);
    } else {
        dbgrid1->selectionModel()->clear();
    }
    followingDataset_ = false;
}

void TForm11::takeGridRow(int row) {
    db::Dataset& messages = *dm_.qry_Nachrichten;
    if (followingDataset_ || row < 0 || !messages.active() || row == messages.currentIndex())
        return;
    reportingErrors([&messages, row] { messages.moveTo(row); });
}

} // namespace tavorin
