#pragma once

#include "core/app_context.h"
#include "core/runtime_state.h"

#include <QStringList>

#include <memory>

namespace platform {
class Autostart;
class Clock;
class SettingsStore;
class Shell;
} // namespace platform

namespace tavorin {

// The outside things the program runs against: the real ones in the executable, fakes in tests.
struct PlatformServices {
    platform::SettingsStore* settings = nullptr;
    platform::Clock* clock = nullptr;
    platform::Shell* shell = nullptr;
    platform::Autostart* autostart = nullptr;
    QStringList arguments; // QCoreApplication::arguments(), program name first
};

// Everything the program creates at start-up, in its fixed order, kept until it ends: the
// runtime state, the application and panel stylers, the main window MainWindow, the data module
// dataModule, the dialogs SignInDialog to AboutDialog and the subsystems. Needs a QApplication.
class Program {
public:
    explicit Program(const PlatformServices& services);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Steps 2 to 4 of the start: MainWindow (whose creation reads the registry and checks the
    // database file), dataModule, then the dialogs and the subsystems. Showing the main window
    // afterwards runs the rest of the start-up.
    void createWindows();

    AppContext& context() { return context_; }
    MainWindow& mainWindow() { return *form1_; }
    RuntimeState& state() { return state_; }

private:
    void createDialogs();
    void createSubsystems();

    RuntimeState state_;
    AppContext context_;
    std::unique_ptr<ui::AppStyler> styler_;
    std::unique_ptr<ui::PanelStyler> panelStyler_;
    std::unique_ptr<ui::PanelStyler> headerStyler_;
    std::unique_ptr<DataModule> dm_;
    // The dialogs are children of the main window and go with it.
    std::unique_ptr<MainWindow> form1_;
    std::unique_ptr<BoardOperations> board_;
    std::unique_ptr<MessageOperations> messages_;
};

} // namespace tavorin
