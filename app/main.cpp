/*
 * Wires the platform services into the program, shows the main window and runs the event loop
 * until that window's close ends it.
 */
#include "app/error_report.h"
#include "app/main_window.h"
#include "app/program.h"
#include "platform/autostart.h"
#include "platform/clock.h"
#include "platform/settings_store.h"
#include "platform/shell.h"

int main(int argc, char** argv) {
    tavorin::TavorinApplication application(argc, argv);

    // Program receives pointers to these locals; declared before it, they are destroyed after it.
    platform::RegistrySettingsStore settings;
    platform::SystemClock clock;
    platform::DesktopShell shell;
    platform::SystemAutostart autostart(QCoreApplication::applicationFilePath());

    tavorin::Program program(
        {&settings, &clock, &shell, &autostart, QCoreApplication::arguments()});
    program.createWindows();

    tavorin::MainWindow& mainWindow = program.mainWindow();
    // Queued, so that a close during the start-up, before the event loop runs, still ends it.
    QObject::connect(&mainWindow, &tavorin::MainWindow::closed, &application,
                     &QCoreApplication::quit, Qt::QueuedConnection);
    // Sign-in and the rest of the start-up run inside this call, through MainWindow::setVisible().
    mainWindow.show();
    return QApplication::exec();
}
