/*
 * Edits one employee's personal settings in a fixed-size dialog and carries them to the database,
 * the running program and the workstation's settings. The constructor builds the controls once;
 * onShowing fills them from the runtime state, the styler and the stored settings. Choosing a
 * style or clicking a start box acts at once, while the edits wait for saveClicked, which has them
 * checked by the rules and hands the converted numbers to save. There the row is posted before the
 * shared runtime state changes. Leaving without saving goes through reject, which puts back the
 * style that onShowing noted.
 */
#include "settings/personal_settings_dialog.h"

#include "core/app_context.h"
#include "core/error_report.h"
#include "core/runtime_state.h"
#include "db/data_module.h"
#include "db/database_error.h"
#include "platform/autostart.h"
#include "platform/settings_store.h"
#include "settings/personal_settings_rules.h"
#include "ui/app_styler.h"
#include "ui/fit_label.h"
#include "ui/panel_styler.h"
#include "ui/styled_panel.h"
#include "ui/task_dialog.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace tavorin {
namespace {

const auto errorTitle = QStringLiteral("Fehler!");

using ui::fitLabel;

// The bold font is set before the label is measured, since bold text is wider. A maxWidth of 0
// means no limit. The callers' limits keep a label clear of its control: 20 + 164 ends at 184,
// four pixels before the edits at 188.
QLabel* addLabel(QWidget* parent, const char* name, const QString& text, int left, int top,
                 bool bold, int maxWidth = 0) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    label->adjustSize();
    if (maxWidth > 0)
        fitLabel(label, maxWidth);
    // The positions are those of the text's top; a label is one text line high.
    label->move(left, top);
    return label;
}

// The text passed here stands until onShowing replaces it with the value from the runtime state.
// At left 188 the width of 29 ends at 217, which leaves room for the "Min." label at 223.
QLineEdit* addEdit(QWidget* parent, const char* name, const QString& text, int left, int top) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(left, top, 29, 21);
    return edit;
}

QComboBox* addList(QWidget* parent, const char* name, const QStringList& entries, int left,
                   int top) {
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->addItems(entries);
    // Filling an empty QComboBox selects its first entry. Clearing that keeps "nothing chosen"
    // apart from entry 0, a difference save relies on when it leaves a stored value alone.
    list->setCurrentIndex(-1);
    list->setGeometry(left, top, 129, 21);
    // The entries are wider than the designed list; its drop-down shows them whole.
    list->view()->setMinimumWidth(list->view()->sizeHintForColumn(0) + 8);
    return list;
}

// Both types hold a corner and a size, not two corners, so the four numbers pass over unchanged.
QRect toQRect(const board::Rect& rect) {
    return {rect.left, rect.top, rect.width, rect.height};
}

} // namespace

