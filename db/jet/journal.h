#pragma once

#include "db/jet/file.h"
#include "db/jet/pager.h"

#include <cstdint>
#include <utility>
#include <vector>

// The rollback journal, a file beside the database (journalPath). All numbers little-endian.
//
//   header, 32 bytes:
//     0  8  magic "TavJrnl\n"
//     8  4  version (1)
//    12  4  page size (4096)
//    16  4  pages of the database before the transaction
//    20  4  number of records
//    24  4  nonce: differs from journal to journal, so that no record of an older one passes
//    28  4  CRC-32 of bytes 0..27
//   then per record, in ascending page order, 4104 bytes:
//     0  4  page number
//     4  4096 the page's image before the transaction
//  4100  4  CRC-32 of nonce, page number and image
//
// A journal is complete when its size, its header and every record check out. Database pages are
// written only after the journal is synced, so an incomplete journal means the database was not
// touched yet.
namespace jet::journal {

constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kRecordSize = 4 + format::kPageSize + 4;
constexpr std::uint32_t kVersion = 1;

// Writes and syncs the journal for a commit; the old images must be in ascending page order.
Status write(FileDevice& database, std::uint32_t pageCountBefore,
             const std::vector<std::pair<std::uint32_t, const PageData*>>& oldImages);

// With the exclusive lock held: rolls back a complete journal (every old image written back, the
// file cut to its former size, synced) and removes it; an incomplete one is only removed. Returns
// whether there was a journal. Running it again after a crash halfway through ends the same way.
Result<bool> recoverLocked(FileDevice& database);

} // namespace jet::journal
