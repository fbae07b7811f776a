/*
 * Replaces one user's watch rows in a single step. The delete statement and the new rows are
 * prepared first and then handed together to the store; a failure in either stage is thrown as a
 * DatabaseError.
 */
#include "board/watch_list_store.h"

#include "db/connection.h"
#include "db/database_error.h"
#include "db/messages.h"
#include "db/query/statement_executor.h"

namespace tavorin::board {

namespace {

const QString watchTable = QStringLiteral("MAAnzeige");

// Passes on the status kind as well as the text, because the error report recognises a file in use
// by it.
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

    std::vector<db::NamedValues> rows;
    rows.reserve(watchedIds.size());
    // Watcher 7 with IDs 12, 4 gives (7, 12, 0) and (7, 4, 0). An empty list gives no rows, so
    // only the delete remains.
    for (const std::int32_t id : watchedIds)
        rows.push_back({{u"MAID", std::int64_t{watcherId}},
                        {u"AnzeigeMAID", std::int64_t{id}},
                        {u"GRPID", std::int64_t{0}}});
    const jet::Status status =
        store::replace(connection.store(), *deleteStatement, rows, fault, connection.lockTimeout())
            .status();
    if (!status)
        fail(db::messages::postFailed(watchTable), status);
}

} // namespace tavorin::board
