/*
 * Builds the message list window and ties the grid and the text box to qry_Nachrichten. The
 * buttons and the filter act on that dataset, and its signals then bring the grid's selection and
 * the text up to date. A row picked in the grid travels the other way, through takeGridRow to
 * moveTo, and followingDataset_ keeps the two directions from setting each other off. openView
 * chooses the statement for a filter, and reportingErrors wraps the handlers' database work so
 * that the dialog survives a failure.
 */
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

MessageListDialog::MessageListDialog(db::DataModule& dm, const RuntimeState& state,
                                     const platform::Clock& clock, QWidget* parent)
    : FormDialog(parent), dm_(dm), state_(state), clock_(clock) {
    setObjectName(QStringLiteral("Form11"));
    messaging::makeToolWindow(*this, QStringLiteral("Nachrichten:"), QSize(550, 472));

    label_ = new QLabel(QStringLiteral("Nachricht:"), this);
    QFont bold = label_->font();
    bold.setBold(true);
    label_->setFont(bold);
    label_->move(12, 7);
    label_->adjustSize();

    deleteButton = messaging::glowButton(this, QStringLiteral("btn_1"), QStringLiteral("Löschen"),
                                         QRect(84, 4, 125, 21));
    markReadButton =
        messaging::glowButton(this, QStringLiteral("AdvGlowButton2"),
                              QStringLiteral("gelesen markieren"), QRect(218, 4, 125, 21));

    filterBox = new QComboBox(this);
    filterBox->setObjectName(QStringLiteral("cmb_1"));
    filterBox->setEditable(false);
    filterBox->addItems({messaging::unreadFilterText(), messaging::readFilterText()});
    filterBox->setGeometry(456, 4, 89, 21);
    // 89 pixels hold "ungelesene" in Tahoma; a wider fall-back font is made smaller until the
    // items fit beside the arrow.
    for (QFont font = filterBox->font();
         filterBox->sizeHint().width() > filterBox->width() && font.pixelSize() > 8;) {
        // One pixel less per round, with the size hint asked again after each: from 11 the loop
        // tries 10, 9 and 8 and stops there, fitting or not. A font sized in points reports a
        // pixel size of -1 and is left as it is.
        font.setPixelSize(font.pixelSize() - 1);
        filterBox->setFont(font);
    }

    gridModel_ = new messaging::MessageGridModel(*dm_.ds_Nachrichten, this);
    messageGrid = new QTableView(this);
    messageGrid->setObjectName(QStringLiteral("dbgrid1"));
    messageGrid->setGeometry(7, 28, 538, 190);
    // The view gets a new selection model here, so the connection to selectionModel() further down
    // must come later. The column widths, too, need the columns that the model brings.
    messageGrid->setModel(gridModel_);
    messageGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    messageGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    messageGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    messageGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    messageGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    messageGrid->setWordWrap(false);
    QHeaderView* titles = messageGrid->horizontalHeader();
    titles->setFont(bold);
    titles->setHighlightSections(false);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setStretchLastSection(false);
    const auto& columns = messaging::messageGridColumns();
    for (std::size_t i = 0; i < columns.size(); ++i)
        messageGrid->setColumnWidth(static_cast<int>(i), columns[i].width);
    QHeaderView* indicator = messageGrid->verticalHeader();
    indicator->setFixedWidth(messaging::kIndicatorColumnWidth);
    indicator->setSectionResizeMode(QHeaderView::Fixed);
    indicator->setDefaultSectionSize(fontMetrics().height() + 6);
    indicator->setHighlightSections(false);

    messageText = messaging::messageMemo(this, QRect(8, 220, 537, 213));
    messageText->setReadOnly(true);

    closeButton = messaging::glowButton(this, QStringLiteral("btn_2"), QStringLiteral("S&chließen"),
                                        QRect(451, 439, 94, 25));

    connect(deleteButton, &QAbstractButton::clicked, this,
            guarded(this, &MessageListDialog::deleteClicked));
    connect(markReadButton, &QAbstractButton::clicked, this,
            guarded(this, &MessageListDialog::markReadClicked));
    connect(closeButton, &QAbstractButton::clicked, this,
            guarded(this, &MessageListDialog::closeClicked));
    // Only the user's pick is a change of filter; the showing sets the index itself.
    connect(filterBox, &QComboBox::activated, this,
            guarded(this, &MessageListDialog::filterChanged));
    // The grid's half of the coupling: mouse and keyboard moves both arrive here, as do the moves
    // that selectCurrentRowInGrid makes itself, which takeGridRow ignores.
    connect(messageGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            guarded([this](const QModelIndex& current) { takeGridRow(current.row()); }));

    db::Dataset& messages = *dm_.qry_Nachrichten;
    // The dataset's half of the coupling. It does not matter who moved or reopened the dataset:
    // the selection and the text follow its signals, so the handlers need not refresh them.
    connect(&messages, &db::Dataset::currentChanged, this, guarded([this] {
        selectCurrentRowInGrid();
        showCurrentText();
    }));
    // A change to a row other than the current one leaves the text box, and the user's scroll
    // position in it, alone.
    connect(&messages, &db::Dataset::rowChanged, this, guarded([this](int row) {
        if (row == dm_.qry_Nachrichten->currentIndex())
            showCurrentText();
    }));
    connect(&messages, &db::Dataset::rowsReset, this, guarded([this] { showCurrentText(); }));
}

