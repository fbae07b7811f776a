#include "board/watch_list_store.h"

#include "db/connection.h"
#include "db/database_error.h"
#include "db/messages.h"
#include "db/query/statement_executor.h"

namespace tavorin::board {

namespace {

const QString watchTable = QStringLiteral("MAAnzeige");

[[noreturn]] void fail(const QString& lead, const jet::Status& status) {
    throw db::DatabaseError(db::messages::withDetail(lead, status), status.kind());
}

} // namespace

QString deleteWatchRowsSql(std::int32_t watcherId) {
    return QStringLiteral("Delete From MAAnzeige where MAID=") + QString::number(watcherId);
}

void saveWatchList(db::Connection& connection, std::int32_t watcherId,
                   std::span<const std::int32_t> watchedIds, const WatchListFaultHook& fault) {
    const QString deleteSql = deleteWatchRowsSql(watcherId);
    auto deleteStatement =
        db::prepareStatement(deleteSql.toStdU16String(), sql::Statement::Kind::Delete);
    if (!deleteStatement)
        fail(db::messages::statementFailed(deleteSql), deleteStatement.status());

    jet::Database& database = connection.database();
    const jet::Status status = database.write(
        [&](jet::WriteContext& context) -> jet::Status {
            JET_ASSIGN(jet::TableDef * table, context.table(watchTable.toStdU16String()));
            JET_TRY(db::checkAgainstTable(*deleteStatement, *table));
            const jet::Column* maid = table->column(u"MAID");
            const jet::Column* anzeigeMaid = table->column(u"AnzeigeMAID");
            const jet::Column* grpid = table->column(u"GRPID");
            if (!maid || !anzeigeMaid || !grpid)
                return jet::Status::notFound(
                    "MAAnzeige lacks one of the columns MAID, AnzeigeMAID, GRPID");
            // Every old row is chosen before the first is removed, as a Delete does.
            JET_ASSIGN(auto oldRows,
                       db::selectRows(context.transaction(), *table, *deleteStatement));
            jet::TableWriter writer(context.transaction(), *table);
            for (const auto& row : oldRows)
                JET_TRY(writer.remove(row.place));
            std::size_t written = 0;
            for (const std::int32_t id : watchedIds) {
                jet::ColumnValues values;
                values[maid->number] = std::int64_t{watcherId};
                values[anzeigeMaid->number] = std::int64_t{id};
                values[grpid->number] = std::int64_t{0};
                JET_TRY(writer.insert(values).status());
                ++written;
                if (fault)
                    JET_TRY(fault(written));
            }
            return jet::Status::ok();
        },
        connection.lockTimeout());
    if (!status)
        fail(db::messages::postFailed(watchTable), status);
}

} // namespace tavorin::board
