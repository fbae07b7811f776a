#pragma once

#include "db/jet/file.h"
#include "db/jet/pager.h"

#include <cstdint>
#include <memory>
#include <vector>

// The rollback journal, a file beside the database (journalPath). It stays from commit to commit:
// each commit writes it from the start and marks it done in place afterwards, so that a commit
// costs two syncs (journal, database) and creates or deletes no file. All numbers little-endian.
//
//   header, 64 bytes:
//     0  8  magic: "TavJrnl\n" while a commit is under way, "TavJdone" after it
//     8  4  version (2)
//    12  4  page size (4096)
//    16  4  pages of the database before the commit
//    20  4  pages the commit leaves (what it appends included)
//    24  4  number of records
//    28  4  nonce: differs from journal to journal, so that no record of an older one passes
//    32  8  number of the commit; a reader that sees the same number, size and modification time
//           as at its last look keeps its cached pages
//    40 20  zero
//    60  4  CRC-32 of bytes 0..59
//   then per page the commit writes, in ascending page order:
//     0  4  page number
//     4  1  1 when the page existed before the commit, 0 for an appended page
//     5  1  which sectors' old images follow (bit s for sector s): those the commit changes of
//           a page that existed; the other sectors are the same before and after
//     6  2  zero
//     8 32  CRC-32 of each 512-byte sector of the page as the commit writes it
//    40  n  the old image of each sector named at 5, in sector order, 512 bytes each
//   40+n 4  CRC-32 of nonce and all bytes of the record before it
//   Bytes after the last record are left over from longer journals and mean nothing.
//
// A journal is complete when its header and every record check out. Database pages are written
// only after the journal is synced, so an incomplete journal means the database was not touched
// yet. A complete one is rolled back only where the file still holds, sector by sector, either
// the old image or what the commit meant to write: anything else means another program (one that
// knows nothing of the journal, or a restore from a backup) changed the file since, and rolling
// back would destroy its change.
//
// Version 1 journals (deleted after each commit, no record of the intended pages) are still
// rolled back as they were.
//
// Database pages are written from the first to the last sector the commit changes, so a small
// change writes little to either file.
namespace jet::journal {

constexpr std::size_t kHeaderSize = 64;
constexpr std::size_t kSectorSize = 512;
constexpr std::size_t kSectors = format::kPageSize / kSectorSize;
// A record without old sectors (an appended page), and one with all of them.
constexpr std::size_t kRecordBase = 4 + 4 + 4 * kSectors + 4;
constexpr std::size_t kFullRecordSize = kRecordBase + format::kPageSize;
constexpr std::uint32_t kVersion = 2;

// One page a commit writes.
struct PageWrite {
    std::uint32_t page = 0;
    const PageData* before = nullptr; // null for a page the commit appends
    const PageData* after = nullptr;
};

// Bit s set when sector s differs between the two images of a page.
std::uint8_t changedSectors(const PageData& before, const PageData& after);

// What a look at the journal tells a reader (under the shared lock) or a writer.
struct State {
    bool pending = false;      // a commit was interrupted: the file must be recovered first
    std::uint64_t commits = 0; // number of the last commit, 0 when unknown
};
Result<State> state(FileDevice& database);

// Writes and syncs the journal for commit number `commit`; `writes` in ascending page order.
// Returns the open journal, to be marked done once the database is synced.
Result<std::unique_ptr<FileDevice>> write(FileDevice& database, std::uint32_t pagesBefore,
                                          std::uint32_t pagesAfter,
                                          const std::vector<PageWrite>& writes,
                                          std::uint64_t commit);
// Marks the journal done (no sync: a done mark lost in a crash leaves a journal whose pages all
// hold what the commit wrote, and the next writer then marks it done itself).
Status markDone(FileDevice& journal, std::uint64_t commit);

struct Recovery {
    bool fileChanged = false;  // pages were put back (or another program's commit finished)
    std::uint64_t commits = 0; // as in State
};

// With the exclusive lock held: finishes an interrupted commit. An incomplete journal is marked
// done; a complete one whose pages all hold the new content too (the commit got through but
// could not mark it); otherwise the old images are written back, the file cut to its former
// size, synced, and the journal marked done. When the file holds other content, nothing is
// written, the journal is kept and the error (Conflict) names the pages. Running it again after a
// crash halfway through ends the same way.
Result<Recovery> recoverLocked(FileDevice& database);

// True for the error of recoverLocked that kept a journal because the file changed since.
bool isRefusedJournal(const Status& status);

} // namespace jet::journal