MessageListDialog::~MessageListDialog() = default;

void MessageListDialog::onShowing() {
    messaging::centreOnScreen(*this);
    FormShow();
}

void MessageListDialog::reportingErrors(const std::function<void()>& work) {
    // Only database errors stop here; any other exception passes on to the caller. The work ends
    // at the step that threw, so the steps after it do not run.
    try {
        work();
    } catch (const db::DatabaseError& error) {
        ui::showErrorReport(this, error.text());
    }
}

void MessageListDialog::openView(int filterIndex) {
    const messaging::MessageFilter filter = filterForIndex(filterIndex);
    // Set before the query is opened, so that the button suits the chosen filter even when opening
    // fails. The read view lists messages that already carry a time in `gelesen`, hence no marking
    // there.
    markReadButton->setEnabled(filter == messaging::MessageFilter::Unread);
    db::QueryDataset& messages = *dm_.qry_Nachrichten;
    messages.setSql(messageListStatement(state_.CurrentEmployeeId, filter));
    messages.open();
}

void MessageListDialog::FormShow() {
    // Setting the index from code does not emit `activated`, so filterChanged does not run and the
    // view has to be opened explicitly, once.
    filterBox->setCurrentIndex(0);
    reportingErrors([this] { openView(0); });
}

void MessageListDialog::filterChanged(int index) {
    reportingErrors([this, index] { openView(index); });
}

void MessageListDialog::markReadClicked() {
    reportingErrors([this] {
        db::Dataset& messages = *dm_.qry_Nachrichten;
        // An edit of an empty list would have nothing to mark; no row may come of it.
        if (!messages.active() || messages.currentIndex() < 0)
            return;
        messages.edit();
        try {
            // Any value here makes the message count as read, since the list statements only test
            // `gelesen` for null.
            messages.fieldByName(QStringLiteral("gelesen")).setValue(clock_.now());
            messages.post();
        } catch (const db::DatabaseError&) {
            // A mark that did not reach the file must not be written later by the next move in
            // the grid, which would post the pending edit behind the user's back.
            messages.cancel();
            // Passed on to reportingErrors, which shows it; the reopening below is skipped, so the
            // list stays as it was.
            throw;
        }
        // Read again because the marked message no longer meets the unread condition and has to
        // leave the list.
        openView(filterBox->currentIndex());
    });
}

void MessageListDialog::deleteClicked() {
    if (ui::TaskDialog::show(this, messaging::deleteQuestionTitle(),
                             messaging::deleteQuestionText(), ui::TaskDialog::Icon::Question,
                             ui::TaskDialog::Buttons::YesNo) != ui::TaskDialog::Answer::Yes)
        return;
    // Deletes the row that is current once the question is answered; none is remembered from
    // before it.
    reportingErrors([this] { dm_.qry_Nachrichten->deleteRecord(); });
}

void MessageListDialog::closeClicked() {
    reject();
}

void MessageListDialog::showCurrentText() {
    db::Dataset& messages = *dm_.qry_Nachrichten;
    QString text;
    // Without an open dataset or a current row the text stays empty, which clears the message
    // shown before.
    if (messages.active() && messages.currentIndex() >= 0)
        text = messages.fieldByName(QStringLiteral("Nachricht")).asString();
    messageText->setPlainText(text);
}

void MessageListDialog::selectCurrentRowInGrid() {
    const int row = dm_.qry_Nachrichten->currentIndex();
    // setCurrentIndex and clear emit currentRowChanged before they return, and so call
    // takeGridRow. Without the flag, that would act on the dataset while it is still reporting its
    // own change.
    followingDataset_ = true;
    if (row >= 0 && row < gridModel_->rowCount()) {
        const QModelIndex index = gridModel_->index(row, 0);
        messageGrid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                                  QItemSelectionModel::Rows);
        messageGrid->scrollTo(index);
    } else {
        // Reached when the dataset has no current row, or one beyond the rows the model shows.
        messageGrid->selectionModel()->clear();
    }
    followingDataset_ = false;
}

void MessageListDialog::takeGridRow(int row) {
    db::Dataset& messages = *dm_.qry_Nachrichten;
    // A cleared selection arrives as row -1. A row that is already current needs no move, and a
    // needless one could post a pending edit.
    if (followingDataset_ || row < 0 || !messages.active() || row == messages.currentIndex())
        return;
    reportingErrors([&messages, row] { messages.moveTo(row); });
}

} // namespace tavorin
