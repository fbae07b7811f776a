#include "tools/tavorin-db/office_rules.h"

#include "db/jet/table_reader.h"
#include "db/sql/sign_in_name.h"
#include "db/sql/text_order.h"

#include <string>
#include <vector>

namespace tool {

jet::Status checkSignInName(jet::PageSource& pages, const jet::TableDef& table,
                            const jet::ColumnValues& values, std::optional<std::int64_t> ownId) {
    if (!sql::textEqual(table.name, u"Mitarbeiter"))
        return jet::Status::ok();
    const jet::Column* userIdColumn = table.column(u"USERID");
    const jet::Column* idColumn = table.column(u"ID");
    if (!userIdColumn || !idColumn)
        return jet::Status::ok();
    const auto given = values.find(userIdColumn->number);
    if (given == values.end())
        return jet::Status::ok();
    const auto* userId = std::get_if<std::u16string>(&given->second);
    if (!userId)
        return jet::Status::ok();

    std::vector<sql::SignInName> rows;
    jet::TableReader reader(pages, table);
    JET_TRY(reader.start());
    while (true) {
        JET_ASSIGN(bool more, reader.next());
        if (!more)
            break;
        JET_ASSIGN(jet::Value id, reader.value(*idColumn));
        JET_ASSIGN(jet::Value name, reader.value(*userIdColumn));
        const auto* number = std::get_if<std::int64_t>(&id);
        const auto* text = std::get_if<std::u16string>(&name);
        if (number && text)
            rows.push_back({*number, *text});
    }
    if (const auto clash = sql::clashingSignInName(rows, ownId, *userId))
        return jet::Status::conflict(table.displayName() + ": the USERID '" + jet::toUtf8(*userId) +
                                     "' is already the sign-in name of the row with ID " +
                                     std::to_string(*clash) +
                                     " (sign-in names are compared ignoring letter case)");
    return jet::Status::ok();
}

} // namespace tool
