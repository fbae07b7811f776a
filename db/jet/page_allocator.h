#pragma once

#include "db/jet/format.h"
#include "db/jet/transaction.h"

#include <cstdint>
#include <vector>

namespace jet {

// Page bookkeeping of a write transaction: the database-wide free-page map (page 1, row 0) and
// the usage maps owned by tables, indexes and long-value columns.

// Takes a page for new content: one that the database-wide map marks free, else a new page at
// the end of the file. The page is marked in use there and, unless `ownerMap` is null, added to
// that usage map. Its content is zero-filled and staged; the caller writes the whole page.
Result<std::uint32_t> allocatePage(Transaction& txn, format::RowPointer ownerMap);

// Gives a page back: removes it from `ownerMap` (and `freeSpaceMap`) when those are not null,
// marks it free in the database-wide map and wipes its header, so that no scanning reader takes
// it for a live page.
Status freePage(Transaction& txn, std::uint32_t page, format::RowPointer ownerMap,
                format::RowPointer freeSpaceMap = {});

// Adds or removes one page in the usage map stored at `map` (an inline map that cannot hold the
// page is turned into a reference map). Adding a page that is there, or removing one that is not,
// changes nothing.
Status addToUsageMap(Transaction& txn, format::RowPointer map, std::uint32_t page);
Status removeFromUsageMap(Transaction& txn, format::RowPointer map, std::uint32_t page);

// The pages a usage map lists, as the transaction sees it.
Result<std::vector<std::uint32_t>> usageMapPages(Transaction& txn, format::RowPointer map);

} // namespace jet
