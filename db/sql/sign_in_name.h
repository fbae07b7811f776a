#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The sign-in finds an employee with "where userid='...'", which compares by Jet's text order
// (letter case ignored). Two rows whose USERID is equal in that comparison would make one of them
// unreachable, so every writer of Mitarbeiter (the employee editor, the tool) asks this rule first.
namespace sql {

struct SignInName {
    std::int64_t id = 0; // the row's ID
    std::u16string userId;
};

// The ID of the first row other than `ownId` (the row being changed; none for a new row) whose
// sign-in name equals `userId` as the sign-in compares them. An empty name signs nobody in, so it
// clashes with nothing.
std::optional<std::int64_t> clashingSignInName(const std::vector<SignInName>& rows,
                                               std::optional<std::int64_t> ownId,
                                               std::u16string_view userId);

} // namespace sql