// The context is kept by reference and must outlive the dialog; the main window's pointers are
// copied and can be replaced through setMainWindow. The font is set before the first label is
// added, because addLabel measures its text in the font inherited from the dialog.
PersonalSettingsDialog::PersonalSettingsDialog(const AppContext& context,
                                               const MainWindowWidgets& mainWindow, QWidget* parent)
    : ui::FormDialog(parent), context_(context), mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("persönliche Einstellungen"));
    // A fixed tool window that is left only through its two buttons.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowStaysOnTopHint);
    // The designed 400 pixels, grown by one line for "Neue Nachrichten sofort anzeigen".
    setFixedSize(264, 426);
    // The designed look: Tahoma 8 point, or a sans-serif of its width.
    setFont(ui::PanelStyler::defaultFont());

    addLabel(this, "lbl2", QStringLiteral("Style:"), 20, 13, true, 76);
    styleBox = addList(this, "cbb1", settings::styleListTexts(), 100, 10);

    addLabel(this, "lbl3", QStringLiteral("Mitarbeiterbutton:"), 20, 53, true);
    addLabel(this, "lbl4", QStringLiteral("Breite:"), 20, 72, false, 164);
    buttonWidthEdit = addEdit(this, "edt_1", QStringLiteral("150"), 188, 69);
    addLabel(this, "lbl5", QStringLiteral("Statusbreite:"), 20, 99, false, 164);
    statusWidthEdit = addEdit(this, "edt_2", QStringLiteral("5"), 188, 96);
    addLabel(this, "lbl6", QStringLiteral("Abstand zwischen Status und Name:"), 20, 126, false,
             164);
    separatorWidthEdit = addEdit(this, "edt_3", QStringLiteral("5"), 188, 123);
    addLabel(this, "lbl7", QStringLiteral("automatische Aktualisierung alle "), 20, 153, false,
             164);
    intervalEdit = addEdit(this, "edt_4", QStringLiteral("5"), 188, 150);
    addLabel(this, "lbl8", QStringLiteral("Min."), 223, 153, false);

    addLabel(this, "lbl9", QStringLiteral("Anzeigeart des Namens:"), 20, 179, false);
    // The width is clamped between the 129 pixels given by addList and 264 - 2 * 20 = 224, which
    // keeps the left margin of 20 on the right as well. A size hint of 180 gives 180, one of 250
    // gives 224.
    nameDisplayBox = addList(this, "cbb2", settings::nameDisplayTexts(), 20, 198);
    // The longest mode, "Nachname, Vorname mit Status", needs more than the designed 129 pixels;
    // the box grows to it within the dialog instead of cutting it.
    nameDisplayBox->resize(
        std::clamp(nameDisplayBox->sizeHint().width(), nameDisplayBox->width(), 264 - 2 * 20),
        nameDisplayBox->height());

    sampleStatus = new ui::StyledPanel(this);
    sampleStatus->setObjectName(QStringLiteral("pnlVS_Status"));
    sampleStatus->setGeometry(20, 225, 13, 32);
    sampleStatus->setColor(QColor(0x00, 0xFF, 0x00));   // clLime
    sampleStatus->setColorTo(QColor(0x00, 0x80, 0x00)); // clGreen
    sampleName = new ui::StyledPanel(this);
    sampleName->setObjectName(QStringLiteral("pnlVS_Name"));
    sampleName->setGeometry(39, 225, 110, 32);
    // The name panel takes its look from the panel styler, whereas the status strip beside it has
    // fixed colours. The styler is read here, at construction; the other context members are read
    // when a handler or onShowing runs.
    sampleName->setStyler(context_.panelStyler);

    addLabel(this, "lbl10", QStringLiteral("Eigener Name:"), 20, 263, false);
    ownNameBox = addList(this, "cbb3", settings::ownNameTexts(), 20, 282);

    autostartBox = new QCheckBox(QStringLiteral("Mit Windows starten"), this);
    autostartBox->setObjectName(QStringLiteral("automstarten"));
    autostartBox->setGeometry(20, 316, 175, 20);
    startMinimizedBox = new QCheckBox(QStringLiteral("minimiert starten"), this);
    startMinimizedBox->setObjectName(QStringLiteral("minstarten"));
    startMinimizedBox->setGeometry(39, 336, 175, 20);
    // The box means something only while a start entry exists; showAutostartState and
    // autostartClicked enable it.
    startMinimizedBox->setEnabled(false);

    announceMessagesBox = new QCheckBox(QStringLiteral("Neue Nachrichten sofort anzeigen"), this);
    announceMessagesBox->setObjectName(QStringLiteral("chkb_NeueNachrichten"));
    announceMessagesBox->setGeometry(20, 362, 230, 20);

    saveButton = new QPushButton(QStringLiteral("&Speichern"), this);
    saveButton->setObjectName(QStringLiteral("btn_1"));
    saveButton->setGeometry(12, 388, 100, 25);
    // With auto-default on, Enter in an edit could press the button and save half-typed input, as
    // Qt dialogs do; the same goes for the other button.
    saveButton->setAutoDefault(false);
    cancelButton = new QPushButton(QStringLiteral("A&bbrechen"), this);
    cancelButton->setObjectName(QStringLiteral("btn_2"));
    cancelButton->setGeometry(143, 388, 100, 25);
    cancelButton->setAutoDefault(false);

    // The new box comes last, below the start entry's boxes, as it stands.
    QWidget* const tabOrder[] = {styleBox,           buttonWidthEdit,   statusWidthEdit,
                                 separatorWidthEdit, intervalEdit,      nameDisplayBox,
                                 ownNameBox,         saveButton,        cancelButton,
                                 autostartBox,       startMinimizedBox, announceMessagesBox};
    // Each call links one control to its predecessor, so the pairs must be set from front to back
    // to form a single chain.
    for (std::size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    setFirstControl(styleBox);

    // Only the user's choices run the handlers, as with the designer's change events; what the
    // opening sets does not.
    connect(styleBox, &QComboBox::activated, this,
            guarded(this, &PersonalSettingsDialog::styleChanged));
    connect(nameDisplayBox, &QComboBox::activated, this,
            guarded(this, &PersonalSettingsDialog::nameDisplayChanged));
    connect(autostartBox, &QCheckBox::clicked, this,
            guarded(this, &PersonalSettingsDialog::autostartClicked));
    connect(startMinimizedBox, &QCheckBox::clicked, this,
            guarded(this, &PersonalSettingsDialog::startMinimizedClicked));
    connect(saveButton, &QPushButton::clicked, this,
            guarded(this, &PersonalSettingsDialog::saveClicked));
    connect(cancelButton, &QPushButton::clicked, this,
            guarded(this, &PersonalSettingsDialog::cancelClicked));
    // The interval edit is left out: its value does not affect the sample, and checkEdits tests it
    // on saving.
    for (QLineEdit* edit : {buttonWidthEdit, statusWidthEdit, separatorWidthEdit})
        edit->installEventFilter(this);

    // This relies on the fixed size set above. With 1920 x 1040 pixels available from the origin,
    // the centres (959, 519) and (131, 212) put the dialog at (828, 307).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Sets the controls from the current values, so edits abandoned in an earlier visit do not come
// back. The setters used here emit neither activated nor clicked, so no handler applies a style or
// writes the start entry.
void PersonalSettingsDialog::onShowing() {
    showAutostartState();

    // Noted before the user can preview another style; reject applies this number again.
    cancelStyleNumber_ = context_.styler->styleNumber();
    // A style without an entry leaves the previous selection.
    if (const auto index = settings::indexOfStyleNumber(cancelStyleNumber_))
        styleBox->setCurrentIndex(*index);

    const RuntimeState& state = *context_.state;
    buttonWidthEdit->setText(QString::number(state.ButtonWidth));
    statusWidthEdit->setText(QString::number(state.StatusWidth));
    separatorWidthEdit->setText(QString::number(state.SeparatorWidth));
    intervalEdit->setText(QString::number(state.TimerInterval));
    // Both name lists store the list index itself, so no mapping is needed as there is for the
    // style.
    nameDisplayBox->setCurrentIndex(state.NameDisplay);
    ownNameBox->setCurrentIndex(state.MyNameDisplay);
    // Called by hand because setCurrentIndex does not emit activated; otherwise the sample would
    // keep its old caption.
    nameDisplayChanged();
    // WinPosition has no control in this dialog. The value is held here so that save can write it
    // to the row again.
    loadedWinPosition_ = state.WinPosition;
    announceMessagesBox->setChecked(platform::readShowNewMessages(*context_.settings));
}

// Reads the start entry itself instead of remembering clicks, so it also serves to undo a failed
// change. Without an entry both boxes are cleared, even if the state says minimized.
void PersonalSettingsDialog::showAutostartState() {
    const platform::AutostartState entry = context_.autostart->state();
    autostartBox->setChecked(entry.enabled);
    startMinimizedBox->setEnabled(entry.enabled);
    startMinimizedBox->setChecked(entry.enabled && entry.minimized);
}

// Applies the chosen style at once as a preview. The index is translated first: entry 1 stands for
// style number 3. Without a selection the current style stays.
void PersonalSettingsDialog::styleChanged() {
    if (const auto number = settings::styleNumberOfIndex(styleBox->currentIndex()))
        context_.styler->apply(*number);
}

void PersonalSettingsDialog::nameDisplayChanged() {
    if (const auto caption = settings::sampleCaption(nameDisplayBox->currentIndex()))
        sampleName->setCaption(*caption);
}

bool PersonalSettingsDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        // Only a move to another control leaves the edit; a window or menu taking the
        // activation does not. The error report must not open inside the focus change.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            exitPending_ = true;
            // The check is queued and runs once the focus change is finished. If saveClicked gets
            // there first, it clears exitPending_ and the queued call does nothing.
            QMetaObject::invokeMethod(this, guarded(this, &PersonalSettingsDialog::exitIfPending),
                                      Qt::QueuedConnection);
        }
    }
    // The event is passed on, so the base class decides whether the edit still receives its own
    // FocusOut.
    return ui::FormDialog::eventFilter(watched, event);
}

