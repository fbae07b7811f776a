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
    list->setCurrentIndex(-1);
    list->setGeometry(left, top, 129, 21);
    // The entries are wider than the designed list; its drop-down shows them whole.
    list->view()->setMinimumWidth(list->view()->sizeHintForColumn(0) + 8);
    return list;
}

QRect toQRect(const board::Rect& rect) {
    return {rect.left, rect.top, rect.width, rect.height};
}

} // namespace

TForm6::TForm6(const AppContext& context, const MainWindowWidgets& mainWindow, QWidget* parent)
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
    cbb1 = addList(this, "cbb1", settings::styleListTexts(), 100, 10);

    addLabel(this, "lbl3", QStringLiteral("Mitarbeiterbutton:"), 20, 53, true);
    addLabel(this, "lbl4", QStringLiteral("Breite:"), 20, 72, false, 164);
    edt_1 = addEdit(this, "edt_1", QStringLiteral("150"), 188, 69);
    addLabel(this, "lbl5", QStringLiteral("Statusbreite:"), 20, 99, false, 164);
    edt_2 = addEdit(this, "edt_2", QStringLiteral("5"), 188, 96);
    addLabel(this, "lbl6", QStringLiteral("Abstand zwischen Status und Name:"), 20, 126, false,
             164);
    edt_3 = addEdit(this, "edt_3", QStringLiteral("5"), 188, 123);
    addLabel(this, "lbl7", QStringLiteral("automatische Aktualisierung alle "), 20, 153, false,
             164);
    edt_4 = addEdit(this, "edt_4", QStringLiteral("5"), 188, 150);
    addLabel(this, "lbl8", QStringLiteral("Min."), 223, 153, false);

    addLabel(this, "lbl9", QStringLiteral("Anzeigeart des Namens:"), 20, 179, false);
    cbb2 = addList(this, "cbb2", settings::nameDisplayTexts(), 20, 198);
    // The longest mode, "Nachname, Vorname mit Status", needs more than the designed 129 pixels;
    // the box grows to it within the dialog instead of cutting it.
    cbb2->resize(std::clamp(cbb2->sizeHint().width(), cbb2->width(), 264 - 2 * 20), cbb2->height());

    pnlVS_Status = new ui::StyledPanel(this);
    pnlVS_Status->setObjectName(QStringLiteral("pnlVS_Status"));
    pnlVS_Status->setGeometry(20, 225, 13, 32);
    pnlVS_Status->setColor(QColor(0x00, 0xFF, 0x00));   // clLime
    pnlVS_Status->setColorTo(QColor(0x00, 0x80, 0x00)); // clGreen
    pnlVS_Name = new ui::StyledPanel(this);
    pnlVS_Name->setObjectName(QStringLiteral("pnlVS_Name"));
    pnlVS_Name->setGeometry(39, 225, 110, 32);
    pnlVS_Name->setStyler(context_.panelStyler);

    addLabel(this, "lbl10", QStringLiteral("Eigener Name:"), 20, 263, false);
    cbb3 = addList(this, "cbb3", settings::ownNameTexts(), 20, 282);

    automstarten = new QCheckBox(QStringLiteral("Mit Windows starten"), this);
    automstarten->setObjectName(QStringLiteral("automstarten"));
    automstarten->setGeometry(20, 316, 175, 20);
    minstarten = new QCheckBox(QStringLiteral("minimiert starten"), this);
    minstarten->setObjectName(QStringLiteral("minstarten"));
    minstarten->setGeometry(39, 336, 175, 20);
    minstarten->setEnabled(false);

    chkb_NeueNachrichten = new QCheckBox(QStringLiteral("Neue Nachrichten sofort anzeigen"), this);
    chkb_NeueNachrichten->setObjectName(QStringLiteral("chkb_NeueNachrichten"));
    chkb_NeueNachrichten->setGeometry(20, 362, 230, 20);

    btn_1 = new QPushButton(QStringLiteral("&Speichern"), this);
    btn_1->setObjectName(QStringLiteral("btn_1"));
    btn_1->setGeometry(12, 388, 100, 25);
    btn_1->setAutoDefault(false);
    btn_2 = new QPushButton(QStringLiteral("A&bbrechen"), this);
    btn_2->setObjectName(QStringLiteral("btn_2"));
    btn_2->setGeometry(143, 388, 100, 25);
    btn_2->setAutoDefault(false);

    // The new box comes last, below the start entry's boxes, as it stands.
    QWidget* const tabOrder[] = {cbb1,  edt_1,        edt_2,      edt_3,
                                 edt_4, cbb2,         cbb3,       btn_1,
                                 btn_2, automstarten, minstarten, chkb_NeueNachrichten};
    for (std::size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    setFirstControl(cbb1);

    // Only the user's choices run the handlers, as with the designer's change events; what the
    // opening sets does not.
    connect(cbb1, &QComboBox::activated, this, guarded(this, &TForm6::cbb1Change));
    connect(cbb2, &QComboBox::activated, this, guarded(this, &TForm6::cbb2Change));
    connect(automstarten, &QCheckBox::clicked, this, guarded(this, &TForm6::automstartenClick));
    connect(minstarten, &QCheckBox::clicked, this, guarded(this, &TForm6::minstartenClick));
    connect(btn_1, &QPushButton::clicked, this, guarded(this, &TForm6::btn_1Click));
    connect(btn_2, &QPushButton::clicked, this, guarded(this, &TForm6::btn_2Click));
    for (QLineEdit* edit : {edt_1, edt_2, edt_3})
        edit->installEventFilter(this);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TForm6::onShowing() {
    showAutostartState();

    cancelStyleNumber_ = context_.styler->styleNumber();
    // A style without an entry leaves the previous selection.
    if (const auto index = settings::indexOfStyleNumber(cancelStyleNumber_))
        cbb1->setCurrentIndex(*index);

    const RuntimeState& state = *context_.state;
    edt_1->setText(QString::number(state.ButtonWidth));
    edt_2->setText(QString::number(state.StatusWidth));
    edt_3->setText(QString::number(state.SeparatorWidth));
    edt_4->setText(QString::number(state.TimerInterval));
    cbb2->setCurrentIndex(state.NameDisplay);
    cbb3->setCurrentIndex(state.MyNameDisplay);
    cbb2Change();
    loadedWinPosition_ = state.WinPosition;
    chkb_NeueNachrichten->setChecked(platform::readShowNewMessages(*context_.settings));
}

void TForm6::showAutostartState() {
    const platform::AutostartState entry = context_.autostart->state();
    automstarten->setChecked(entry.enabled);
    minstarten->setEnabled(entry.enabled);
    minstarten->setChecked(entry.enabled && entry.minimized);
}

void TForm6::cbb1Change() {
    if (const auto number = settings::styleNumberOfIndex(cbb1->currentIndex()))
        context_.styler->apply(*number);
}

void TForm6::cbb2Change() {
    if (const auto caption = settings::sampleCaption(cbb2->currentIndex()))
        pnlVS_Name->setCaption(*caption);
}

bool TForm6::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        // Only a move to another control leaves the edit; a window or menu taking the
        // activation does not. The error report must not open inside the focus change.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            exitPending_ = true;
            QMetaObject::invokeMethod(this, guarded(this, &TForm6::exitIfPending),
                                      Qt::QueuedConnection);
        }
    }
    return ui::FormDialog::eventFilter(watched, event);
}

