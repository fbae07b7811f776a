#pragma once

#include "platform/write_result.h"

#include <QString>

namespace platform {

struct AutostartState {
    bool enabled = false;
    bool minimized = false;

    bool operator==(const AutostartState&) const = default;
};

// The per-user start entry that starts the program when the user logs on. Every change is
// written at once.
class Autostart {
public:
    virtual ~Autostart() = default;

    virtual AutostartState state() const = 0;
    virtual WriteResult enable(bool minimized) = 0;
    // Succeeds when there is no entry.
    virtual WriteResult disable() = 0;
};

// The command line of the start entry: the program path in double quotes, followed by " /min"
// when the program is to start minimised. On Windows the path gets backslashes.
QString autostartCommandLine(const QString& programPath, bool minimized);

// On Windows the value `Tavorin` under
// HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run; elsewhere the XDG autostart
// entry autostart/tavorin.desktop in the user's configuration folder (XDG_CONFIG_HOME,
// ~/.config by default).
class SystemAutostart final : public Autostart {
public:
    // programPath is the running program's file, QCoreApplication::applicationFilePath().
    explicit SystemAutostart(QString programPath);

    AutostartState state() const override;
    WriteResult enable(bool minimized) override;
    WriteResult disable() override;

    // Where the entry is written outside Windows.
    static QString desktopEntryPath();

private:
    QString programPath_;
};

} // namespace platform
