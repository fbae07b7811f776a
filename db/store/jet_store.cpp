/*
 * Runs the Store and Session interfaces on a Jet database file. JetStore passes a session body to
 * the database's read or write call, and the session is a local of that callback, so a body must
 * not keep a reference to it. A read session takes definitions from the database and rows from its
 * pager, and refuses changes. A write session works on the definitions and pages of its write
 * context, so its selects see what it has already changed. Both send their selects through
 * selectOn.
 */
#include "db/jet/create.h"
#include "db/jet/database.h"
#include "db/jet/table_writer.h"
#include "db/store/store.h"

namespace tavorin::store {
namespace {

// The page source decides which state is read: the database's pager for a read session, the open
// transaction for a write session.
jet::Status selectOn(jet::PageSource& pages, const jet::TableDef& table,
                     const sql::Statement& statement, const RowSink& take) {
    if (statement.kind != sql::Statement::Kind::Select)
        return jet::Status::syntax("a Delete statement returns no rows");
    // Checked before streaming starts, so a statement that does not fit the table fails before the
    // sink has received a row.
    JET_TRY(db::checkAgainstTable(statement, table));
    return db::streamRows(pages, table, statement, [&](db::SelectedRow&& row) {
        return take(table, std::move(row.values));
    });
}

// Under the shared lock: reads only.
class JetReadSession final : public Session {
public:
    explicit JetReadSession(jet::Database& db) : db_(db) {}

    jet::Result<std::vector<std::u16string>> tables() override { return db_.userTables(); }
    jet::Result<std::shared_ptr<const jet::TableDef>> table(std::u16string_view name) override {
        return db_.table(name);
    }
    jet::Status select(const sql::Statement& statement, const RowSink& take) override {
        // The local shared_ptr holds the definition for the whole stream, since selectOn and the
        // sink see it only by reference.
        JET_ASSIGN(auto table, db_.table(statement.table));
        return selectOn(db_.pager(), *table, statement, take);
    }
    jet::Result<std::int64_t> insert(std::u16string_view, const db::NamedValues&) override {
        return readOnly();
    }
    jet::Result<std::size_t> update(const sql::Statement&, const db::NamedValues&) override {
        return readOnly();
    }
    jet::Result<std::size_t> remove(const sql::Statement&) override { return readOnly(); }
    jet::Status addTable(const jet::TableSchema&, jet::DateTime) override { return readOnly(); }

private:
    // Returns a plain Status, which converts to the differing Result types, so one refusal serves
    // all four changing methods.
    static jet::Status readOnly() {
        return jet::Status::unsupported("a read transaction changes nothing");
    }
    jet::Database& db_;
};

// Inside one write transaction; reads see its own changes.
class JetWriteSession final : public Session {
public:
    JetWriteSession(jet::Database& db, jet::WriteContext& context) : db_(db), context_(context) {}