void TForm6::exitIfPending() {
    if (exitPending_)
        edt_1Exit();
}

bool TForm6::edt_1Exit() {
    exitPending_ = false;
    if (!isVisible())
        return true;
    const auto buttonWidth = settings::parseInteger(edt_1->text());
    if (!buttonWidth) {
        ui::showErrorReport(this, invalidIntegerMessage(edt_1->text()));
        return false;
    }
    if (*buttonWidth == context_.state->ButtonWidth)
        return true;
    const auto statusWidth = settings::parseInteger(edt_2->text());
    if (!statusWidth) {
        ui::showErrorReport(this, invalidIntegerMessage(edt_2->text()));
        return false;
    }
    const auto separatorWidth = settings::parseInteger(edt_3->text());
    if (!separatorWidth) {
        ui::showErrorReport(this, invalidIntegerMessage(edt_3->text()));
        return false;
    }
    const settings::SampleLayout layout =
        settings::sampleLayout({*buttonWidth, *statusWidth, *separatorWidth});
    pnlVS_Status->setGeometry(toQRect(layout.statusStrip));
    pnlVS_Name->setGeometry(toQRect(layout.namePanel));
    return true;
}

void TForm6::automstartenClick() {
    const bool enabled = automstarten->isChecked();
    if (!changeAutostart(enabled, false))
        return;
    // Switching the entry on or off starts "minimiert starten" afresh.
    minstarten->setEnabled(enabled);
    minstarten->setChecked(false);
}

