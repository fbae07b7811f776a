/*
 * Guards sign-in names when a row of Mitarbeiter is written. The check passes early when the write
 * cannot touch USERID; otherwise it reads the table's rows through the caller's session and lets
 * the shared comparison look for a clash. With "Anna" in row 3, an insert of "ANNA" is refused
 * with a conflict naming ID 3, while an update of row 3 itself passes.
 */
#include "tools/tavorin-db/office_rules.h"

#include "db/sql/sign_in_name.h"
#include "db/sql/text_order.h"

#include <string>
#include <vector>

namespace tool {

jet::Status checkSignInName(tavorin::store::Session& session, const jet::TableDef& table,
                            const jet::ColumnValues& values, std::optional<std::int64_t> ownId) {
    if (!sql::textEqual(table.name, u"Mitarbeiter"))
        return jet::Status::ok();
    const jet::Column* userIdColumn = table.column(u"USERID");
    const jet::Column* idColumn = table.column(u"ID");
    // Both columns must exist here, because the row callback below turns the column pointers into
    // positions without a null check.
    if (!userIdColumn || !idColumn)
        return jet::Status::ok();
    const auto given = values.find(userIdColumn->number);
    if (given == values.end())
        return jet::Status::ok();
    // A value that is not text, such as null, is no sign-in name and passes.
    const auto* userId = std::get_if<std::u16string>(&given->second);
    if (!userId)
        return jet::Status::ok();

    std::vector<sql::SignInName> rows;
    sql::Statement everyone;
    everyone.table = table.name;
    JET_TRY(session.select(everyone, [&](const jet::TableDef& def, tavorin::store::Row&& row) {
        // A row holds its values in the order of the table's columns.
        const auto at = [&](const char16_t* column) -> const jet::Value& {
            return row[static_cast<std::size_t>(def.column(column) - def.columns.data())];
        };
        const auto* number = std::get_if<std::int64_t>(&at(u"ID"));
        const auto* text = std::get_if<std::u16string>(&at(u"USERID"));
        // Rows without a numeric ID or a text USERID are left out of the comparison.
        if (number && text)
            rows.push_back({*number, *text});
        return jet::Status::ok();
    }));
    if (const auto clash = sql::clashingSignInName(rows, ownId, *userId))
        return jet::Status::conflict(table.displayName() + ": the USERID '" + jet::toUtf8(*userId) +
                                     "' is already the sign-in name of the row with ID " +
                                     std::to_string(*clash) +
                                     " (sign-in names are compared ignoring letter case)");
    return jet::Status::ok();
}

} // namespace tool