// Several focus changes can queue several calls; the first one clears the flag and the rest fall
// through.
void PersonalSettingsDialog::exitIfPending() {
    if (exitPending_)
        buttonWidthLeft();
}

// Checks the width edits and redraws the sample from them. True means that nothing was reported,
// which includes the cases where there was nothing to do, so saveClicked may go on.
bool PersonalSettingsDialog::buttonWidthLeft() {
    // Cleared before any report, so neither a queued call nor saveClicked repeats this check for
    // the same focus change.
    exitPending_ = false;
    // The queued call can arrive after the dialog was closed; an error about abandoned input would
    // then make no sense.
    if (!isVisible())
        return true;
    const auto buttonWidth = settings::parseInteger(buttonWidthEdit->text());
    if (!buttonWidth) {
        ui::showErrorReport(this, invalidIntegerMessage(buttonWidthEdit->text()));
        return false;
    }
    // With the button width unchanged the sample stays as it is and the other two edits are not
    // parsed here; checkEdits still parses them on saving.
    if (*buttonWidth == context_.state->ButtonWidth)
        return true;
    const auto statusWidth = settings::parseInteger(statusWidthEdit->text());
    if (!statusWidth) {
        ui::showErrorReport(this, invalidIntegerMessage(statusWidthEdit->text()));
        return false;
    }
    const auto separatorWidth = settings::parseInteger(separatorWidthEdit->text());
    if (!separatorWidth) {
        ui::showErrorReport(this, invalidIntegerMessage(separatorWidthEdit->text()));
        return false;
    }
    // Only converted numbers reach the layout, so a bad edit leaves the sample in its last
    // position.
    const settings::SampleLayout layout =
        settings::sampleLayout({*buttonWidth, *statusWidth, *separatorWidth});
    sampleStatus->setGeometry(toQRect(layout.statusStrip));
    sampleName->setGeometry(toQRect(layout.namePanel));
    return true;
}

