/*
 * Folds letter case through textEqual while walking the rows in the order given, so with several
 * clashes the earliest row's ID is the one returned.
 */
#include "db/sql/sign_in_name.h"

#include "db/sql/text_order.h"

namespace sql {

std::optional<std::int64_t> clashingSignInName(const std::vector<SignInName>& rows,
                                               std::optional<std::int64_t> ownId,
                                               std::u16string_view userId) {
    if (userId.empty())
        return std::nullopt;
    for (const SignInName& row : rows)
        if ((!ownId || row.id != *ownId) && textEqual(row.userId, userId))
            return row.id;
    return std::nullopt;
}

} // namespace sql
