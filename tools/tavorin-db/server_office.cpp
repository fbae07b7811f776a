/*
 * Describes a table on a PostgreSQL server as tab-separated text and checks a whole office there
 * against the tables the program expects. Both functions first read table definitions through the
 * store and then the server's catalog through the URI, and join the two by exact table and column
 * names. The store supplies column types and sizes, the catalog nullability, indexes and sequence
 * positions. The small helpers before them look up catalog entries and format sizes, types and
 * flags.
 */
#include "tools/tavorin-db/server_office.h"

#include "db/store/pg_catalog.h"
#include "tools/tavorin-db/office_file.h"

#include <algorithm>
#include <memory>

namespace tool {
namespace {

namespace store = tavorin::store;
namespace pg = tavorin::store::pg;

// Two flags give "primary,unique"; an empty list gives "-", so that the field in the tab-separated
// line is not blank.
std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts)
        text += (text.empty() ? "" : ",") + part;
    return text.empty() ? "-" : text;
}

// Compares names exactly, letter case included, so callers pass the name from the table's
// definition rather than one typed by a user. The pointer points into `catalog` and is valid as
// long as that lives.
const pg::CatalogTable* catalogTable(const pg::Catalog& catalog, std::u16string_view name) {
    for (const auto& table : catalog.tables)
        if (table.name == name)
            return &table;
    return nullptr;
}

// Null when the catalog lists no such column; the caller then leaves out the nullable flag.
const pg::CatalogColumn* catalogColumn(const pg::CatalogTable& table, std::u16string_view name) {
    for (const auto& column : table.columns)
        if (column.name == name)
            return &column;
    return nullptr;
}

// The size in the unit that suits the type: characters for Text, precision and scale for Numeric
// (18 and 4 give "18,4"), "-" for long values, and the stored length for the rest.
std::string sizeText(const jet::Column& c) {
    if (c.type == jet::ColumnType::Text)
        return std::to_string(c.maxCharacters());
    if (c.type == jet::ColumnType::Numeric)
        return std::to_string(c.precision) + "," + std::to_string(c.scale);
    if (c.isLongValue())
        return "-";
    return std::to_string(c.length);
}

// Text carries its width, as in "(50)" after the type name, so that a message about a column that
// is too narrow shows both widths.
std::string typeText(const jet::Column& c) {
    std::string text = jet::columnTypeName(c.type);
    if (c.type == jet::ColumnType::Text)
        text += "(" + std::to_string(c.maxCharacters()) + ")";
    return text;
}

// The unique index on lower("USERID") that keeps two employees from one sign-in name.
bool hasUniqueSignInIndex(const pg::CatalogTable& table, const std::u16string& column) {
    // Requires one folded key on the given column, over all rows: an index on USERID as written
    // would accept "Anna" beside "ANNA". The size test must come before `front()`, which is not
    // allowed on an empty list.
    return std::any_of(table.indexes.begin(), table.indexes.end(), [&](const auto& index) {
        return index.unique && !index.partial && index.keys.size() == 1 &&
               index.keys.front().folded && index.keys.front().column == column;
    });
}

} // namespace

// Builds one line for each column and then one for each index. A column line holds name, type,
// size and flags; an index line holds name, key columns and flags. An unknown table ends the call
// with the status of the lookup inside the session.
jet::Result<std::string> serverSchema(store::Store& office, const std::string& uri,
                                      std::u16string_view tableName) {
    // Declared outside the callback so that the definition outlives the read session; the catalog
    // is read after that session has ended.
    std::shared_ptr<const jet::TableDef> def;
    JET_TRY(office.read(
        [&](store::Session& session) -> jet::Status {
            JET_ASSIGN(def, session.table(tableName));
            return jet::Status::ok();
        },
        jet::kDefaultLockTimeout));
    JET_ASSIGN(const pg::Catalog catalog, pg::readCatalog(uri));
    // Uses the name from the definition found, not `tableName`, since this lookup is exact about
    // letter case.
    const pg::CatalogTable* table = catalogTable(catalog, def->name);
    if (!table)
        return jet::Status::notFound(office.location() + ": no table named " +
                                     jet::toUtf8(def->name));
    std::string out;
    for (const jet::Column& c : def->columns) {
        const pg::CatalogColumn* described = catalogColumn(*table, c.name);
        std::vector<std::string> flags;
        if (c.autoNumber() || c.guidAutoNumber())
            flags.emplace_back("autonumber");
        // Nullability comes from the catalog. A Boolean column is not flagged, whatever the
        // catalog says about it.
        if (described && !described->notNull && c.type != jet::ColumnType::Boolean)
            flags.emplace_back("nullable");
        out += "column\t" + jet::toUtf8(c.name) + "\t" + jet::columnTypeName(c.type) + "\t" +
               sizeText(c) + "\t" + joined(flags) + "\n";
    }
    for (const pg::CatalogIndex& index : table->indexes) {
        std::vector<std::string> keys;
        // A key without a plain column shows its definition instead. A folded key that names its
        // column prints as that column, so lower() does not appear in the output. A descending key
        // on ID reads "ID desc".
        for (const auto& key : index.keys)
            keys.push_back((key.column.empty() ? key.definition : jet::toUtf8(key.column)) +
                           (key.descending ? " desc" : ""));
        std::string columns;
        for (const auto& key : keys)
            columns += (columns.empty() ? "" : ",") + key;
        std::vector<std::string> flags;
        if (index.primary)
            flags.emplace_back("primary");
        // A primary key is unique by nature, so it is listed as "primary,unique" even if the
        // catalog entry does not set `unique`.
        if (index.unique || index.primary)
            flags.emplace_back("unique");
        if (index.partial)
            flags.emplace_back("partial");
        out += "index\t" + jet::toUtf8(index.name) + "\t" + columns + "\t" + joined(flags) + "\n";
    }
    return out;
}

