// The other workstation in the tests of two programs on one office: signs in as FROM, writes TEXT
// to TO through the new message dialog and presses "&Senden", as a user of that program would.
// DBPATH is the office's folder or a PostgreSQL server's URI.
//   message_sender DBPATH FROM TO TEXT
#include "core/app_context.h"
#include "core/runtime_state.h"
#include "db/data_module.h"
#include "db/database_error.h"
#include "messages/message_center.h"
#include "messages/new_message_dialog.h"
#include "platform/clock.h"
#include "ui/glow_button.h"
#include "ui/task_dialog.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: message_sender DBPATH FROM TO TEXT\n");
        return 2;
    }
    ui::TaskDialog::setTestMode(true);
    try {
        tavorin::db::DataModule dm(args[1]);
        dm.openConnection();
        platform::SystemClock clock;
        tavorin::RuntimeState state;
        state.CurrentEmployeeId = args[2].toInt();
        state.SelectedEmployeeId = args[3].toInt();
        tavorin::NewMessageDialog form(dm, clock);
        tavorin::AppContext context;
        context.dataModule = &dm;
        context.state = &state;
        context.clock = &clock;
        context.newMessageDialog = &form;
        tavorin::MessageCenter center(context, tavorin::MainWindowWidgets{});
        QTimer::singleShot(0, &form, [&] {
            form.findChild<QPlainTextEdit*>(QStringLiteral("DBMemo1"))->setPlainText(args[4]);
            form.findChild<ui::GlowButton*>(QStringLiteral("AdvGlowButton1"))->click();
        });
        center.writeMessage();
        if (form.result() != QDialog::Accepted) {
            const auto report = ui::TaskDialog::lastShown();
            std::fprintf(stderr, "not sent: %s\n",
                         report ? report->text.toStdString().c_str() : "no report");
            return 1;
        }
    } catch (const tavorin::db::DatabaseError& error) {
        std::fprintf(stderr, "%s\n", error.text().toStdString().c_str());
        return 1;
    }
    return 0;
}
