/*
 * Compares an office on a PostgreSQL server with the tables a new office would get and returns the
 * differences as readable lines. The table definitions are read first in one store session, then
 * the server's catalog is read by its URI for what those definitions do not tell: index details
 * and sequence positions. Differences are collected rather than ending the check, so one run
 * reports them together; a failed read ends it with an error instead.
 */
#include "tools/tavorin-db/server_checks.h"

#include "db/store/pg_catalog.h"
#include "tools/tavorin-db/office_file.h"

#include <algorithm>
#include <memory>

namespace tool {
namespace {

namespace store = tavorin::store;
namespace pg = tavorin::store::pg;

const pg::CatalogTable* catalogTable(const pg::Catalog& catalog, std::u16string_view name) {
    for (const auto& table : catalog.tables)
        if (table.name == name)
            return &table;
    return nullptr;
}

std::string typeText(const jet::Column& c) {
    std::string text = jet::columnTypeName(c.type);
    if (c.type == jet::ColumnType::Text)
        text += "(" + std::to_string(c.maxCharacters()) + ")";
    return text;
}

// The unique index on lower("USERID") that keeps two employees from one sign-in name.
bool hasUniqueSignInIndex(const pg::CatalogTable& table, const std::u16string& column) {
    // The key count is tested before `front()`, which needs at least one key. A partial index
    // would leave some rows unchecked, and a second key column would let one name occur twice with
    // different partners, so neither counts.
    return std::any_of(table.indexes.begin(), table.indexes.end(), [&](const auto& index) {
        return index.unique && !index.partial && index.keys.size() == 1 &&
               index.keys.front().folded && index.keys.front().column == column;
    });
}

} // namespace

jet::Result<std::vector<std::string>> serverProblems(store::Store& office, const std::string& uri) {
    std::vector<std::string> problems;
    // Runs parallel to `expected`, one entry for each schema in the same order; the shared
    // pointers keep the definitions usable after the read session ends.
    std::vector<std::shared_ptr<const jet::TableDef>> found;
    const std::vector<jet::TableSchema> expected = newOfficeTables();
    JET_TRY(office.read(
        [&](store::Session& session) -> jet::Status {
            for (const jet::TableSchema& schema : expected) {
                auto def = session.table(schema.name);
                // A table that is not found is a finding to report later; another failure means
                // the check itself cannot go on.
                if (!def && def.status().kind() != jet::Status::Kind::NotFound)
                    return def.status();
                // The null entry holds the missing table's place, so that the indexes of both
                // lists still agree.
                found.push_back(def ? *def : nullptr);
            }
            return jet::Status::ok();
        },
        jet::kDefaultLockTimeout));
    JET_ASSIGN(const pg::Catalog catalog, pg::readCatalog(uri));
    const std::vector<jet::TableSchema> required = officeTables();
    for (std::size_t t = 0; t < expected.size(); ++t) {
        const jet::TableSchema& schema = expected[t];
        const std::string name = jet::toUtf8(schema.name);
        const auto& def = found[t];
        if (!def) {
            // The later versions' tables are made when they are first needed.
            const bool needed = std::any_of(required.begin(), required.end(),
                                            [&](const auto& r) { return r.name == schema.name; });
            // Just the tables that officeTables() lists count as missing; the others from
            // newOfficeTables() may be absent.
            if (needed)
                problems.push_back("table " + name + " is missing");
            continue;
        }
        for (const jet::Column& want : jet::columnLayout(schema)) {
            const jet::Column* have = def->column(want.name);
            const std::string column = "table " + name + ": column " + jet::toUtf8(want.name);
            if (!have) {
                problems.push_back(column + " is missing");
                continue;
            }
            // Text may be wider than asked for but not narrower: where 50 characters are wanted,
            // 100 pass and 30 are reported. For other types the type alone is compared.
            const bool sameType =
                have->type == want.type && (want.type != jet::ColumnType::Text ||
                                            have->maxCharacters() >= want.maxCharacters());
            if (!sameType)
                problems.push_back(column + " is " + typeText(*have) + "; the program needs " +
                                   typeText(want));
            else if (want.autoNumber() && !have->autoNumber())
                problems.push_back(column + " is not numbered by the database");
        }
        // Skipped when the USERID column is absent, which the column loop has already reported.
        // The catalog is searched with the names the definition holds, because these lookups match
        // exactly.
        if (schema.name == u"Mitarbeiter" && def->column(u"USERID")) {
            const pg::CatalogTable* table = catalogTable(catalog, def->name);
            if (!table || !hasUniqueSignInIndex(*table, def->column(u"USERID")->name))
                problems.push_back("table " + name +
                                   ": no unique index on lower(\"USERID\"): two employees could "
                                   "sign in with one name");
        }
    }
    for (const pg::IdentityState& identity : catalog.identities) {
        // The next number must lie above the highest one held. With 7 as the highest, a next value
        // of 7 is reported, since the coming insert would repeat it, and 8 passes. Columns without
        // a sequence are skipped.
        if (!identity.hasSequence || identity.next > identity.highest)
            continue;
        problems.push_back(
            "table " + jet::toUtf8(identity.table) + ": the sequence of column " +
            jet::toUtf8(identity.column) + " gives " + std::to_string(identity.next) +
            " next, but the table holds numbers up to " + std::to_string(identity.highest));
    }
    return problems;
}

} // namespace tool
