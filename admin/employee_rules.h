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

// Two different non-empty entries are a typing error the user must hear of: storing neither
// would leave him believing he set a password.
bool passwordsDiffer(const QString& password, const QString& repetition);

// What Save writes into Passwort: the digest of the password when both fields hold the same,
// non-empty text; nothing (the stored value stays) when they differ or both are empty.
std::optional<QString> passwordToStore(const QString& password, const QString& repetition);

// The columns a new employee's row receives on Save: his personal settings until he changes them,
// taken from the signed-in user's current ones, with the undocked window and style 13.
std::vector<std::pair<QString, QVariant>> newEmployeeSettings(const RuntimeState& state);

// One employee as the editor's and the directory's checks see him.
struct EmployeeSummary {
    std::int32_t id = 0;
    bool admin = false;
    QString userId;
};

// Whether `targetId` is the only employee who holds ADMIN: without him nobody could reach the
// administration again.
bool isLastAdministrator(const std::vector<EmployeeSummary>& all, std::int32_t targetId);

// Why the signed-in employee `selfId` may not delete `targetId`: deleting his own row leaves a
// program signed in as nobody; deleting the last administrator locks the office out.
enum class DeleteRefusal { None, OwnRow, LastAdministrator };
DeleteRefusal deleteRefusal(const std::vector<EmployeeSummary>& all, std::int32_t selfId,
                            std::int32_t targetId);

// The ID of another employee (not `ownId`; none for a new one) whose sign-in name equals
// `userId` as the sign-in compares them.
std::optional<std::int32_t> clashingUserId(const std::vector<EmployeeSummary>& all,
                                           std::optional<std::int32_t> ownId,
                                           const QString& userId);

// The statement that takes an employee off every colleague's board before his row is deleted.
QString watchRowsDeleteStatement(std::int32_t employeeId);

} // namespace tavorin::admin
