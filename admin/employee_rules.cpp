#include "admin/employee_rules.h"

#include "auth/password_digest.h"
#include "core/runtime_state.h"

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

QString watchRowsDeleteStatement(std::int32_t employeeId) {
    return QStringLiteral("Delete From MAAnzeige where AnzeigeMAID=") + QString::number(employeeId);
}

} // namespace tavorin::admin