void PersonalSettingsDialog::autostartClicked() {
    const bool enabled = autostartBox->isChecked();
    // On failure changeAutostart has already set both boxes from the real entry; going on would
    // overwrite that with the click's wish.
    if (!changeAutostart(enabled, false))
        return;
    // Switching the entry on or off starts "minimiert starten" afresh.
    startMinimizedBox->setEnabled(enabled);
    startMinimizedBox->setChecked(false);
}

// The box can be clicked only while the entry is on, so enabling again rewrites the existing entry
// with the new minimized choice.
void PersonalSettingsDialog::startMinimizedClicked() {
    changeAutostart(true, startMinimizedBox->isChecked());
}

// Writes the start entry immediately, independent of save and reject. The minimized flag has no
// effect when the entry is being removed.
bool PersonalSettingsDialog::changeAutostart(bool enabled, bool minimized) {
    const platform::WriteResult result =
        enabled ? context_.autostart->enable(minimized) : context_.autostart->disable();
    if (result)
        return true;
    ui::TaskDialog::show(this, errorTitle, settings::autostartNotChangedMessage(),
                         ui::TaskDialog::Icon::Error);
    // The boxes show the entry as it is, not as the click wanted it.
    showAutostartState();
    return false;
}

void PersonalSettingsDialog::saveClicked() {
    // A click on "&Speichern" leaves the edit that had the focus: that edit's check comes first,
    // and what it reports ends the click, so one click shows one error, not the same one twice.
    if (exitPending_ && !buttonWidthLeft())
        return;
    // The texts go in the order of EditTexts, which is also the order of the edits array below;
    // check.edit indexes into it.
    const settings::EditCheck check =
        settings::checkEdits({buttonWidthEdit->text(), statusWidthEdit->text(),
                              separatorWidthEdit->text(), intervalEdit->text()},
                             boardScreenWidth());
    switch (check.problem) {
    case settings::EditCheck::Problem::NotAnInteger:
        // A conversion error carries no edit number (check.edit stays -1), so the focus is not
        // moved here.
        ui::showErrorReport(this, check.message);
        return;
    case settings::EditCheck::Problem::ButtonWidthNotPositive:
    case settings::EditCheck::Problem::OutOfRange: {
        ui::TaskDialog::show(this, errorTitle, check.message, ui::TaskDialog::Icon::Error);
        QLineEdit* const edits[] = {buttonWidthEdit, statusWidthEdit, separatorWidthEdit,
                                    intervalEdit};
        // Takes the user to the refused edit; the clamp keeps the index inside the four entries.
        edits[std::clamp(check.edit, 0, 3)]->setFocus(Qt::OtherFocusReason);
        return;
    }
    case settings::EditCheck::Problem::None:
        break;
    }
    // The dialog stays open after a database error, so the user may save again or cancel.
    try {
        save(check.values.buttonWidth, check.values.statusWidth, check.values.separatorWidth,
             check.values.timerInterval);
    } catch (const db::DatabaseError& error) {
        ui::showErrorReport(this, error.text());
    }
}

