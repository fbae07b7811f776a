/*
 * Reads the tables, columns, indexes and numbering state of a PostgreSQL database's current schema
 * into one Catalog. readCatalog opens its own Connection and runs its queries inside a single
 * read-only transaction. The column query comes first because it creates the table entries; index
 * rows are then attached to them by name, and each numbered column is finally asked for its
 * sequence and highest value. Connection::run turns a failed statement into a Status, and the
 * small readers below it convert result fields, which arrive as text.
 */
#include "db/store/pg_catalog.h"

#include "db/store/pg_sql.h"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <memory>

namespace tavorin::store::pg {
namespace {

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using PgResult = std::unique_ptr<PGresult, ResultDeleter>;

struct ConnectionDeleter {
    void operator()(PGconn* connection) const { PQfinish(connection); }
};

// libpq messages end in a line break and may span lines. Trailing breaks and spaces go first, then
// inner breaks become spaces: "a\nb\n" becomes "a b".
std::string oneLine(const char* text) {
    std::string out = text ? text : "";
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    std::replace(out.begin(), out.end(), '\n', ' ');
    return out;
}

class Connection {
public:
    static jet::Result<Connection> open(const std::string& uri) {
        // As the store connects: the URI's settings, the encoding the conversions rely on.
        const char* keywords[] = {"connect_timeout", "fallback_application_name", "dbname",
                                  "client_encoding", nullptr};
        // With the last argument of PQconnectdbParams set to 1, the URI in dbname is expanded in
        // place and later entries win. So the URI can override the timeout of 10 seconds and the
        // application name listed before it, but not the UTF8 encoding listed after it.
        const char* values[] = {"10", "tavorin-db", uri.c_str(), "UTF8", nullptr};
        Connection c;
        c.location_ = withoutPassword(uri);
        c.connection_.reset(PQconnectdbParams(keywords, values, 1));
        // Null means libpq could not allocate the connection. A refused connection is still an
        // object, which carries the message and must be released with PQfinish, as the deleter
        // does.
        if (!c.connection_)
            return jet::Status::io(c.location_ + ": out of memory");
        if (PQstatus(c.connection_.get()) != CONNECTION_OK)
            return jet::Status::io(c.location_ + ": " +
                                   oneLine(PQerrorMessage(c.connection_.get())));
        return c;
    }

    jet::Result<PgResult> run(const std::string& statement, const Parameters& parameters = {}) {
        // These pointers borrow the strings in parameters, which must live until the call returns.
        // An absent text becomes a null pointer, which libpq sends as SQL NULL; types must have
        // one entry for each text.
        std::vector<const char*> values;
        for (const auto& text : parameters.texts)
            values.push_back(text ? text->c_str() : nullptr);
        PgResult result(PQexecParams(connection_.get(), statement.c_str(),
                                     static_cast<int>(values.size()), parameters.types.data(),
                                     values.data(), nullptr, nullptr, 0));
        // Without a result object there is no status to ask for, so it counts as a fatal error and
        // the message is taken from the connection instead.
        const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
            return result;
        const char* state = result ? PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) : nullptr;
        return jet::Status(kindOfSqlState(state ? state : ""),
                           location_ + ": " +
                               oneLine(result ? PQresultErrorMessage(result.get())
                                              : PQerrorMessage(connection_.get())));
    }

private:
    std::string location_;
    std::unique_ptr<PGconn, ConnectionDeleter> connection_;
};

// A NULL field reads as an empty string here, so a query that must tell the two apart needs
// PQgetisnull.
std::string text(const PGresult* result, int row, int column) {
    return std::string(PQgetvalue(result, row, column),
                       static_cast<std::size_t>(PQgetlength(result, row, column)));
}

bool yes(const PGresult* result, int row, int column) {
    return text(result, row, column) == "t";
}

std::int64_t number(const PGresult* result, int row, int column) {
    const std::string value = text(result, row, column);
    std::int64_t n = 0;
    std::from_chars(value.data(), value.data() + value.size(), n);
    return n;
}

// The column a key of the form lower("X") or lower(("X")::text COLLATE ...) folds, or empty.
std::u16string foldedColumn(const std::string& definition) {
    if (definition.rfind("lower(", 0) != 0)
        return {};
    const std::size_t open = definition.find('"');
    // Without a quoted name, as in lower(x), the answer is empty and the key keeps only its
    // definition text.
    if (open == std::string::npos)
        return {};
    std::string name;
    for (std::size_t i = open + 1; i < definition.size(); ++i) {
        if (definition[i] == '"') {
            // A doubled quote inside a quoted name stands for one quote: lower("a""b") yields a"b,
            // and the single quote after b ends the name.
            if (i + 1 < definition.size() && definition[i + 1] == '"') {
                name += '"';
                ++i;
                continue;
            }
            return jet::fromUtf8(name);
        }
        name += definition[i];
    }
    return {};
}

// The pointer leads into catalog.tables and holds only while that vector does not grow, so index
// rows are handled after all tables have been added.
CatalogTable* tableNamed(Catalog& catalog, const std::u16string& name) {
    for (auto& table : catalog.tables)
        if (table.name == name)
            return &table;
    return nullptr;
}

} // namespace

