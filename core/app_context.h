#pragma once

#include "core/subsystems.h"

#include <QStringList>

// Everything the windows share: created once at start-up, in the program's fixed order, and
// reachable from every window. Tests build one with fakes behind the platform seams.

namespace platform {
class SettingsStore;
class Clock;
class Shell;
class Autostart;
} // namespace platform

namespace ui {
class AppStyler;
class PanelStyler;
} // namespace ui

namespace tavorin::db {
class DataModule;
}

namespace tavorin {

struct RuntimeState;
using db::DataModule;
class MainWindow;             // main window
class SignInDialog;           // sign-in
class EmployeeEditor;         // employee editor
class TeamSelectionDialog;    // team selection
class PersonalSettingsDialog; // personal settings
class EmployeeDirectory;      // employee directory
class StatusTypeList;         // status type list
class StatusTypeEditor;       // status type editor
class NewMessageDialog;       // new message
class MessageListDialog;      // message list
class PasswordChangeDialog;   // password change
class AboutDialog;            // About

struct AppContext {
    // Outside things, behind seams.
    platform::SettingsStore* settings = nullptr;
    platform::Clock* clock = nullptr;
    platform::Shell* shell = nullptr;
    platform::Autostart* autostart = nullptr;

    // Shared state and data.
    RuntimeState* state = nullptr;
    DataModule* dataModule = nullptr;
    ui::AppStyler* styler = nullptr;
    ui::PanelStyler* panelStyler = nullptr;  // AdvPanelStyler1: board name panels and own name
    ui::PanelStyler* headerStyler = nullptr; // the header bar headerBar

    // Subsystems the main window forwards to (null until they are created).
    BoardOperations* board = nullptr;
    MessageOperations* messages = nullptr;
    DialogOpeners dialogs;

    // The command line, program name first (QCoreApplication::arguments()).
    QStringList arguments;

    // The windows, created once and kept until the program ends.
    MainWindow* mainWindow = nullptr;
    SignInDialog* signInDialog = nullptr;
    EmployeeEditor* employeeEditor = nullptr;
    TeamSelectionDialog* teamSelectionDialog = nullptr;
    PersonalSettingsDialog* personalSettingsDialog = nullptr;
    EmployeeDirectory* employeeDirectory = nullptr;
    StatusTypeList* statusTypeList = nullptr;
    StatusTypeEditor* statusTypeEditor = nullptr;
    NewMessageDialog* newMessageDialog = nullptr;
    MessageListDialog* messageListDialog = nullptr;
    PasswordChangeDialog* passwordChangeDialog = nullptr;
    AboutDialog* aboutDialog = nullptr;
};

} // namespace tavorin
