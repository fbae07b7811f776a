/*
 * Chooses a store from a location string and wraps common whole-table jobs in one call each. A
 * location with a PostgreSQL scheme goes to the server store, and any other is opened as a jet
 * database file. The Store-level helpers each run a callback on a Session inside store.read or
 * store.write, carry its result out through a captured local, and return that local only if the
 * call succeeded.
 */
#include "db/store/store.h"

#ifdef TAVORIN_WITH_POSTGRESQL
#include "db/store/pg_store.h"
#endif

#include <cctype>

namespace tavorin::store {
namespace {

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

} // namespace

jet::Result<Selected> Session::selectAll(const sql::Statement& statement) {
    Selected selected;
    JET_TRY(select(statement, [&](const jet::TableDef&, Row&& row) {
        selected.rows.push_back(std::move(row));
        return jet::Status::ok();
    }));
    JET_ASSIGN(selected.table, table(statement.table));
    return selected;
}

bool isServerLocation(std::string_view location) {
    return startsWithIgnoringCase(location, "postgresql://") ||
           startsWithIgnoringCase(location, "postgres://");
}

jet::Result<std::unique_ptr<Store>> open(const std::string& location) {
    if (isServerLocation(location)) {
#ifdef TAVORIN_WITH_POSTGRESQL
        return openPostgreSql(location);
#else
        // A server URI fails here rather than falling through and being taken for a file path.
        return jet::Status::unsupported("this build has no PostgreSQL store");
#endif
    }
    JET_ASSIGN(auto database, jet::Database::open(location, jet::OpenMode::ReadWrite));
    return jetStore(std::move(database));
}

jet::Result<Selected> selectAll(Store& store, const sql::Statement& statement,
                                std::chrono::milliseconds lockTimeout) {
    Selected selected;
    JET_TRY(store.read(
        [&](Session& session) -> jet::Status {
            JET_ASSIGN(selected, session.selectAll(statement));
            return jet::Status::ok();
        },
        lockTimeout));
    return selected;
}

jet::Result<std::size_t> remove(Store& store, const sql::Statement& statement,
                                std::chrono::milliseconds lockTimeout) {
    std::size_t removed = 0;
    JET_TRY(store.write(
        [&](Session& session) -> jet::Status {
            JET_ASSIGN(removed, session.remove(statement));
            return jet::Status::ok();
        },
        lockTimeout));
    return removed;
}

jet::Result<std::size_t> replace(Store& store, const sql::Statement& deleteStatement,
                                 const std::vector<db::NamedValues>& rows,
                                 const db::AfterInsert& afterInsert,
                                 std::chrono::milliseconds lockTimeout) {
    // A bad delete statement is turned down before the write begins.
    JET_TRY(db::checkDelete(deleteStatement));
    std::size_t removed = 0;
    JET_TRY(store.write(
        [&](Session& session) -> jet::Status {
            // Every name is resolved before anything is removed.
            JET_ASSIGN(auto table, session.table(deleteStatement.table));
            for (const db::NamedValues& row : rows)
                for (const auto& [name, value] : row)
                    if (!table->column(name))
                        return jet::Status::notFound("no column " + jet::toUtf8(name) +
                                                     " in table " + jet::toUtf8(table->name));
            // With no rows to insert, this is a plain delete.
            JET_ASSIGN(removed, session.remove(deleteStatement));
            std::size_t inserted = 0;
            for (const db::NamedValues& row : rows) {
                JET_TRY(session.insert(deleteStatement.table, row).status());
                ++inserted;
                // The callback gets a running count from 1, so three rows give 1, 2, 3; an error
                // from it ends the loop and fails the write.
                if (afterInsert)
                    JET_TRY(afterInsert(inserted));
            }
            return jet::Status::ok();
        },
        lockTimeout));
    // This counts the rows deleted, not those inserted.
    return removed;
}

} // namespace tavorin::store