jet::Result<Catalog> readCatalog(const std::string& uri) {
    JET_ASSIGN(Connection connection, Connection::open(uri));
    // Repeatable read gives the catalog queries one common snapshot, so the index rows match the
    // columns read before them. On an early return the Connection is destroyed, which closes it
    // and ends the transaction.
    JET_TRY(connection.run("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY").status());
    Catalog catalog;
    // A column counts as numbered if it is an identity column or its default begins with a nextval
    // call, as serial columns have. The left join keeps columns that have no default.
    JET_ASSIGN(PgResult columns,
               connection.run(
                   "SELECT c.relname, a.attname, format_type(a.atttypid, a.atttypmod), "
                   "a.attnotnull, a.attidentity <> '' OR "
                   "COALESCE(pg_get_expr(d.adbin, d.adrelid), '') LIKE 'nextval(%' "
                   "FROM pg_catalog.pg_class c "
                   "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                   "JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 "
                   "AND NOT a.attisdropped "
                   "LEFT JOIN pg_catalog.pg_attrdef d ON d.adrelid = c.oid AND d.adnum = a.attnum "
                   "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p') "
                   "ORDER BY c.oid, a.attnum"));
    for (int r = 0; r < PQntuples(columns.get()); ++r) {
        const std::u16string tableName = jet::fromUtf8(text(columns.get(), r, 0));
        // The query sorts by table, so a table's columns arrive together and comparing with the
        // last entry is enough to see where the next table starts.
        if (catalog.tables.empty() || catalog.tables.back().name != tableName)
            catalog.tables.push_back({tableName, {}, {}});
        catalog.tables.back().columns.push_back(
            {jet::fromUtf8(text(columns.get(), r, 1)), text(columns.get(), r, 2),
             yes(columns.get(), r, 3), yes(columns.get(), r, 4)});
    }
    // One row for each key part, in key order, with the primary key's index first. An expression
    // part has attribute number 0 and so gets an empty column name; the indnkeyatts test leaves
    // out INCLUDE columns. Positions in k.n count from 1 but indoption from 0, hence the minus 1.
    JET_ASSIGN(PgResult keys,
               connection.run(
                   "SELECT c.relname, i.relname, x.indisunique, x.indisprimary, "
                   "x.indpred IS NOT NULL, COALESCE(a.attname, ''), "
                   "pg_get_indexdef(x.indexrelid, k.n::int, true), "
                   "(x.indoption[k.n - 1] & 1) = 1 "
                   "FROM pg_catalog.pg_index x "
                   "JOIN pg_catalog.pg_class c ON c.oid = x.indrelid "
                   "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                   "JOIN pg_catalog.pg_class i ON i.oid = x.indexrelid "
                   "CROSS JOIN LATERAL unnest(x.indkey::int2[]) WITH ORDINALITY AS k(attnum, n) "
                   "LEFT JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid "
                   "AND a.attnum = k.attnum AND k.attnum > 0 "
                   "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p') "
                   "AND k.n <= x.indnkeyatts "
                   "ORDER BY c.oid, x.indisprimary DESC, i.oid, k.n"));
    std::u16string lastTable, lastIndex;
    for (int r = 0; r < PQntuples(keys.get()); ++r) {
        const std::u16string tableName = jet::fromUtf8(text(keys.get(), r, 0));
        const std::u16string indexName = jet::fromUtf8(text(keys.get(), r, 1));
        CatalogTable* table = tableNamed(catalog, tableName);
        if (!table)
            continue;
        // An index over two columns gives two neighbouring rows with the same names: the first
        // opens the entry, the second only adds a key.
        if (table->indexes.empty() || tableName != lastTable || indexName != lastIndex)
            table->indexes.push_back({indexName,
                                      {},
                                      yes(keys.get(), r, 2),
                                      yes(keys.get(), r, 3),
                                      yes(keys.get(), r, 4)});
        lastTable = tableName;
        lastIndex = indexName;
        CatalogIndexKey key;
        key.definition = text(keys.get(), r, 6);
        key.descending = yes(keys.get(), r, 7);
        key.column = jet::fromUtf8(text(keys.get(), r, 5));
        // An expression key. If it folds a quoted column it is stored under that column and marked
        // folded; otherwise the column stays empty and the definition alone describes it.
        if (key.column.empty()) {
            key.column = foldedColumn(key.definition);
            key.folded = !key.column.empty();
        }
        table->indexes.back().keys.push_back(std::move(key));
    }
    for (const CatalogTable& table : catalog.tables) {
        for (const CatalogColumn& column : table.columns) {
            if (!column.numbered)
                continue;
            IdentityState state{table.name, column.name, false, 0, 0};
            Parameters names;
            // pg_get_serial_sequence parses its first argument as an identifier, so the table name
            // is quoted to keep its letter case, but takes the second literally, so the column
            // name is passed bare.
            const std::string tableText = names.add(quoteName(table.name), kTextOid);
            const std::string columnText = names.add(jet::toUtf8(column.name), kTextOid);
            JET_ASSIGN(PgResult sequence, connection.run("SELECT pg_get_serial_sequence(" +
                                                             tableText + ", " + columnText + ")",
                                                         names));
            // Identifiers cannot be bound as parameters, so they are quoted into the statement. An
            // empty table has no maximum and gives 0.
            const std::string highest = "(SELECT COALESCE(max(" + quoteName(column.name) +
                                        "), 0) FROM " + quoteName(table.name) + ")";
            // NULL means no sequence belongs to the column, as when its default draws on one the
            // column does not own. Then hasSequence stays false and next stays 0.
            if (PQgetisnull(sequence.get(), 0, 0)) {
                JET_ASSIGN(PgResult counted, connection.run("SELECT " + highest));
                state.highest = number(counted.get(), 0, 0);
            } else {
                state.hasSequence = true;
                // last_value has been handed out only if is_called is true: 7 with true gives 8 as
                // the next number, while a new sequence at 1 with false gives 1. The sequence name
                // comes back already quoted for use in SQL, so it is inserted as it is.
                JET_ASSIGN(PgResult counted,
                           connection.run("SELECT " + highest +
                                          ", CASE WHEN is_called THEN last_value + 1 ELSE "
                                          "last_value END FROM " +
                                          text(sequence.get(), 0, 0)));
                state.highest = number(counted.get(), 0, 0);
                state.next = number(counted.get(), 0, 1);
            }
            catalog.identities.push_back(std::move(state));
        }
    }
    JET_TRY(connection.run("COMMIT").status());
    return catalog;
}

} // namespace tavorin::store::pg
