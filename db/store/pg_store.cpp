/*
 * Runs the engine's reads and writes as PostgreSQL transactions over a single libpq connection.
 * openPostgreSql() connects and calls setUp(); read() and write() then go through transact(),
 * which begins, hands a PgSession to the caller's body, and commits or rolls back. The session
 * turns statements and values into SQL with the pg:: functions and sends them through
 * PgStore::run(), which also notes a failure in the open session, so that a body that swallows an
 * error still cannot commit. Table descriptions are loaded from the catalog into tables_ and kept
 * until a table is made, a name is not found, the names differ or the connection is renewed.
 * Beside the transactions, contentVersion() and the two take functions tell a caller whether other
 * programs have changed anything.
 */
#include "db/store/pg_store.h"

#include "db/jet/table_writer.h"
#include "db/sql/evaluate.h"
#include "db/store/pg_sql.h"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace tavorin::store {
namespace {

using pg::Parameters;

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using PgResult = std::unique_ptr<PGresult, ResultDeleter>;

struct ConnectionDeleter {
    void operator()(PGconn* connection) const { PQfinish(connection); }
};
using PgConnection = std::unique_ptr<PGconn, ConnectionDeleter>;

// A null pointer counts as an empty text, since libpq's error fields are null when absent. "no
// route\nis the server up?\n" becomes "no route is the server up?".
std::string trimmed(const char* text) {
    std::string out = text ? text : "";
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    // libpq's messages run over several lines; one line reads better in a message box.
    std::replace(out.begin(), out.end(), '\n', ' ');
    return out;
}

// Copies by the length libpq reports. A NULL comes out as an empty text here, so callers for whom
// the difference matters ask PQgetisnull() first.
std::string field(const PGresult* result, int row, int column) {
    return std::string(PQgetvalue(result, row, column),
                       static_cast<std::size_t>(PQgetlength(result, row, column)));
}

// from_chars leaves the value untouched when the text does not start with a number, so an empty or
// NULL field gives 0.
std::int64_t integerField(const PGresult* result, int row, int column) {
    const std::string text = field(result, row, column);
    std::int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// A table as the store knows it: the engine's description and how to name and order it.
struct PgTable {
    // Shared, because table() hands it to callers who may keep it after tables_ has been loaded
    // anew.
    std::shared_ptr<const jet::TableDef> def;
    // Besides going into statements, this text is the key by which PgSession finds a table's entry
    // in copiedNumbers_.
    std::string quoted;
    std::string orderBy; // the key, for storage order; empty when the table has none
    // The name of the first Long column numbered by the database; empty when there is none, and
    // insert() then has no number to return.
    std::u16string identity;
};

// A row seen by its column names, for the engine's own sort.
class RowView final : public sql::RowAccess {
public:
    // Keeps pointers to both arguments, so the definition and the row must stay in place for as
    // long as the view is read.
    RowView(const jet::TableDef& def, const Row& row) : def_(&def), row_(&row) {}
    // The column's number is used as the index into the row. That holds because rowsOf() fills
    // rows in the definition's column order. An unknown name gives null.
    const jet::Value* column(std::u16string_view name) const override {
        const jet::Column* c = def_->column(name);
        return c ? &(*row_)[c->number] : nullptr;
    }

private:
    const jet::TableDef* def_;
    const Row* row_;
};

class PgSession;

class PgStore final : public Store {
public:
    // The URI is not kept, just its form without the password; a later PQreset() connects with the
    // parameters libpq itself remembers.
    PgStore(PgConnection connection, std::string uri)
        : connection_(std::move(connection)), location_(pg::withoutPassword(uri)) {}

    // Must succeed before the store is used, and again after each new connection: the settings and
    // the LISTEN belong to the server's session and are lost with it.
    jet::Status setUp();

    Kind kind() const override { return Kind::PostgreSql; }
    std::string location() const override { return location_; }

    jet::Status read(const SessionBody& body, std::chrono::milliseconds lockTimeout) override {
        return transact(true, body, lockTimeout);
    }
    jet::Status write(const SessionBody& body, std::chrono::milliseconds lockTimeout) override {
        return transact(false, body, lockTimeout);
    }
    jet::Result<std::uint64_t> contentVersion(std::chrono::milliseconds lockTimeout) override;
    int changeNoticeSocket() override { return PQsocket(connection_.get()); }
    bool takeChanges() override;
    bool takeWaitingChanges() override;

    // For the sessions.
    jet::Result<PgResult> run(const std::string& statement, const Parameters* parameters = nullptr,
                              const std::string& context = {});
    // Returns a copy, so that the caller's table survives a later reload of tables_.
    jet::Result<PgTable> findTable(std::u16string_view name);
    jet::Result<std::vector<std::u16string>> tableNames();
    jet::Status ensureHelpers();
    const pg::Dialect& dialect() const { return dialect_; }
    // The next findTable() or tableNames() then reads the catalog again.
    void forgetTables() { tablesLoaded_ = false; }

private:
    jet::Status transact(bool readOnly, const SessionBody& body,
                         std::chrono::milliseconds lockTimeout);
    jet::Status ensureConnected();
    jet::Status reconnect();
    jet::Status lost(const std::string& what) const;
    jet::Status errorOf(const PGresult* result, const std::string& context) const;
    jet::Status loadTables();
    jet::Result<std::optional<std::uint64_t>> readVersion();
    std::uint64_t versionOf(std::int64_t counted) const;
    // The schema was quoted by the server in setUp(); the helper names are lower-case constants
    // that need no quotes.
    std::string helperName(const char* name) const { return dialect_.schema + "." + name; }

    PgConnection connection_;
    std::string location_;
    pg::Dialect dialect_;
    // In the order of their oids, which tableNames() relies on when it compares them with the
    // server's list place by place.
    std::vector<PgTable> tables_;
    bool tablesLoaded_ = false;
    // Set once the server has confirmed the function, which saves that question on later calls of
    // contentVersion(). Cleared on a new connection and when calling the function fails.
    bool versionFunctionKnown_ = false;
    // Counts reconnections and is mixed into each plain version, so that a version read before a
    // break differs from one read after it even when the count is the same.
    std::uint64_t connectionNumber_ = 0;
    std::uint64_t changesInFlight_ = 0;
    // Set while a body runs. It tells run() where to record a failure, and makes a second
    // transaction or a contentVersion() call inside the body fail instead of mixing into the open
    // one.
    PgSession* active_ = nullptr;
};

// The work of one transaction on the store's connection.
class PgSession final : public Session {
public:
    PgSession(PgStore& store, bool readOnly) : store_(store), readOnly_(readOnly) {}

    // The first error of the server in this transaction: PostgreSQL refuses everything after it,
    // and the transaction must not be committed as if it had succeeded.
    const jet::Status& failure() const { return failure_; }
    // Later errors are mostly the server refusing to go on in a failed transaction, so the first
    // one, which names the cause, is kept.
    void fail(const jet::Status& status) {
        if (failure_.isOk())
            failure_ = status;
    }
    bool madeTables() const { return madeTables_; }
    // Moves the identity sequences past the numbers copied in, for one table or (empty) all.
    jet::Status followCopiedNumbers(const std::string& onlyTable = {});

    jet::Result<std::vector<std::u16string>> tables() override { return store_.tableNames(); }
    jet::Result<std::shared_ptr<const jet::TableDef>> table(std::u16string_view name) override {
        JET_ASSIGN(PgTable found, store_.findTable(name));
        return found.def;
    }
    jet::Status select(const sql::Statement& statement, const RowSink& take) override;
    jet::Result<std::int64_t> insert(std::u16string_view table,
                                     const db::NamedValues& values) override;
    jet::Status continueAutoNumbersAfter(std::u16string_view table, std::int64_t number) override;
    jet::Result<std::size_t> update(const sql::Statement& rows,
                                    const db::NamedValues& values) override;
    jet::Result<std::size_t> remove(const sql::Statement& statement) override;
    jet::Status addTable(const jet::TableSchema& schema, jet::DateTime now) override;

private:
    // Called at the start of each changing method, so that a read session gives the store's own
    // message and sends nothing to the server.
    jet::Status writable() const {
        if (readOnly_)
            return jet::Status::unsupported("a read transaction changes nothing");
        return jet::Status::ok();
    }
    jet::Result<std::string> where(const sql::Statement& statement, const PgTable& table,
                                   Parameters& parameters) const;
    jet::Result<std::vector<Row>> rowsOf(const PGresult* result, const jet::TableDef& def) const;
    // The values to write, by column, checked; Yes/No columns never null.
    jet::Result<jet::ColumnValues>
    checkedValues(const PgTable& table, const db::NamedValues& values, bool everyYesNo) const;

    PgStore& store_;
    bool readOnly_;
    bool madeTables_ = false;
    // Numbers the server's sequences do not know of yet. followCopiedNumbers() empties it, before
    // a row the server numbers and before the commit.
    std::vector<std::pair<PgTable, std::int64_t>> copiedNumbers_; // the highest per table
    jet::Status failure_;
};

// Names the columns explicitly, in the definition's order, because rowsOf() matches the result's
// columns to the definition by position.
std::string columnList(const jet::TableDef& def) {
    std::string list;
    for (const auto& column : def.columns)
        list += (list.empty() ? "" : ", ") + pg::quoteName(column.name);
    return list;
}

// Returns an empty text without a condition, otherwise one with a leading space, ready to be
// appended to a statement. New literals are added after the parameters already there: if update()
// has used $1 and $2 for its values, the condition starts at $3.
jet::Result<std::string> PgSession::where(const sql::Statement& statement, const PgTable& table,
                                          Parameters& parameters) const {
    if (!statement.where)
        return std::string();
    JET_ASSIGN(std::string condition,
               pg::condition(*statement.where, *table.def, store_.dialect(), parameters));
    return " WHERE " + condition;
}

jet::Result<std::vector<Row>> PgSession::rowsOf(const PGresult* result,
                                                const jet::TableDef& def) const {
    const int rowCount = PQntuples(result);
    // Reading by position makes sense when both sides have the same number of columns; a mismatch
    // is reported before a value could be read as another column's type.
    if (PQnfields(result) != static_cast<int>(def.columns.size()))
        return jet::Status::corrupt(jet::toUtf8(def.name) + ": the server sent " +
                                    std::to_string(PQnfields(result)) + " columns for " +
                                    std::to_string(def.columns.size()));
    std::vector<Row> rows;
    rows.reserve(static_cast<std::size_t>(rowCount));
    for (int r = 0; r < rowCount; ++r) {
        Row row;
        row.reserve(def.columns.size());
        for (std::size_t c = 0; c < def.columns.size(); ++c) {
            const int column = static_cast<int>(c);
            // Asked before the value is read, because PQgetvalue() gives an empty text for NULL
            // too, and an empty text is a value of its own.
            if (PQgetisnull(result, r, column)) {
                row.emplace_back(jet::Null{});
                continue;
            }
            JET_ASSIGN(jet::Value value,
                       pg::valueFromText(def.columns[c],
                                         std::string_view(PQgetvalue(result, r, column),
                                                          static_cast<std::size_t>(
                                                              PQgetlength(result, r, column)))));
            row.push_back(std::move(value));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Reads the complete result into memory, sorts it if asked, and then calls the sink. No row
// reaches the sink when the query, a conversion or the sort fails.
jet::Status PgSession::select(const sql::Statement& statement, const RowSink& take) {
    if (statement.kind != sql::Statement::Kind::Select)
        return jet::Status::syntax("a Delete statement returns no rows");
    JET_ASSIGN(PgTable table, store_.findTable(statement.table));
    JET_TRY(db::checkAgainstTable(statement, *table.def));
    Parameters parameters;
    JET_ASSIGN(std::string condition, where(statement, table, parameters));
    // In key order, the nearest to the file's storage order (rows are mostly added in it); an
    // Order By is then applied here, by the engine's own comparison, which orders texts and
    // Yes/No values as Jet does and keeps rows of equal keys in that order.
    std::string text = "SELECT " + columnList(*table.def) + " FROM " + table.quoted + condition;
    if (!table.orderBy.empty())
        text += " ORDER BY " + table.orderBy;
    JET_ASSIGN(PgResult result, store_.run(text, &parameters, jet::toUtf8(table.def->name)));
    JET_ASSIGN(std::vector<Row> rows, rowsOf(result.get(), *table.def));
    // The rows are converted copies by now, so the server's texts are released before the sort
    // needs memory of its own.
    result.reset();
    if (!statement.orderBy.empty()) {
        // Filled completely before pointers to its elements are taken below: a vector that grew
        // afterwards would move the views and leave those pointers dangling.
        std::vector<RowView> views;
        views.reserve(rows.size());
        for (const Row& row : rows)
            views.emplace_back(*table.def, row);
        std::vector<const sql::RowAccess*> order;
        order.reserve(views.size());
        for (const RowView& view : views)
            order.push_back(&view);
        JET_TRY(sql::sortRows(order, statement.orderBy));
        std::vector<Row> sorted;
        sorted.reserve(rows.size());
        // The distance of a view from the start of views is the index of its row: a pointer to
        // views[2] takes rows[2]. The order holds each view once, so each row is moved out once.
        // The views are not read again after this, as their rows are now empty.
        for (const sql::RowAccess* view : order)
            sorted.push_back(std::move(
                rows[static_cast<std::size_t>(static_cast<const RowView*>(view) - views.data())]));
        rows = std::move(sorted);
    }
    // An error from the sink ends the loop and becomes the result of the select; rows handed over
    // before it stay handed over.
    for (Row& row : rows)
        JET_TRY(take(*table.def, std::move(row)));
    return jet::Status::ok();
}

// Turns values given by name into values by column number and checks each against its column.
// insert() passes everyYesNo as true, so that a Yes/No column left out is written as No; update()
// passes false, because there a column left out must keep what the row holds.
jet::Result<jet::ColumnValues> PgSession::checkedValues(const PgTable& table,
                                                        const db::NamedValues& values,
                                                        bool everyYesNo) const {
    JET_ASSIGN(jet::ColumnValues byNumber, db::byColumnNumber(*table.def, values));
    for (const jet::Column& column : table.def->columns) {
        auto it = byNumber.find(column.number);
        if (column.type == jet::ColumnType::Boolean) {
            // Jet keeps Yes/No in the row's null mask: a value left out (or null) is No.
            if (it == byNumber.end()) {
                if (everyYesNo)
                    byNumber[column.number] = false;
                continue;
            }
            if (jet::isNull(it->second))
                it->second = false;
        }
        if (it == byNumber.end())
            continue;
        const jet::Status checked = pg::checkValue(column, it->second);
        // The kind is kept, so callers can still tell the errors apart, and the table's name is
        // put in front, which the column check does not know.
        if (!checked)
            return jet::Status(checked.kind(),
                               jet::toUtf8(table.def->name) + ": " + checked.message());
    }
    return byNumber;
}

// Returns the number of the new row, whether the server gave it or the caller did, or 0 for a
// table without an identity column.
jet::Result<std::int64_t> PgSession::insert(std::u16string_view tableName,
                                            const db::NamedValues& values) {
    JET_TRY(writable());
    JET_ASSIGN(PgTable table, store_.findTable(tableName));
    JET_ASSIGN(jet::ColumnValues byNumber, checkedValues(table, values, true));
    if (!table.identity.empty()) {
        const jet::Column* identity = table.def->column(table.identity);
        auto given = byNumber.find(identity->number);
        // The server is about to number this row. Numbers copied in earlier did not advance its
        // sequence, so it is moved first; otherwise the server could hand out a number that a
        // copied row already has.
        if (given == byNumber.end() || jet::isNull(given->second))
            JET_TRY(followCopiedNumbers(table.quoted));
    }
    Parameters parameters;
    std::string columns, placeholders;
    std::optional<std::int64_t> givenNumber;
    for (const auto& [number, value] : byNumber) {
        const jet::Column& column = table.def->columns[number];
        if (column.autoNumber()) {
            // The column is left out of the statement altogether, since the server's numbering
            // applies to a missing column, while an explicit NULL would be taken as the value.
            if (jet::isNull(value))
                continue; // the server numbers it
            if (const auto* n = std::get_if<std::int64_t>(&value))
                givenNumber = *n;
        }
        JET_ASSIGN(std::optional<std::string> text, pg::parameterText(column, value));
        columns += (columns.empty() ? "" : ", ") + pg::quoteName(column.name);
        placeholders += (placeholders.empty() ? "" : ", ") + parameters.add(std::move(text));
    }
    std::string text = "INSERT INTO " + table.quoted;
    // PostgreSQL does not accept empty column and value lists, so a row with nothing given uses
    // its own form of the statement.
    text +=
        columns.empty() ? " DEFAULT VALUES" : " (" + columns + ") VALUES (" + placeholders + ")";
    if (!table.identity.empty())
        text += " RETURNING " + pg::quoteName(table.identity);
    const std::string context = jet::toUtf8(table.def->name);
    JET_ASSIGN(PgResult result, store_.run(text, &parameters, context));
    if (table.identity.empty())
        return std::int64_t{0};
    const std::int64_t id = integerField(result.get(), 0, 0);
    // Keeps the highest number per table: rows copied with 5, 9 and 7 leave one entry of 9, and a
    // single setval later does for all three.
    if (givenNumber) {
        // A number copied in (a migration keeps its IDs): the server's next one must come after
        // it, as Jet's counter follows the highest number. Set once, before the table's next
        // numbered row or the commit, rather than after every row copied.
        auto pending = std::find_if(copiedNumbers_.begin(), copiedNumbers_.end(),
                                    [&](const auto& p) { return p.first.quoted == table.quoted; });
        if (pending == copiedNumbers_.end())
            copiedNumbers_.emplace_back(table, *givenNumber);
        else
            pending->second = std::max(pending->second, *givenNumber);
    }
    return id;
}

// Records the number as if a row with it had been copied in; nothing is sent until
// followCopiedNumbers() runs. A lower number than the one pending changes nothing, and a table
// without an identity column is accepted without effect.
jet::Status PgSession::continueAutoNumbersAfter(std::u16string_view tableName,
                                                std::int64_t number) {
    JET_TRY(writable());
    JET_ASSIGN(PgTable table, store_.findTable(tableName));
    if (table.identity.empty())
        return jet::Status::ok();
    auto pending = std::find_if(copiedNumbers_.begin(), copiedNumbers_.end(),
                                [&](const auto& p) { return p.first.quoted == table.quoted; });
    if (pending == copiedNumbers_.end())
        copiedNumbers_.emplace_back(table, number);
    else
        pending->second = std::max(pending->second, number);
    return jet::Status::ok();
}

// Raises a sequence and does not lower it, because the WHERE drops the row when the sequence is
// already as far. With 9 pending and a last value of 4, setval(9) runs and the next row gets 10,
// at a step of one; with a last value of 12 nothing happens. A sequence not used yet has no last
// value and counts as 0.
jet::Status PgSession::followCopiedNumbers(const std::string& onlyTable) {
    for (auto it = copiedNumbers_.begin(); it != copiedNumbers_.end();) {
        const PgTable& table = it->first;
        if (!onlyTable.empty() && table.quoted != onlyTable) {
            ++it;
            continue;
        }
        Parameters sequence;
        // pg_get_serial_sequence() reads its first argument as an identifier, so the table's name
        // goes in quoted, but takes the second literally, so the column's name goes in plain.
        const std::string tableText = sequence.add(table.quoted, pg::kTextOid);
        const std::string columnText = sequence.add(jet::toUtf8(table.identity), pg::kTextOid);
        const std::string numberText = sequence.add(std::to_string(it->second), pg::kInt8Oid);
        JET_TRY(store_
                    .run("SELECT setval(s.sequence, " + numberText +
                             ") FROM (SELECT pg_get_serial_sequence(" + tableText + ", " +
                             columnText + ")::regclass AS sequence) s WHERE " + numberText +
                             " > COALESCE(pg_sequence_last_value(s.sequence), 0)",
                         &sequence, jet::toUtf8(table.def->name))
                    .status());
        // Removed once the server has accepted it; an error above leaves the entry. The reference
        // to the table ends here too, as it points into the erased element.
        it = copiedNumbers_.erase(it);
    }
    return jet::Status::ok();
}

// The rows to change are described by a statement that passes the same checks as the one given to
// remove(). Returns how many rows matched, also when no column is left to set.
jet::Result<std::size_t> PgSession::update(const sql::Statement& rows,
                                           const db::NamedValues& values) {
    JET_TRY(db::checkDelete(rows));
    JET_TRY(writable());
    JET_ASSIGN(PgTable table, store_.findTable(rows.table));
    JET_TRY(db::checkAgainstTable(rows, *table.def));
    JET_ASSIGN(jet::ColumnValues byNumber, checkedValues(table, values, false));
    const std::string context = jet::toUtf8(table.def->name);
    Parameters parameters;
    std::string sets;
    std::optional<std::string> number;
    for (const auto& [columnNumber, value] : byNumber) {
        const jet::Column& column = table.def->columns[columnNumber];
        JET_ASSIGN(std::optional<std::string> text, pg::parameterText(column, value));
        // The identity column is not set but compared below. A NULL leaves the number empty, which
        // is the same as not naming the column.
        if (column.autoNumber()) {
            number = text;
            continue;
        }
        sets += (sets.empty() ? "" : ", ") + pg::quoteName(column.name) + " = " +
                parameters.add(std::move(text));
    }
    JET_ASSIGN(std::string condition, where(rows, table, parameters));
    // With 7 given, a condition that matches just row 7 passes; one that matches rows 7 and 8 is
    // refused, because 8 would have to change. The check happens before the UPDATE, so a refusal
    // leaves the rows as they were.
    if (number) {
        // As in Jet, a row keeps its number: writing it back unchanged is fine, another is not.
        Parameters check;
        JET_ASSIGN(std::string checkCondition, where(rows, table, check));
        const std::string given = check.add(number, pg::kInt8Oid);
        JET_ASSIGN(PgResult changed,
                   store_.run("SELECT EXISTS (SELECT 1 FROM " + table.quoted + checkCondition +
                                  " AND " + pg::quoteName(table.identity) + " IS DISTINCT FROM " +
                                  given + ")",
                              &check, context));
        if (field(changed.get(), 0, 0) == "t")
            return jet::Status::badValue(context + ": column " + jet::toUtf8(table.identity) +
                                         " is numbered by the database");
    }
    // An UPDATE without a SET list is not valid SQL, so the matching rows are counted instead and
    // the caller gets the number an update would have reported.
    if (sets.empty()) {
        JET_ASSIGN(PgResult counted, store_.run("SELECT count(*) FROM " + table.quoted + condition,
                                                &parameters, context));
        return static_cast<std::size_t>(integerField(counted.get(), 0, 0));
    }
    JET_ASSIGN(PgResult result, store_.run("UPDATE " + table.quoted + " SET " + sets + condition,
                                           &parameters, context));
    // libpq gives the number of affected rows as text.
    return static_cast<std::size_t>(std::strtoull(PQcmdTuples(result.get()), nullptr, 10));
}

jet::Result<std::size_t> PgSession::remove(const sql::Statement& statement) {
    JET_TRY(db::checkDelete(statement));
    JET_TRY(writable());
    JET_ASSIGN(PgTable table, store_.findTable(statement.table));
    JET_TRY(db::checkAgainstTable(statement, *table.def));
    Parameters parameters;
    JET_ASSIGN(std::string condition, where(statement, table, parameters));
    JET_ASSIGN(PgResult result, store_.run("DELETE FROM " + table.quoted + condition, &parameters,
                                           jet::toUtf8(table.def->name)));
    return static_cast<std::size_t>(std::strtoull(PQcmdTuples(result.get()), nullptr, 10));
}

// Makes the table together with whatever its change trigger needs. The name check, the helpers and
// the table's statements run in the caller's transaction, so a failure half way leaves none of
// them behind.
jet::Status PgSession::addTable(const jet::TableSchema& schema, jet::DateTime) {
    JET_TRY(writable());
    JET_TRY(jet::validateSchema(schema));
    if (schema.jetSystemTable)
        return jet::Status::unsupported("the Jet system tables belong to a Jet file");
    // Names are told apart ignoring case, as Jet's are, whatever kind of object holds one.
    JET_ASSIGN(PgResult names, store_.run("SELECT c.relname FROM pg_catalog.pg_class c "
                                          "JOIN pg_catalog.pg_namespace n "
                                          "ON n.oid = c.relnamespace "
                                          "WHERE n.nspname = current_schema()"));
    // pg_class lists indexes, sequences and views as well as tables, and PostgreSQL keeps their
    // names in one space, so each of them can stand in the way of a new table.
    for (int r = 0; r < PQntuples(names.get()); ++r)
        if (jet::equalsIgnoreCase(jet::fromUtf8(field(names.get(), r, 0)), schema.name))
            return jet::Status::conflict("a table named " + jet::toUtf8(schema.name) +
                                         " exists already");
    // Comes before the table's own statements, because the trigger made there calls the helper
    // function.
    JET_TRY(store_.ensureHelpers());
    // Set before the statements run, so that end() also drops the cached descriptions when one of
    // them fails and the transaction is rolled back.
    madeTables_ = true;
    // Lets a body that makes a table use it at once: the next lookup reads the catalog inside the
    // same transaction, where the new table is already visible.
    store_.forgetTables();
    std::vector<std::string> taken;
    for (int r = 0; r < PQntuples(names.get()); ++r)
        taken.push_back(field(names.get(), r, 0));
    // The order of the statements matters, as indexes and trigger need the table; the first
    // failure ends the loop.
    for (const std::string& statement :
         pg::createTableStatements(schema, store_.dialect(), std::move(taken)))
        JET_TRY(store_.run(statement, nullptr, jet::toUtf8(schema.name)).status());
    return jet::Status::ok();
}

jet::Status PgStore::setUp() {
    // ISO dates and exact floating-point texts are what the conversions read; the notices of
    // other programs arrive on this connection.
    JET_TRY(run(std::string("SET DateStyle = 'ISO, YMD'; SET IntervalStyle = 'postgres'; "
                            "SET extra_float_digits = 3; SET bytea_output = 'hex'; LISTEN ") +
                pg::kChangeChannel)
                .status());
    JET_ASSIGN(PgResult result,
               run("SELECT quote_ident(current_schema()), EXISTS (SELECT 1 FROM "
                   "pg_catalog.pg_collation WHERE collname = 'und-x-icu' AND collprovider = "
                   "'i')"));
    // current_schema() is NULL when no schema of the search path exists. Going on would leave the
    // helper names and new tables without a place.
    if (PQgetisnull(result.get(), 0, 0))
        return jet::Status::unsupported(location_ +
                                        ": the connection has no schema to keep tables in "
                                        "(search_path)");
    dialect_.schema = field(result.get(), 0, 0);
    // Without the ICU collation the text stays empty, and folding then follows the database's own
    // collation.
    dialect_.foldingCollation = field(result.get(), 0, 1) == "t" ? "\"und-x-icu\"" : "";
    return jet::Status::ok();
}

// PQerrorMessage() describes the latest operation on the connection, so this must be called before
// another statement is sent.
jet::Status PgStore::lost(const std::string& what) const {
    return jet::Status::io(location_ + ": " + what + ": " +
                           trimmed(PQerrorMessage(connection_.get())));
}

// Builds the status from the server's error fields: the kind from the SQLSTATE, the text from the
// primary message with the detail in brackets. The connection is looked at first, because after a
// break there may be no result at all, or one without an SQLSTATE.
jet::Status PgStore::errorOf(const PGresult* result, const std::string& context) const {
    if (!result || PQstatus(connection_.get()) == CONNECTION_BAD)
        return lost("the connection to the server was lost");
    const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    const std::string sqlState = state ? state : "";
    std::string message = trimmed(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY));
    if (message.empty())
        message = trimmed(PQresultErrorMessage(result));
    // A unique violation is recognised by its code, since the message's wording depends on the
    // server's language. The detail added below usually names the key that clashed.
    if (sqlState == "23505") {
        const char* constraint = PQresultErrorField(result, PG_DIAG_CONSTRAINT_NAME);
        message = "the value is already there (unique index " +
                  std::string(constraint ? constraint : "") + ")";
    }
    if (const char* detail = PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL))
        message += " (" + trimmed(detail) + ")";
    return jet::Status(pg::kindOfSqlState(sqlState),
                       (context.empty() ? location_ : context) + ": " + message);
}

// Sends a statement and waits for its result; success means a finished command or a set of rows,
// possibly empty. The context, mostly a table's name, opens the error message, and the location
// stands in when there is none.
jet::Result<PgResult> PgStore::run(const std::string& statement, const Parameters* parameters,
                                   const std::string& context) {
    PGconn* connection = connection_.get();
    PgResult result;
    // PQexec() accepts several statements separated by semicolons and returns the last one's
    // result, which setUp() and transact() depend on. PQexecParams() takes a single statement, so
    // parameters cannot be combined with such a list.
    if (!parameters || parameters->texts.empty()) {
        result.reset(PQexec(connection, statement.c_str()));
    } else {
        // The pointers borrow the texts in the parameters, which stay untouched during the call; a
        // null pointer is how libpq is told of an SQL NULL.
        std::vector<const char*> values;
        values.reserve(parameters->texts.size());
        for (const auto& text : parameters->texts)
            values.push_back(text ? text->c_str() : nullptr);
        // No lengths or formats are given, so libpq takes the parameters as null-terminated texts;
        // the final 0 asks for the results as text too, the form the conversions read.
        result.reset(PQexecParams(connection, statement.c_str(), static_cast<int>(values.size()),
                                  parameters->types.data(), values.data(), nullptr, nullptr, 0));
    }
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return result;
    const jet::Status error = errorOf(result.get(), context);
    // Recorded here rather than left to the body: should the body ignore the error and return
    // success, transact() still finds it and rolls back.
    if (active_)
        active_->fail(error);
    return error;
}

// Asks for all columns and all index keys in two queries and joins them here by table oid, instead
// of asking per table. A table without columns yields no row in the first query and is not
// described.
jet::Status PgStore::loadTables() {
    JET_ASSIGN(PgResult columns,
               run("SELECT c.oid, c.relname, a.attname, t.typname, a.atttypmod, "
                   "a.attidentity <> '' OR COALESCE(pg_get_expr(d.adbin, d.adrelid), '') "
                   "LIKE 'nextval(%' "
                   "FROM pg_catalog.pg_class c "
                   "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                   "JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 "
                   "AND NOT a.attisdropped "
                   "JOIN pg_catalog.pg_type t ON t.oid = a.atttypid "
                   "LEFT JOIN pg_catalog.pg_attrdef d ON d.adrelid = c.oid AND d.adnum = a.attnum "
                   "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p') "
                   "ORDER BY c.oid, a.attnum"));
    // Every key column of every index, with the engine's name of the index where the store
    // made it (its comment) and the column an expression key folds.
    JET_ASSIGN(
        PgResult keys,
        run("SELECT i.indrelid, i.indexrelid, "
            "COALESCE(obj_description(i.indexrelid, 'pg_class'), x.relname), "
            "i.indisprimary, i.indisunique, COALESCE(a.attname, ''), "
            "pg_get_indexdef(i.indexrelid, k.place::int, true), "
            "(i.indoption[k.place - 1] & 1) = 1 "
            "FROM pg_catalog.pg_index i "
            "JOIN pg_catalog.pg_class c ON c.oid = i.indrelid "
            "JOIN pg_catalog.pg_class x ON x.oid = i.indexrelid "
            "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
            "CROSS JOIN LATERAL unnest(i.indkey::int2[]) WITH ORDINALITY AS k(attnum, place) "
            "LEFT JOIN pg_catalog.pg_attribute a ON a.attrelid = i.indrelid "
            "AND a.attnum = k.attnum AND k.attnum > 0 "
            "WHERE n.nspname = current_schema() AND k.place <= i.indnkeyatts "
            "ORDER BY i.indrelid, i.indexrelid, k.place"));
    std::vector<PgTable> tables;
    // The table being gathered; together with the oid it is shared by the loop at the end and both
    // lambdas.
    jet::TableSchema schema;
    std::string oid;
    // Goes through the key rows of the current table, which come index by index and in key order,
    // and adds one logical and one real index for each index name.
    const auto describeIndexes = [&](jet::TableDef& def, PgTable& table) {
        std::string index;
        bool twin = false;
        for (int r = 0; r < PQntuples(keys.get()); ++r) {
            if (field(keys.get(), r, 0) != oid)
                continue;
            // An index on an expression has no column number and so no name here; the column is
            // then read from the key's definition text. A key whose column is still not found is
            // left out of the description.
            std::string column = field(keys.get(), r, 5);
            if (column.empty())
                column = pg::indexedColumn(field(keys.get(), r, 6));
            const jet::Column* c = def.column(jet::fromUtf8(column));
            const bool primary = field(keys.get(), r, 3) == "t";
            // The keys arrive in their order within the index, so a primary key over two columns
            // gives "a", "b" in that order.
            if (primary && c)
                table.orderBy += (table.orderBy.empty() ? "" : ", ") +
                                 pg::quoteName(std::u16string_view(c->name));
            // The first key of another index. Later keys of the same index skip this part and are
            // added to the entry made here, or skipped when the index is a twin.
            if (field(keys.get(), r, 1) != index) {
                index = field(keys.get(), r, 1);
                const std::u16string name = jet::fromUtf8(field(keys.get(), r, 2));
                // The folded twin of a key of texts has the key's name: described once.
                twin = std::any_of(def.logicalIndexes.begin(), def.logicalIndexes.end(),
                                   [&](const auto& l) { return l.name == name; });
                if (twin)
                    continue;
                jet::LogicalIndex logical;
                logical.name = name;
                // Logical and real indexes are added in pairs, so the size before the insertion is
                // the position of both: the third index gets 2 for each.
                logical.number = static_cast<std::int32_t>(def.logicalIndexes.size());
                logical.realIndex = logical.number;
                logical.kind = primary ? jet::format::kLogicalIndexPrimaryKey : 0;
                def.logicalIndexes.push_back(std::move(logical));
                jet::RealIndex real;
                if (primary || field(keys.get(), r, 4) == "t")
                    real.flags |= jet::format::kIndexFlagUnique;
                if (primary)
                    real.flags |= jet::format::kIndexFlagRequired;
                def.realIndexes.push_back(std::move(real));
            } else if (twin) {
                continue;
            }
            // The query's last field is true for a descending key, so the flag stored is true for
            // an ascending one.
            if (c)
                def.realIndexes.back().columns.push_back(
                    {c->number, field(keys.get(), r, 7) != "t"});
        }
    };
    // Turns the gathered columns into a table. It must run while oid still names that table,
    // because the indexes are chosen by it, and it does nothing before the first table has begun.
    const auto finish = [&]() {
        if (oid.empty())
            return;
        auto def = std::make_shared<jet::TableDef>();
        def->name = schema.name;
        // There is no page in a database; the field carries the table's oid instead.
        def->page = static_cast<std::uint32_t>(std::strtoul(oid.c_str(), nullptr, 10));
        def->columns = jet::columnLayout(schema);
        def->maxColumns = static_cast<std::uint16_t>(def->columns.size());
        def->varColumns = static_cast<std::uint16_t>(std::count_if(
            def->columns.begin(), def->columns.end(), [](const auto& c) { return !c.fixed(); }));
        PgTable table;
        table.quoted = pg::quoteName(schema.name);
        for (const auto& column : def->columns)
            if (column.autoNumber() && column.type == jet::ColumnType::Long) {
                table.identity = column.name;
                break;
            }
        // Runs before the fallback below, which applies just when the primary key gave no order,
        // and before the definition is moved into the table.
        describeIndexes(*def, table);
        if (table.orderBy.empty() && !table.identity.empty())
            table.orderBy = pg::quoteName(table.identity);
        table.def = std::move(def);
        tables.push_back(std::move(table));
        // Emptied so that the next table does not inherit these columns.
        schema = {};
    };
    for (int r = 0; r < PQntuples(columns.get()); ++r) {
        // The rows are ordered by oid, so a new oid means the previous table is complete. It is
        // finished before the oid and the name are replaced.
        if (field(columns.get(), r, 0) != oid) {
            finish();
            oid = field(columns.get(), r, 0);
            schema.name = jet::fromUtf8(field(columns.get(), r, 1));
        }
        schema.columns.push_back(pg::describeColumn(
            jet::fromUtf8(field(columns.get(), r, 2)), field(columns.get(), r, 3),
            static_cast<std::int32_t>(integerField(columns.get(), r, 4)),
            field(columns.get(), r, 5) == "t"));
    }
    // No further oid follows the last table, so it is finished here.
    finish();
    // Replaced after both queries and the description have succeeded; an error before this point
    // keeps the earlier list.
    tables_ = std::move(tables);
    tablesLoaded_ = true;
    return jet::Status::ok();
}

// Looks for the exact spelling first and then ignores case, since PostgreSQL can hold "Staff" and
// "staff" side by side and an exact request must reach its own table.
jet::Result<PgTable> PgStore::findTable(std::u16string_view name) {
    const auto find = [&]() -> const PgTable* {
        for (const auto& table : tables_)
            if (table.def->name == name)
                return &table;
        for (const auto& table : tables_)
            if (jet::equalsIgnoreCase(table.def->name, name))
                return &table;
        return nullptr;
    };
    // A list loaded just now would not change by loading it again, so the second attempt is for an
    // older list.
    const bool fresh = !tablesLoaded_;
    if (fresh)
        JET_TRY(loadTables());
    const PgTable* found = find();
    if (!found && !fresh) {
        // Another program may have made it since.
        JET_TRY(loadTables());
        found = find();
    }
    if (!found)
        return jet::Status::notFound(location_ + ": no table named " +
                                     jet::toUtf8(std::u16string(name)));
    return *found;
}

jet::Result<std::vector<std::u16string>> PgStore::tableNames() {
    // The names alone are one small question; the whole description (columns, indexes) is asked
    // again only when the tables are others than those described. The board asks for the names
    // at every refresh that follows a change.
    JET_ASSIGN(PgResult found, run("SELECT c.relname FROM pg_catalog.pg_class c "
                                   "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                                   "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p') "
                                   "ORDER BY c.oid"));
    std::vector<std::u16string> names;
    for (int r = 0; r < PQntuples(found.get()); ++r)
        names.push_back(jet::fromUtf8(field(found.get(), r, 0)));
    // The query above and loadTables() both order by oid, so comparing place by place is enough: a
    // table added, dropped or renamed shows as another size or another name.
    const auto described = [&] {
        if (!tablesLoaded_ || tables_.size() != names.size())
            return false;
        for (std::size_t i = 0; i < names.size(); ++i)
            if (tables_[i].def->name != names[i])
                return false;
        return true;
    };
    if (!described())
        JET_TRY(loadTables());
    // The answer is taken from the descriptions rather than from the query, so that each name
    // returned is one findTable() has a description for.
    names.clear();
    for (const auto& table : tables_)
        names.push_back(table.def->name);
    return names;
}

// Must run inside a transaction, because the lock lasts until its end. Two programs making their
// first tables at once then go one after the other, and the second finds the helpers of the first.
jet::Status PgStore::ensureHelpers() {
    JET_TRY(run("SELECT pg_advisory_xact_lock(" + std::to_string(pg::kLockClass) + ", " +
                std::to_string(pg::kHelperCreation) + ")")
                .status());
    Parameters names;
    // The to_reg functions answer NULL for a missing object, where a plain cast would raise an
    // error and spoil the transaction. Functions are looked up with their argument list, hence the
    // "()".
    const std::string sequence = names.add(helperName(pg::kChangeSequence), pg::kTextOid);
    const std::string note = names.add(helperName(pg::kNoteChangeFunction) + "()", pg::kTextOid);
    const std::string version =
        names.add(helperName(pg::kContentVersionFunction) + "()", pg::kTextOid);
    JET_ASSIGN(PgResult present,
               run("SELECT to_regclass(" + sequence + ") IS NOT NULL, to_regprocedure(" + note +
                       ") IS NOT NULL, to_regprocedure(" + version + ") IS NOT NULL",
                   &names));
    for (const std::string& statement :
         pg::helperStatements(dialect_, field(present.get(), 0, 0) == "t",
                              field(present.get(), 0, 1) == "t", field(present.get(), 0, 2) == "t"))
        JET_TRY(run(statement).status());
    return jet::Status::ok();
}

// Opens a new server session with the parameters of the old one. What was known of the database is
// dropped, as it may have changed in between, and setUp() restores the settings and the LISTEN.
jet::Status PgStore::reconnect() {
    PQreset(connection_.get());
    if (PQstatus(connection_.get()) != CONNECTION_OK)
        return lost("cannot connect to the server again");
    ++connectionNumber_;
    tablesLoaded_ = false;
    versionFunctionKnown_ = false;
    return setUp();
}

// PQstatus() tells what libpq last noticed and does not ask the server. A break that went
// unnoticed shows in the next statement, which is why transact() and readVersion() look at the
// status again after a failure.
jet::Status PgStore::ensureConnected() {
    if (PQstatus(connection_.get()) == CONNECTION_OK)
        return jet::Status::ok();
    return reconnect();
}

// Runs the body in one transaction and commits when the body, the pending sequence moves and every
// statement sent for it succeeded. An exception from the body is passed on after a rollback.
jet::Status PgStore::transact(bool readOnly, const SessionBody& body,
                              std::chrono::milliseconds lockTimeout) {
    if (active_)
        return jet::Status::unsupported(location_ + ": a transaction is open already");
    JET_TRY(ensureConnected());
    // Whatever an earlier failure left open on the connection ends here, not in this one.
    if (const PGTransactionStatusType state = PQtransactionStatus(connection_.get());
        state == PQTRANS_INTRANS || state == PQTRANS_INERROR)
        (void)run("ROLLBACK");
    // A wait of zero would mean no limit to the server.
    std::string begin =
        std::string(readOnly ? "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"
                             : "BEGIN ISOLATION LEVEL READ COMMITTED") +
        "; SET LOCAL lock_timeout = '" +
        std::to_string(std::max<std::chrono::milliseconds::rep>(1, lockTimeout.count())) + "ms'";
    // Writers take turns, as they do on the file: each statement of a write then sees every
    // change committed before it began, so that a body that reads and then writes (replace(),
    // a number one higher than the highest) gives what it gives on the file. Reads never wait:
    // they see the snapshot of their beginning. A wait longer than the lock timeout is Locked.
    if (!readOnly)
        begin += "; SELECT pg_advisory_xact_lock(" + std::to_string(pg::kLockClass) + ", " +
                 std::to_string(pg::kWriters) + ")";
    // The BEGIN, the lock timeout and, for a write, the writers' lock go out together. The timeout
    // is set with LOCAL and ends with the transaction, so each call has its own.
    jet::Status begun = run(begin).status();
    if (!begun && PQstatus(connection_.get()) == CONNECTION_BAD) {
        // The server went away while the program was idle (a restart, say): nothing was sent
        // yet, so connecting again and beginning once more is safe.
        JET_TRY(reconnect());
        begun = run(begin).status();
    }
    if (!begun) {
        // The BEGIN may have gone through before its lock wait timed out.
        if (PQtransactionStatus(connection_.get()) != PQTRANS_IDLE)
            (void)run("ROLLBACK");
        return begun;
    }

    PgSession session(*this, readOnly);
    // Points to a local object and must not outlive it; end() clears it.
    active_ = &session;
    // The session is detached before the command is sent, so a failing COMMIT or ROLLBACK is not
    // recorded in it. Descriptions are dropped after a rollback too, since tables the body made
    // and looked up no longer exist then.
    const auto end = [&](const char* command) -> jet::Result<PgResult> {
        active_ = nullptr;
        auto result = run(command);
        if (session.madeTables())
            tablesLoaded_ = false;
        return result;
    };
    jet::Status status;
    try {
        status = body(session);
    } catch (...) {
        (void)end("ROLLBACK");
        throw;
    }
    // Sequences still behind the copied numbers are moved before the commit, so the next program
    // to add a row gets a free number.
    if (status)
        status = session.followCopiedNumbers();
    // The body reported success although a statement failed. The server has given the transaction
    // up by then, so the recorded error becomes the result.
    if (status && !session.failure())
        status = session.failure();
    if (!status) {
        (void)end("ROLLBACK");
        return status;
    }
    auto committed = end("COMMIT");
    if (!committed) {
        if (PQstatus(connection_.get()) == CONNECTION_BAD)
            return jet::Status::io(location_ +
                                   ": the connection was lost while the transaction was being "
                                   "committed; whether its changes were kept is unknown");
        return committed.status();
    }
    // A COMMIT sent in a failed transaction is answered as a success, but with the tag ROLLBACK;
    // the tag is what shows whether the changes were kept.
    if (std::strcmp(PQcmdStatus(committed->get()), "COMMIT") != 0)
        return jet::Status::io(location_ + ": the server rolled the transaction back");
    // Tables made and filled in one go (a new office, a migration) have no statistics until
    // autovacuum comes round, and until then the planner reads whole tables where an index
    // serves: every copy's first refreshes would scan all employees. The change is committed;
    // statistics that cannot be gathered now (another role's tables) are gathered later.
    if (session.madeTables())
        (void)run("ANALYZE");
    return jet::Status::ok();
}

// The low 48 bits hold the count and the 15 bits above them the connection number; the top bit
// stays 0 and sets these apart from the numbers given for changes in flight. Connection 2 with a
// count of 5 gives 2 * 2^48 + 5 = 562949953421317.
std::uint64_t PgStore::versionOf(std::int64_t counted) const {
    constexpr std::uint64_t kCountBits = 48;
    return ((connectionNumber_ & 0x7FFF) << kCountBits) |
           (static_cast<std::uint64_t>(counted) & ((std::uint64_t{1} << kCountBits) - 1));
}

// An empty optional means the connection broke and asking again on a new one makes sense; other
// failures come back as errors. While changes are in flight, the results are 2^63 + 1, 2^63 + 2
// and so on, so two successive calls do not look alike.
jet::Result<std::optional<std::uint64_t>> PgStore::readVersion() {
    if (!versionFunctionKnown_) {
        Parameters name;
        const std::string function =
            name.add(helperName(pg::kContentVersionFunction) + "()", pg::kTextOid);
        auto known = run("SELECT to_regprocedure(" + function + ") IS NOT NULL", &name);
        if (!known) {
            if (PQstatus(connection_.get()) == CONNECTION_BAD)
                return std::optional<std::uint64_t>();
            return known.status();
        }
        versionFunctionKnown_ = field(known->get(), 0, 0) == "t";
        if (!versionFunctionKnown_)
            return std::optional<std::uint64_t>(versionOf(0)); // no table of the store yet
    }
    auto result = run("SELECT " + helperName(pg::kContentVersionFunction) + "()");
    if (!result) {
        if (PQstatus(connection_.get()) == CONNECTION_BAD)
            return std::optional<std::uint64_t>();
        // The function may have been dropped since it was found, so the next call asks for it
        // again.
        versionFunctionKnown_ = false;
        return result.status();
    }
    const std::int64_t counted = integerField(result->get(), 0, 0);
    if (counted < 0) {
        // A change is on its way: a number of its own each time, so that the caller looks again
        // until it is committed and the count is plain again.
        return std::optional<std::uint64_t>((std::uint64_t{1} << 63) |
                                            (++changesInFlight_ & ((std::uint64_t{1} << 48) - 1)));
    }
    return std::optional<std::uint64_t>(versionOf(counted));
}

// The count is read without taking a lock, so there is nothing to wait for.
jet::Result<std::uint64_t> PgStore::contentVersion(std::chrono::milliseconds) {
    // The question would otherwise run inside the body's transaction and could see its snapshot
    // instead of the current state.
    if (active_)
        return jet::Status::unsupported(location_ + ": a transaction is open");
    JET_TRY(ensureConnected());
    JET_ASSIGN(std::optional<std::uint64_t> version, readVersion());
    if (version)
        return *version;
    // The connection broke since the last call; once more on a new one.
    JET_TRY(reconnect());
    // Tried once more and no further, so a server that keeps closing the connection gives an error
    // rather than an endless loop.
    JET_ASSIGN(version, readVersion());
    if (!version)
        return lost("the connection to the server was lost");
    return *version;
}

// Reads what has arrived on the socket without waiting, then takes all queued notices at once: ten
// changes give one true. Meant for when the socket becomes readable.
bool PgStore::takeChanges() {
    PGconn* connection = connection_.get();
    if (!PQconsumeInput(connection))
        return true; // the connection broke: whoever asks should look, and meet the error
    bool any = false;
    while (PGnotify* notice = PQnotifies(connection)) {
        any = true;
        // libpq allocates each notice and leaves it to the caller to free.
        PQfreemem(notice);
    }
    return any;
}

// Takes the notices libpq has already read while it ran other statements. The socket does not
// become readable again for those, so a caller that waits on the socket alone would miss them;
// nothing is read from the socket here.
bool PgStore::takeWaitingChanges() {
    bool any = false;
    while (PGnotify* notice = PQnotifies(connection_.get())) {
        any = true;
        PQfreemem(notice);
    }
    return any;
}

} // namespace

// Connects, checks the server's version and prepares the store. A failure at any step closes the
// connection through its owner.
jet::Result<std::unique_ptr<Store>> openPostgreSql(const std::string& uri) {
    // The URI's own settings come after these and win, except the encoding, which the
    // conversions rely on; the password is libpq's business (password file or environment).
    // Keepalives and the TCP timeout make a link that died silently (a VPN, a sleeping laptop)
    // fail within a minute instead of hanging the program in a statement.
    const char* keywords[] = {"connect_timeout",
                              "fallback_application_name",
                              "keepalives_idle",
                              "keepalives_interval",
                              "keepalives_count",
                              "tcp_user_timeout",
                              "dbname",
                              "client_encoding",
                              nullptr};
    // Matches the keywords place by place, and both lists end with a null pointer. A silent link
    // is given up after 30 + 3 * 10 = 60 seconds without an answer to the keepalives, the same
    // limit as the 60000 milliseconds for data sent but not acknowledged.
    const char* values[] = {"10",    "tavorin",   "30",   "10",   "3",
                            "60000", uri.c_str(), "UTF8", nullptr};
    // The last argument lets libpq expand the "dbname" entry as a connection URI; where a setting
    // occurs twice, the later one counts.
    PgConnection connection(PQconnectdbParams(keywords, values, 1));
    const std::string location = pg::withoutPassword(uri);
    // libpq returns an object even for a failed connection, with the reason inside; null means it
    // could not allocate one.
    if (!connection)
        return jet::Status::io(location + ": out of memory");
    if (PQstatus(connection.get()) != CONNECTION_OK) {
        const std::string message = trimmed(PQerrorMessage(connection.get()));
        // A failed connection leaves no result to take an SQLSTATE from, so the message decides
        // whether this counts as not found or as an I/O error.
        const bool missing = message.find("does not exist") != std::string::npos;
        return jet::Status(missing ? jet::Status::Kind::NotFound : jet::Status::Kind::IO,
                           location + ": " + message);
    }
    // The version is one number with the major version in front: 120015 is below the limit, and
    // divided by 10000 it gives 12 for the message.
    if (PQserverVersion(connection.get()) < 130000)
        return jet::Status::unsupported(location + ": the server runs PostgreSQL " +
                                        std::to_string(PQserverVersion(connection.get()) / 10000) +
                                        "; the program needs version 13 or later");
    auto store = std::make_unique<PgStore>(std::move(connection), uri);
    // The store owns the connection by now, so an error here destroys the store and closes the
    // connection with it.
    JET_TRY(store->setUp());
    return std::unique_ptr<Store>(std::move(store));
}

} // namespace tavorin::store
