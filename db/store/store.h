#pragma once

#include "db/jet/status.h"
#include "db/jet/table_def.h"
#include "db/jet/table_def_writer.h"
#include "db/jet/value.h"
#include "db/query/statement_executor.h"
#include "db/sql/statement.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Where the office's tables live: the shared Jet file, or a PostgreSQL database for an office
// that has outgrown one file. Everything above (the data module, the password store, the tool)
// speaks to a store in the program's own statements (db/sql) and engine values, so that both
// stores give the same answers to the same calls. Standard C++ only, like the engine: the tool
// links it without Qt.
namespace tavorin::store {

// A row in the order of its table's columns.
using Row = std::vector<jet::Value>;
using RowSink = std::function<jet::Status(const jet::TableDef&, Row&&)>;

struct Selected {
    std::shared_ptr<const jet::TableDef> table;
    std::vector<Row> rows;
};

// The work of one transaction. A read sees one consistent snapshot of the store; inside a write,
// reads see the transaction's own changes. Errors come back as values and end the transaction.
class Session {
public:
    virtual ~Session() = default;

    // The user tables, in the store's order.
    virtual jet::Result<std::vector<std::u16string>> tables() = 0;
    // A table found by name ignoring letter case; NotFound when there is none. A PostgreSQL table
    // is described with the engine's column types (Text with its length, Memo, Long, Boolean,
    // DateTime, ...) and the auto-number flag, so that callers check columns the same way.
    virtual jet::Result<std::shared_ptr<const jet::TableDef>> table(std::u16string_view name) = 0;

    // The rows a Select statement chooses, one at a time, in its order (storage order where it
    // gives none). The statement is checked against the table's columns before any row.
    virtual jet::Status select(const sql::Statement& statement, const RowSink& take) = 0;
    jet::Result<Selected> selectAll(const sql::Statement& statement);

    // Writes; a read session refuses them. `insert` returns the auto-number the new row got (0
    // when its table has none); a column left out is null.
    virtual jet::Result<std::int64_t> insert(std::u16string_view table,
                                             const db::NamedValues& values) = 0;
    // Sets `values` in every row that the Delete statement `rows` would remove; returns how many.
    virtual jet::Result<std::size_t> update(const sql::Statement& rows,
                                            const db::NamedValues& values) = 0;
    // Removes the rows of a Delete statement; returns how many.
    virtual jet::Result<std::size_t> remove(const sql::Statement& statement) = 0;
    // Adds an empty table; Conflict when one of that name exists.
    virtual jet::Status addTable(const jet::TableSchema& schema, jet::DateTime now) = 0;
    // The table's next auto-number will be above `number` (a copy keeps the numbers its source
    // gave away already, also those of rows deleted since). A store that counts for itself past
    // every number it was given needs nothing more.
    virtual jet::Status continueAutoNumbersAfter(std::u16string_view table, std::int64_t number) {
        (void)table;
        (void)number;
        return jet::Status::ok();
    }
};

enum class Kind { JetFile, PostgreSql };

using SessionBody = std::function<jet::Status(Session&)>;

class Store {
public:
    virtual ~Store() = default;

    virtual Kind kind() const = 0;
    // The file's path, or the connection URI without any password: for messages.
    virtual std::string location() const = 0;

    virtual jet::Status read(const SessionBody& body, std::chrono::milliseconds lockTimeout) = 0;
    // All or nothing: when the body or the store fails, no change of it remains.
    virtual jet::Status write(const SessionBody& body, std::chrono::milliseconds lockTimeout) = 0;

    // A number that stays the same exactly while nobody committed a change (it may change more
    // often, never less). Cheap: called by every copy of the program at every timer tick.
    // `lockTimeout` bounds the wait for another program's lock where the store has one (the file).
    virtual jet::Result<std::uint64_t>
    contentVersion(std::chrono::milliseconds lockTimeout = jet::kDefaultLockTimeout) = 0;

    // Change notices from other programs, where the store sends them (PostgreSQL): a socket that
    // becomes readable when one may have arrived, or -1; takeChanges() reads what arrived without
    // waiting and says whether anything changed.
    virtual int changeNoticeSocket() { return -1; }
    virtual bool takeChanges() { return false; }
    // The notices that the store already read off that socket while it ran a statement, which
    // therefore no longer make it readable: takes them without reading the socket and says
    // whether there were any; false on a broken connection. Cheap enough for every pause of the
    // event loop.
    virtual bool takeWaitingChanges() { return false; }

    // The engine beneath a Jet file store, for the file's own checks; null for other stores.
    virtual jet::Database* jetDatabase() { return nullptr; }
};

// A location is a PostgreSQL connection URI when it starts with postgresql:// or postgres://
// (letter case ignored); anything else is a path.
bool isServerLocation(std::string_view location);

// Opens the Jet file at `location` or connects to the PostgreSQL database it names. A password
// is never taken from the URI's text in messages; libpq finds it in the user's password file or
// its environment.
jet::Result<std::unique_ptr<Store>> open(const std::string& location);
// The Jet file store over an open engine database (tests and the file's own tools).
std::unique_ptr<Store> jetStore(std::unique_ptr<jet::Database> database);
// The same over a database the caller keeps open for at least as long as the store.
std::unique_ptr<Store> jetStoreOn(jet::Database& database);

// Convenience for one statement in a transaction of its own.
jet::Result<Selected> selectAll(Store& store, const sql::Statement& statement,
                                std::chrono::milliseconds lockTimeout = jet::kDefaultLockTimeout);
jet::Result<std::size_t> remove(Store& store, const sql::Statement& statement,
                                std::chrono::milliseconds lockTimeout = jet::kDefaultLockTimeout);
// Removes every row the Delete statement selects, then inserts `rows` into the same table, in
// one transaction. `afterInsert` (tests) may fail half-way, undoing all of it.
jet::Result<std::size_t> replace(Store& store, const sql::Statement& deleteStatement,
                                 const std::vector<db::NamedValues>& rows,
                                 const db::AfterInsert& afterInsert = {},
                                 std::chrono::milliseconds lockTimeout = jet::kDefaultLockTimeout);

} // namespace tavorin::store