    jet::Result<std::vector<std::u16string>> tables() override { return db_.userTables(); }
    // The working copy of the transaction, valid while it lasts.
    jet::Result<std::shared_ptr<const jet::TableDef>> table(std::u16string_view name) override {
        JET_ASSIGN(jet::TableDef * def, context_.table(name));
        // An aliasing shared_ptr built on an empty one: it points at the context's definition but
        // owns nothing. Dropping it deletes nothing, and keeping it does not prolong the
        // definition's life.
        return std::shared_ptr<const jet::TableDef>(std::shared_ptr<void>(), def);
    }
    jet::Status select(const sql::Statement& statement, const RowSink& take) override {
        JET_ASSIGN(jet::TableDef * def, context_.table(statement.table));
        return selectOn(context_.transaction(), *def, statement, take);
    }
    jet::Result<std::int64_t> insert(std::u16string_view tableName,
                                     const db::NamedValues& values) override {
        JET_ASSIGN(jet::TableDef * def, context_.table(tableName));
        JET_ASSIGN(jet::ColumnValues byNumber, db::byColumnNumber(*def, values));
        jet::TableWriter writer(context_.transaction(), *def);
        std::optional<std::int64_t> newId;
        JET_TRY(writer.insert(byNumber, &newId).status());
        // When the writer reports no new number, newId stays empty and the caller gets 0.
        return newId.value_or(0);
    }
    jet::Result<std::size_t> update(const sql::Statement& rows,
                                    const db::NamedValues& values) override {
        // The rows to update arrive as a statement of kind Delete, the kind that carries a Where
        // condition. The copy made below is switched to Select to choose them.
        JET_TRY(db::checkDelete(rows));
        JET_ASSIGN(jet::TableDef * def, context_.table(rows.table));
        jet::TableWriter writer(context_.transaction(), *def);
        // The table, the statement and the values are all checked before the first row is written,
        // so a refusal here leaves every row as it was.
        JET_TRY(writer.checkWritable());
        JET_TRY(db::checkAgainstTable(rows, *def));
        JET_ASSIGN(jet::ColumnValues byNumber, db::byColumnNumber(*def, values));
        // Every row is chosen before the first changes, so that the change cannot move a row into
        // or out of the selection.
        sql::Statement select = rows;
        select.kind = sql::Statement::Kind::Select;
        JET_ASSIGN(auto selected, db::selectRows(context_.transaction(), *def, select));
        // Stops at the first row that fails. Rows before it are already changed in the transaction
        // by then, and the error goes back to the session body.
        for (const auto& row : selected)
            JET_TRY(writer.update(row.place, byNumber));
        // Counts the rows chosen, including those that already held the new values.
        return selected.size();
    }
    jet::Result<std::size_t> remove(const sql::Statement& statement) override {
        JET_TRY(db::checkDelete(statement));
        JET_ASSIGN(jet::TableDef * def, context_.table(statement.table));
        return db::deleteSelected(context_, *def, statement);
    }
    jet::Status addTable(const jet::TableSchema& schema, jet::DateTime now) override {
        return jet::createTable(context_.transaction(), schema, now).status();
    }

private:
    jet::Database& db_;
    jet::WriteContext& context_;
};

class JetStore final : public Store {
public:
    explicit JetStore(std::unique_ptr<jet::Database> db)
        : owned_(std::move(db)), db_(owned_.get()) {}
    // Leaves owned_ null: the caller keeps the database and must let it outlive this store.
    explicit JetStore(jet::Database& db) : db_(&db) {}

    Kind kind() const override { return Kind::JetFile; }
    std::string location() const override { return db_->fileName(); }

    jet::Status read(const SessionBody& body, std::chrono::milliseconds lockTimeout) override {
        return db_->read(
            [&]() -> jet::Status {
                JetReadSession session(*db_);
                return body(session);
            },
            lockTimeout);
    }
    jet::Status write(const SessionBody& body, std::chrono::milliseconds lockTimeout) override {
        return db_->write(
            [&](jet::WriteContext& context) -> jet::Status {
                JetWriteSession session(*db_, context);
                return body(session);
            },
            lockTimeout);
    }
    jet::Result<std::uint64_t> contentVersion(std::chrono::milliseconds lockTimeout) override {
        // The callback can return only a Status, so the version leaves it through this captured
        // variable. It is read inside the database's read call, under the same lock timeout as
        // other reads.
        std::uint64_t version = 0;
        JET_TRY(db_->read(
            [&]() -> jet::Status {
                version = db_->pager().contentVersion();
                return jet::Status::ok();
            },
            lockTimeout));
        return version;
    }
    jet::Database* jetDatabase() override { return db_; }

private:
    // Must stay declared before db_: members are initialised in declaration order, and the owning
    // constructor fills db_ from owned_.get().
    std::unique_ptr<jet::Database> owned_;
    jet::Database* db_;
};

} // namespace

std::unique_ptr<Store> jetStore(std::unique_ptr<jet::Database> database) {
    return std::make_unique<JetStore>(std::move(database));
}

std::unique_ptr<Store> jetStoreOn(jet::Database& database) {
    return std::make_unique<JetStore>(database);
}

} // namespace tavorin::store
