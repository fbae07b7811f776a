#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tavorin {
struct RuntimeState;
}

namespace tavorin::admin {

// The text columns of Mitarbeiter and Stati hold at most this many characters.
inline constexpr int kTextColumnLength = 255;

enum class EditorMode { NewEmployee, Edit };

// The four rights boxes of the employee editor. Only "Administrator" is always enabled.
struct RightsBoxes {
    bool admin = false;        // ADMIN
    bool employees = false;    // MAErf
    bool overview = false;     // AUebersicht
    bool messages = false;     // CreateMessage
    bool othersEnabled = true; // the three boxes below "Administrator"
    bool operator==(const RightsBoxes&) const = default;
};

struct StoredRights {
    bool admin = false;
    bool employees = false;
    bool overview = false;
    bool messages = false;
};

// How the boxes stand when the editor opens: a new employee starts with none; an administrator's
// row shows only "Administrator" (he holds everything through it), any other row its three rights.
RightsBoxes initialRights(EditorMode mode, const StoredRights& row);

// After "Administrator" has been clicked into `adminTicked`: either way the three others end up
// unticked, disabled while it is ticked.
RightsBoxes afterAdministratorClick(bool adminTicked);

// What Save writes into Passwort: the digest of the password when both fields hold the same,
// non-empty text; nothing (the stored value stays) when they differ or both are empty.
std::optional<QString> passwordToStore(const QString& password, const QString& repetition);

// The columns a new employee's row receives on Save: his personal settings until he changes them,
// taken from the signed-in user's current ones, with the undocked window and style 13.
std::vector<std::pair<QString, QVariant>> newEmployeeSettings(const RuntimeState& state);

// The statement that takes an employee off every colleague's board before his row is deleted.
QString watchRowsDeleteStatement(std::int32_t employeeId);

} // namespace tavorin::admin
