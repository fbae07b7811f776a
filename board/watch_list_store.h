#pragma once

#include "db/jet/status.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace tavorin::db {
class Connection;
}

namespace tavorin::board {

// The statement that removes a user's watch rows.
QString deleteWatchRowsSql(std::int32_t watcherId);

// Called after each row written, with the number written so far; a failure it returns undoes the
// whole save. Tests use it to break a save half-way.
using WatchListFaultHook = std::function<jet::Status(std::size_t rowsWritten)>;

// Replaces the watch rows of `watcherId` in MAAnzeige by one row per ID, in the given order
// (ascending MAAnzeige ID is then the board order), with GRPID 0 and a null OrderID. The delete
// and every insert form one write transaction, so a failure leaves the earlier selection as it
// was. Throws DatabaseError with the text the user is shown.
void saveWatchList(db::Connection& connection, std::int32_t watcherId,
                   std::span<const std::int32_t> watchedIds, const WatchListFaultHook& fault = {});

} // namespace tavorin::board