int PersonalSettingsDialog::boardScreenWidth() const {
    // The board is laid out on the screen that shows the main window.
    const QWidget* board = mainWindow_.window ? mainWindow_.window : this;
    // Uses the full screen geometry, including areas such as the taskbar.
    if (const QScreen* screen = board->screen())
        return screen->geometry().width();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->geometry().width();
    // Without any screen the limit is the largest int, so checkEdits refuses no width for being
    // too wide.
    return std::numeric_limits<int>::max();
}

// Runs in a fixed order: row, runtime state, timer, workstation settings, style, board. It expects
// values that passed checkEdits and closes the dialog only at the end.
void PersonalSettingsDialog::save(int buttonWidth, int statusWidth, int separatorWidth,
                                  int timerInterval) {
    RuntimeState& state = *context_.state;
    db::QueryDataset& query = *context_.dataModule->qry_MAAbfrage;
    // The query belongs to the shared data module, and a save that ended in an exception did not
    // reach its close, so it is closed before the SQL changes.
    query.close();
    query.setSql(QStringLiteral("Select * from Mitarbeiter where ID=") +
                 QString::number(state.CurrentEmployeeId));
    query.open();
    query.first();
    // Nothing has been written yet, and returning without accept keeps the dialog and its input
    // open.
    if (query.recordCount() == 0) {
        query.close();
        ui::TaskDialog::show(this, errorTitle, settings::employeeRowMissingMessage(),
                             ui::TaskDialog::Icon::Error);
        return;
    }
    query.edit();
    const auto field = [&query](const char* name) {
        return query.fieldByName(QString::fromLatin1(name));
    };
    field("WinPosition").setValue(loadedWinPosition_);
    if (const auto style = settings::styleNumberOfIndex(styleBox->currentIndex()))
        field("Style").setValue(*style);
    field("ButtonWidth").setValue(buttonWidth);
    field("StatusWidth").setValue(statusWidth);
    field("SeparatorWidth").setValue(separatorWidth);
    field("TimerInterval").setValue(timerInterval);
    // Without a selection the stored mode stays, as the style does.
    if (nameDisplayBox->currentIndex() >= 0)
        field("NameDisplay").setValue(nameDisplayBox->currentIndex());
    if (ownNameBox->currentIndex() >= 0)
        field("MyNameDisplay").setValue(ownNameBox->currentIndex());
    // A DatabaseError thrown up to this point reaches saveClicked before the runtime state, timer
    // or settings have changed, so the user can try again from the same values.
    query.post();

    state.ButtonWidth = buttonWidth;
    state.WinPosition = field("WinPosition").asInteger();
    state.StatusWidth = statusWidth;
    state.SeparatorWidth = separatorWidth;
    // Read from the row, not from the boxes: without a selection the field was not set, and the
    // state takes over the stored mode.
    state.NameDisplay = field("NameDisplay").asInteger();
    state.MyNameDisplay = field("MyNameDisplay").asInteger();

    state.TimerInterval = timerInterval;
    const settings::RefreshTimer timer = settings::refreshTimer(timerInterval);
    if (QTimer* timer1 = mainWindow_.updateTimer) {
        if (timer.enabled) {
            timer1->setInterval(timer.intervalMs);
            // Starting a running QTimer restarts it, so the next refresh comes a full interval
            // after saving; 5 minutes means 300000 ms.
            timer1->start();
        } else {
            timer1->stop();
        }
    }

    // Must be read before the query closes. With no style selected this is the number already
    // stored, which may be one without a list entry.
    const int style = field("Style").asInteger();
    context_.settings->writeUserInteger(platform::UserValue::Style, style);
    context_.settings->writeUserInteger(platform::UserValue::ShowNewMessages,
                                        announceMessagesBox->isChecked() ? 1 : 0);
    context_.styler->apply(style);
    query.close();

    BoardOperations* board = context_.board;
    // The board may be absent or not built yet, or have no last entry (-1); then there is nothing
    // to rebuild.
    if (board && board->boardBuilt() && board->lastEntryIndex() != -1) {
        // Rebuilding comes first because new widths can change the number of rows, and
        // lastRowIndex is read from the result. The window then grows if it is too low, but is not
        // shrunk.
        board->buildBoard();
        const int height = settings::boardClientHeight(board->lastRowIndex());
        if (QWidget* window = mainWindow_.window; window && window->height() < height)
            window->resize(window->width(), height);
    }
    accept();
}

void PersonalSettingsDialog::cancelClicked() {
    reject();
}

// Takes back any previewed style before the dialog closes. A successful save ends through accept
// and does not pass here.
void PersonalSettingsDialog::reject() {
    context_.styler->apply(cancelStyleNumber_);
    ui::FormDialog::reject();
}

} // namespace tavorin
