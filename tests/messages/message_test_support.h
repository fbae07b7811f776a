#pragma once

// An office for the message tests: a copy of the reference database in a folder of its own, a
// data module on it, the runtime state of a signed-in user, a fake clock, the two dialogs, a
// header bar with the unread indicator and the message operations wired as the start-up wires
// them.

#include "core/app_context.h"
#include "core/runtime_state.h"
#include "core/subsystems.h"
#include "db/data_module.h"
#include "messages/message_center.h"
#include "messages/message_list_dialog.h"
#include "messages/new_message_dialog.h"
#include "tests/support/fake_clock.h"
#include "tests/support/reference_office.h"
#include "ui/status_badge.h"
#include "ui/task_dialog.h"

#ifdef TAVORIN_TEST_PG
#include "tests/support/pg_test_server.h"
#include "tools/tavorin-db/office_file.h"
#endif

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace msgtest {

inline QString referenceFile() {
    return QStringLiteral(TAVORIN_SHARED_DIR "/fixtures/tavdata-reference/Tavdata.mdb");
}

// A German workstation, as the office's are.
class GermanLocale {
public:
    GermanLocale() : saved_(QLocale()) {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    ~GermanLocale() { QLocale::setDefault(saved_); }

private:
    QLocale saved_;
};

// One row of Nachrichten as the file holds it.
struct StoredMessage {
    int id = 0;
    int recipient = 0;
    QVariant text; // invalid for null
    QVariant readAt;
    int sender = 0;
    QDateTime createdAt;
};

// Where the office lives: a Jet file, or a fresh database of the test run's PostgreSQL server
// (only in the tests built with TAVORIN_TEST_PG).
enum class OfficeStore { File, Server };

class Office {
public:
    // Signed in as `currentEmployee`; false from ready() when the office could not be made.
    explicit Office(int currentEmployee = 1, OfficeStore store = OfficeStore::File)
        : clock(QDateTime(QDate(2027, 1, 4), QTime(9, 30, 0))) {
        if (!tempDir.isValid())
            return;
        if (store == OfficeStore::Server) {
#ifdef TAVORIN_TEST_PG
            database_.emplace("messages");
            folder = QString::fromStdString(database_->uri());
            if (!tool::createOfficeWithRows(database_->uri(), testsupport::referenceMadeAt(),
                                            testsupport::referenceOfficeRows()))
                return;
#else
            return;
#endif
        } else {
            folder = QDir(tempDir.path()).absolutePath() + u'/';
            // The reference office, made with our own writer.
            if (!testsupport::createReferenceOffice(
                    (folder + QStringLiteral("Tavdata.mdb")).toStdString()))
                return;
        }
        dm = std::make_unique<tavorin::db::DataModule>(folder);
        dm->openConnection();
        state.CurrentEmployeeId = currentEmployee;
        state.CanWriteMessages = true;

        headerBar = new QWidget(&window);
        headerBar->setGeometry(0, 0, 204, 25);
        badge = new ui::StatusBadge(headerBar);
        badge->move(state.StatusWidth + state.SeparatorWidth + state.ButtonWidth - 8, 4);
        updateTimer = new QTimer(&window);
        widgets.window = &window;
        widgets.headerBar = headerBar;
        widgets.unreadIndicator = badge;
        widgets.updateTimer = updateTimer;

        newMessageDialog = std::make_unique<tavorin::NewMessageDialog>(*dm, clock);
        messageListDialog = std::make_unique<tavorin::MessageListDialog>(*dm, state, clock);
        context.clock = &clock;
        context.state = &state;
        context.dataModule = dm.get();
        context.newMessageDialog = newMessageDialog.get();
        context.messageListDialog = messageListDialog.get();
        center = std::make_unique<tavorin::MessageCenter>(context, widgets);
        context.messages = center.get();
        ui::TaskDialog::setTestMode(true);
        ui::TaskDialog::resetForTesting();
        ready_ = true;
    }
    ~Office() {
        ui::TaskDialog::resetForTesting();
    }

    bool ready() const {
        return ready_;
    }

    // Every row of Nachrichten, by ID, read through a dataset of its own on the connection.
    std::vector<StoredMessage> stored() {
        tavorin::db::QueryDataset rows(*dm->con1, QStringLiteral("rows"),
                                       tavorin::db::nachrichtenFields(*dm->qry_MAAbfrage),
                                       QStringLiteral("Select * From Nachrichten order by ID"));
        rows.open();
        std::vector<StoredMessage> all;
        for (rows.first(); !rows.eof(); rows.next())
            all.push_back({rows.fieldByName(QStringLiteral("ID")).asInteger(),
                           rows.fieldByName(QStringLiteral("MAID")).asInteger(),
                           rows.fieldByName(QStringLiteral("Nachricht")).value(),
                           rows.fieldByName(QStringLiteral("gelesen")).value(),
                           rows.fieldByName(QStringLiteral("ErstellerID")).asInteger(),
                           rows.fieldByName(QStringLiteral("Erstellungsdatum")).asDateTime()});
        return all;
    }

    // A message written by someone else's program, straight into the file.
    void addMessage(int recipient, int sender, const QString& text, const QDateTime& createdAt,
                    const std::optional<QDateTime>& readAt = std::nullopt) {
        tavorin::db::QueryDataset rows(*dm->con1, QStringLiteral("rows"),
                                       tavorin::db::nachrichtenFields(*dm->qry_MAAbfrage),
                                       QStringLiteral("Select * From Nachrichten where ID=0"));
        rows.open();
        rows.append();
        rows.fieldByName(QStringLiteral("MAID")).setValue(recipient);
        rows.fieldByName(QStringLiteral("ErstellerID")).setValue(sender);
        rows.fieldByName(QStringLiteral("Nachricht")).setValue(text);
        rows.fieldByName(QStringLiteral("Erstellungsdatum")).setValue(createdAt);
        if (readAt)
            rows.fieldByName(QStringLiteral("gelesen")).setValue(*readAt);
        rows.post();
    }

    QTemporaryDir tempDir; // first in, last out: the file outlives everything that has it open
#ifdef TAVORIN_TEST_PG
    std::optional<pgtest::FreshDatabase> database_; // the same for a database
#endif
    GermanLocale german;
    QString folder; // or the server's URI: what DBPath holds
    platform::FakeClock clock;
    std::unique_ptr<tavorin::db::DataModule> dm;
    tavorin::RuntimeState state;
    QWidget window;
    QWidget* headerBar = nullptr;
    ui::StatusBadge* badge = nullptr;
    QTimer* updateTimer = nullptr;
    tavorin::MainWindowWidgets widgets;
    tavorin::AppContext context;
    std::unique_ptr<tavorin::NewMessageDialog> newMessageDialog;
    std::unique_ptr<tavorin::MessageListDialog> messageListDialog;
    std::unique_ptr<tavorin::MessageCenter> center;

private:
    bool ready_ = false;
};

// Runs `open`, which shows `dialog` modally; once it is up, runs `actions` and then closes it
// with reject() unless the actions closed it. True when the dialog was up modally.
inline bool whileModal(QDialog& dialog, const std::function<void()>& open,
                       const std::function<void()>& actions) {
    bool up = false;
    QTimer::singleShot(0, &dialog, [&] {
        up = dialog.isVisible() && dialog.isModal();
        actions();
        if (dialog.isVisible())
            dialog.reject();
    });
    open();
    return up;
}

} // namespace msgtest

#define REQUIRE_OFFICE(office)                                                                     \
    if (!(office).ready())                                                                         \
    QSKIP("reference database missing under " TAVORIN_SHARED_DIR "/fixtures")
