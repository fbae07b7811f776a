#include "admin/employee_rules.h"

#include "auth/password_digest.h"
#include "core/runtime_state.h"
#include "db/sql/sign_in_name.h"

#include <algorithm>

namespace tavorin::admin {

namespace {
constexpr int kUndocked = 5;
constexpr int kOffice2010Blue = 13;
} // namespace

RightsBoxes initialRights(EditorMode mode, const StoredRights& row) {
    if (mode == EditorMode::NewEmployee)
        return {};
    if (row.admin)
        return afterAdministratorClick(true);
    return {false, row.employees, row.overview, row.messages, true};
}

RightsBoxes afterAdministratorClick(bool adminTicked) {
    return {adminTicked, false, false, false, !adminTicked};
}

bool passwordsDiffer(const QString& password, const QString& repetition) {
    return !password.isEmpty() && !repetition.isEmpty() && password != repetition;
}

std::optional<QString> passwordToStore(const QString& password, const QString& repetition) {
    if (password.isEmpty() || password != repetition)
        return std::nullopt;
    return PasswordDigest(password);
}

std::vector<std::pair<QString, QVariant>> newEmployeeSettings(const RuntimeState& state) {
    return {
        {QStringLiteral("WinPosition"), kUndocked},
        {QStringLiteral("Style"), kOffice2010Blue},
        {QStringLiteral("ButtonWidth"), state.ButtonWidth},
        {QStringLiteral("StatusWidth"), state.StatusWidth},
        {QStringLiteral("SeparatorWidth"), state.SeparatorWidth},
        {QStringLiteral("TimerInterval"), state.TimerInterval},
        {QStringLiteral("NameDisplay"), state.NameDisplay},
        {QStringLiteral("MyNameDisplay"), state.MyNameDisplay},
    };
}

bool isLastAdministrator(const std::vector<EmployeeSummary>& all, std::int32_t targetId) {
    const auto isTarget = [targetId](const EmployeeSummary& e) { return e.id == targetId; };
    const auto otherAdmin = [targetId](const EmployeeSummary& e) {
        return e.admin && e.id != targetId;
    };
    const auto target = std::find_if(all.begin(), all.end(), isTarget);
    return target != all.end() && target->admin && std::none_of(all.begin(), all.end(), otherAdmin);
}

DeleteRefusal deleteRefusal(const std::vector<EmployeeSummary>& all, std::int32_t selfId,
                            std::int32_t targetId) {
    if (targetId == selfId)
        return DeleteRefusal::OwnRow;
    if (isLastAdministrator(all, targetId))
        return DeleteRefusal::LastAdministrator;
    return DeleteRefusal::None;
}

std::optional<std::int32_t> clashingUserId(const std::vector<EmployeeSummary>& all,
                                           std::optional<std::int32_t> ownId,
                                           const QString& userId) {
    std::vector<sql::SignInName> names;
    names.reserve(all.size());
    for (const EmployeeSummary& e : all)
        names.push_back({e.id, e.userId.toStdU16String()});
    const auto clash = sql::clashingSignInName(
        names, ownId ? std::optional<std::int64_t>(*ownId) : std::nullopt, userId.toStdU16String());
    if (!clash)
        return std::nullopt;
    return static_cast<std::int32_t>(*clash);
}

QString watchRowsDeleteStatement(std::int32_t employeeId) {
    return QStringLiteral("Delete From MAAnzeige where AnzeigeMAID=") + QString::number(employeeId);
}

} // namespace tavorin::admin