// Gathers findings in three passes: definitions through the store, tables and columns against the
// expected schemas, then the sequences. An empty list means none of these comparisons found a
// difference; a failure to read comes back as an error status, not as a finding.
jet::Result<std::vector<std::string>> serverProblems(store::Store& office, const std::string& uri) {
    std::vector<std::string> problems;
    std::vector<std::shared_ptr<const jet::TableDef>> found;
    const std::vector<jet::TableSchema> expected = newOfficeTables();
    JET_TRY(office.read(
        [&](store::Session& session) -> jet::Status {
            for (const jet::TableSchema& schema : expected) {
                auto def = session.table(schema.name);
                // Not finding a table is an expected outcome here and is judged below; other
                // errors stop the read.
                if (!def && def.status().kind() != jet::Status::Kind::NotFound)
                    return def.status();
                // A null is pushed for a missing table, because the loop below pairs `found[t]`
                // with `expected[t]` by position.
                found.push_back(def ? *def : nullptr);
            }
            return jet::Status::ok();
        },
        jet::kDefaultLockTimeout));
    JET_ASSIGN(const pg::Catalog catalog, pg::readCatalog(uri));
    // The smaller set decides whether an absent table is a problem; `expected` also holds tables
    // an office may lack.
    const std::vector<jet::TableSchema> required = officeTables();
    for (std::size_t t = 0; t < expected.size(); ++t) {
        const jet::TableSchema& schema = expected[t];
        const std::string name = jet::toUtf8(schema.name);
        const auto& def = found[t];
        if (!def) {
            // The later versions' tables are made when they are first needed.
            const bool needed = std::any_of(required.begin(), required.end(),
                                            [&](const auto& r) { return r.name == schema.name; });
            if (needed)
                problems.push_back("table " + name + " is missing");
            continue;
        }
        // A column gets at most one message: missing, wrong type, or not numbered, in that order.
        // Columns the office has beyond the expected ones are not looked at.
        for (const jet::Column& want : jet::columnLayout(schema)) {
            const jet::Column* have = def->column(want.name);
            const std::string column = "table " + name + ": column " + jet::toUtf8(want.name);
            if (!have) {
                problems.push_back(column + " is missing");
                continue;
            }
            // A Text column wider than needed still holds every value the program writes, so width
            // is a minimum: 60 for a wanted 50 passes, 40 does not.
            const bool sameType =
                have->type == want.type && (want.type != jet::ColumnType::Text ||
                                            have->maxCharacters() >= want.maxCharacters());
            if (!sameType)
                problems.push_back(column + " is " + typeText(*have) + "; the program needs " +
                                   typeText(want));
            else if (want.autoNumber() && !have->autoNumber())
                problems.push_back(column + " is not numbered by the database");
        }
        if (schema.name == u"Mitarbeiter" && def->column(u"USERID")) {
            const pg::CatalogTable* table = catalogTable(catalog, def->name);
            // A table absent from the catalog is treated like one without the index, which also
            // keeps the null pointer from being dereferenced.
            if (!table || !hasUniqueSignInIndex(*table, def->column(u"USERID")->name))
                problems.push_back("table " + name +
                                   ": no unique index on lower(\"USERID\"): two employees could "
                                   "sign in with one name");
        }
    }
    // Goes through the identity columns the catalog lists, not just those of the expected tables.
    // Rows copied in with their own IDs can leave a sequence behind: next 5 with a highest ID of
    // 12 is reported, next 13 is not.
    for (const pg::IdentityState& identity : catalog.identities) {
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
