#pragma once

#include "platform/write_result.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace platform {

// The per-user values under SOFTWARE\Orlandis\Tavorin of the current user.
enum class UserValue { Style, Top, Left, Width, Height, ShowNewMessages };

// The value's name in the store: "Style", "Top", "Left", "Width", "Height", "ShowNewMessages".
QString userValueName(UserValue value);

// The registry values of the program: the machine-wide database folder and the per-user style
// and window geometry. Reads never fail; a value that is missing or of the wrong kind reads as
// absent, and the free functions below turn that into the program's defaults.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    // Machine-wide `DBPath`, read access only. Empty when missing or not a string.
    virtual QString readDatabaseFolder() const = 0;
    // Ordinary users may not write the machine-wide store; the failure comes back as a value.
    virtual WriteResult writeDatabaseFolder(const QString& folder) = 0;

    // A per-user 32-bit integer, or nothing when it is missing or not an integer.
    virtual std::optional<std::int32_t> readUserInteger(UserValue value) const = 0;
    // Failures of per-user writes are never shown to the user, so they are not returned.
    virtual void writeUserInteger(UserValue value, std::int32_t number) = 0;
};

inline constexpr std::int32_t defaultStyle = 15; // Office 2010 black
inline constexpr std::int32_t defaultWindowTop = 10;
inline constexpr std::int32_t defaultWindowLeft = 10;

std::int32_t readStyle(const SettingsStore& store);
std::int32_t readWindowTop(const SettingsStore& store);
std::int32_t readWindowLeft(const SettingsStore& store);
// "Neue Nachrichten sofort anzeigen": a workstation's own choice, kept beside the style rather
// than in the shared file. Off unless stored as a non-zero number.
bool readShowNewMessages(const SettingsStore& store);
// Without a stored width or height the window keeps its designed size.
std::optional<std::int32_t> readWindowWidth(const SettingsStore& store);
std::optional<std::int32_t> readWindowHeight(const SettingsStore& store);

// The store of the operating system: on Windows the registry (HKEY_LOCAL_MACHINE for `DBPath`,
// HKEY_CURRENT_USER for the rest, key SOFTWARE\Orlandis\Tavorin); elsewhere QSettings' files for
// organisation "Orlandis" and application "Tavorin": the machine-wide Orlandis/Tavorin.conf in the
// XDG configuration folders (XDG_CONFIG_DIRS, /etc/xdg by default) and the per-user one in the
// user's configuration folder (XDG_CONFIG_HOME, ~/.config by default).
//
// In the configuration files a folder that contains a comma must be written in double quotes
// (DBPath="/srv/a,b/"); unquoted, QSettings reads it as a list, which is not a string.
class RegistrySettingsStore final : public SettingsStore {
public:
    QString readDatabaseFolder() const override;
    WriteResult writeDatabaseFolder(const QString& folder) override;
    std::optional<std::int32_t> readUserInteger(UserValue value) const override;
    void writeUserInteger(UserValue value, std::int32_t number) override;
};

} // namespace platform