void TForm6::minstartenClick() {
    changeAutostart(true, minstarten->isChecked());
}

bool TForm6::changeAutostart(bool enabled, bool minimized) {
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

void TForm6::btn_1Click() {
    // A click on "&Speichern" leaves the edit that had the focus: that edit's check comes first,
    // and what it reports ends the click, so one click shows one error, not the same one twice.
    if (exitPending_ && !edt_1Exit())
        return;
    const settings::EditCheck check = settings::checkEdits(
        {edt_1->text(), edt_2->text(), edt_3->text(), edt_4->text()}, boardScreenWidth());
    switch (check.problem) {
    case settings::EditCheck::Problem::NotAnInteger:
        ui::showErrorReport(this, check.message);
        return;
    case settings::EditCheck::Problem::ButtonWidthNotPositive:
    case settings::EditCheck::Problem::OutOfRange: {
        ui::TaskDialog::show(this, errorTitle, check.message, ui::TaskDialog::Icon::Error);
        QLineEdit* const edits[] = {edt_1, edt_2, edt_3, edt_4};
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

int TForm6::boardScreenWidth() const {
    // The board is laid out on the screen that shows the main window.
    const QWidget* board = mainWindow_.window ? mainWindow_.window : this;
    if (const QScreen* screen = board->screen())
        return screen->geometry().width();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->geometry().width();
    return std::numeric_limits<int>::max();
}

void TForm6::save(int buttonWidth, int statusWidth, int separatorWidth, int timerInterval) {
    RuntimeState& state = *context_.state;
    db::QueryDataset& query = *context_.DM->qry_MAAbfrage;
    query.close();
    query.setSql(QStringLiteral("Select * from Mitarbeiter where ID=") +
                 QString::number(state.CurrentEmployeeId));
    query.open();
    query.first();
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
    if (const auto style = settings::styleNumberOfIndex(cbb1->currentIndex()))
        field("Style").setValue(*style);
    field("ButtonWidth").setValue(buttonWidth);
    field("StatusWidth").setValue(statusWidth);
    field("SeparatorWidth").setValue(separatorWidth);
    field("TimerInterval").setValue(timerInterval);
    // Without a selection the stored mode stays, as the style does.
    if (cbb2->currentIndex() >= 0)
        field("NameDisplay").setValue(cbb2->currentIndex());
    if (cbb3->currentIndex() >= 0)
        field("MyNameDisplay").setValue(cbb3->currentIndex());
    query.post();

    state.ButtonWidth = buttonWidth;
    state.WinPosition = field("WinPosition").asInteger();
    state.StatusWidth = statusWidth;
    state.SeparatorWidth = separatorWidth;
    state.NameDisplay = field("NameDisplay").asInteger();
    state.MyNameDisplay = field("MyNameDisplay").asInteger();

    state.TimerInterval = timerInterval;
    const settings::RefreshTimer timer = settings::refreshTimer(timerInterval);
    if (QTimer* timer1 = mainWindow_.Timer1) {
        if (timer.enabled) {
            timer1->setInterval(timer.intervalMs);
            timer1->start();
        } else {
            timer1->stop();
        }
    }

    const int style = field("Style").asInteger();
    context_.settings->writeUserInteger(platform::UserValue::Style, style);
    context_.settings->writeUserInteger(platform::UserValue::ShowNewMessages,
                                        chkb_NeueNachrichten->isChecked() ? 1 : 0);
    context_.styler->apply(style);
    query.close();

    BoardOperations* board = context_.board;
    if (board && board->boardBuilt() && board->lastEntryIndex() != -1) {
        board->showmaliste();
        const int height = settings::boardClientHeight(board->lastRowIndex());
        if (QWidget* window = mainWindow_.window; window && window->height() < height)
            window->resize(window->width(), height);
    }
    accept();
}

void TForm6::btn_2Click() {
    reject();
}

void TForm6::reject() {
    context_.styler->apply(cancelStyleNumber_);
    ui::FormDialog::reject();
}

} // namespace tavorin
