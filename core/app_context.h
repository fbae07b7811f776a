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
class TDM;
}

namespace tavorin {

struct RuntimeState;
using db::TDM;
class TForm1;  // main window
class TForm3;  // sign-in
class TForm4;  // employee editor
class TForm5;  // team selection
class TForm6;  // personal settings
class TForm7;  // employee directory
class TForm8;  // status type list
class TForm9;  // status type editor
class TForm10; // new message
class TForm11; // message list
class TForm12; // password change
class TForm13; // About

struct AppContext {
    // Outside things, behind seams.
    platform::SettingsStore* settings = nullptr;
    platform::Clock* clock = nullptr;
    platform::Shell* shell = nullptr;
    platform::Autostart* autostart = nullptr;

    // Shared state and data.
    RuntimeState* state = nullptr;
    TDM* DM = nullptr;
    ui::AppStyler* styler = nullptr;
    ui::PanelStyler* panelStyler = nullptr;  // AdvPanelStyler1: board name panels and own name
    ui::PanelStyler* headerStyler = nullptr; // the header bar pnl1

    // Subsystems the main window forwards to (null until they are created).
    BoardOperations* board = nullptr;
    MessageOperations* messages = nullptr;
    DialogOpeners dialogs;

    // The command line, program name first (QCoreApplication::arguments()).
    QStringList arguments;

    // The windows, created once and kept until the program ends.
    TForm1* Form1 = nullptr;
    TForm3* Form3 = nullptr;
    TForm4* Form4 = nullptr;
    TForm5* Form5 = nullptr;
    TForm6* Form6 = nullptr;
    TForm7* Form7 = nullptr;
    TForm8* Form8 = nullptr;
    TForm9* Form9 = nullptr;
    TForm10* Form10 = nullptr;
    TForm11* Form11 = nullptr;
    TForm12* Form12 = nullptr;
    TForm13* Form13 = nullptr;
};

} // namespace tavorin
