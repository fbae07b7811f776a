/*
 * Makes a change of several database pages undoable by first saving the old bytes of the sectors
 * it alters, with CRCs of the new content, in a journal. write() syncs that journal and returns it
 * open; database pages may be overwritten only after that, and markDone() belongs after they have
 * reached the disk. After an interruption recoverLocked() reads header and records, compares them
 * with the database, and either accepts the new pages, restores the old ones, or refuses and
 * leaves both files alone. A nonce in the header enters each record's CRC and so ties the records
 * to their header.
 */
#include "db/jet/journal.h"

#include "db/jet/transaction.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>

namespace jet::journal {

using format::kPageSize;
using format::putU32;
using format::u32;

namespace {

// The first eight bytes hold the journal's state: with the active magic its records may have to be
// undone, with the done magic only the commit number still counts.
constexpr std::uint8_t kMagicActive[8] = {'T', 'a', 'v', 'J', 'r', 'n', 'l', '\n'};
constexpr std::uint8_t kMagicDone[8] = {'T', 'a', 'v', 'J', 'd', 'o', 'n', 'e'};
// A Jet 4 file stays below 2 GiB (where the lock byte lies), so no journal speaks of more pages.
constexpr std::uint32_t kMaxPages = static_cast<std::uint32_t>(kLockOffset / kPageSize);

// Slicing by eight: table k gives the CRC of a byte followed by k zero bytes.
constexpr std::array<std::array<std::uint32_t, 256>, 8> makeCrcTables() {
    std::array<std::array<std::uint32_t, 256>, 8> tables{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tables[0][n] = c;
    }
    // Table k is table k-1 with one more zero byte run through it, so the tables must be filled in
    // rising order.
    for (std::size_t k = 1; k < 8; ++k)
        for (std::uint32_t n = 0; n < 256; ++n)
            tables[k][n] = (tables[k - 1][n] >> 8) ^ tables[0][tables[k - 1][n] & 0xFF];
    return tables;
}
constexpr auto kCrcTables = makeCrcTables();

// CRC-32 (as in zip); `crc` continues an earlier run.
std::uint32_t crc32(const std::uint8_t* data, std::size_t length, std::uint32_t crc = 0) {
    const auto& t = kCrcTables;
    // The inversions on entry and exit cancel between chained calls, so crc32(b, n, crc32(a, m))
    // equals the CRC of a followed by b. The record CRCs rely on this to put the nonce in front.
    crc = ~crc;
    for (; length >= 8; data += 8, length -= 8) {
        std::uint32_t low = crc ^ (std::uint32_t{data[0]} | std::uint32_t{data[1]} << 8 |
                                   std::uint32_t{data[2]} << 16 | std::uint32_t{data[3]} << 24);
        // The first of the eight bytes has seven more behind it and so uses table 7, the last uses
        // table 0. The running CRC is 32 bits wide and therefore mixes into the first four bytes
        // only.
        crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^
              t[4][low >> 24] ^ t[3][data[4]] ^ t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]];
    }
    // Takes the 0 to 7 bytes left over; the 60 header bytes, for example, make seven rounds of
    // eight and leave four.
    for (; length > 0; ++data, --length)
        crc = t[0][(crc ^ *data) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::uint64_t u64(const std::uint8_t* p) {
    return std::uint64_t{u32(p)} | (std::uint64_t{u32(p + 4)} << 32);
}
void putU64(std::uint8_t* p, std::uint64_t v) {
    putU32(p, static_cast<std::uint32_t>(v));
    putU32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

// The counter separates journals made within one clock tick, the clock those of different runs.
// With a new nonce, records left over from an earlier journal fail their CRC under the new header.
std::uint32_t makeNonce() {
    static std::atomic<std::uint32_t> counter{0};
    auto now =
        static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    auto mixed = now ^ (now >> 32) ^ (std::uint64_t{++counter} * 0x9E3779B97F4A7C15ull);
    return static_cast<std::uint32_t>(mixed ^ (mixed >> 29));
}

struct Header {
    bool active = false;
    // Set by readHeader only; encodeHeader writes kVersion whatever this holds, just as it takes
    // the state from `magic` and not from `active`.
    std::uint32_t version = 0;
    std::uint32_t pagesBefore = 0;
    std::uint32_t pagesAfter = 0;
    std::uint32_t records = 0;
    std::uint32_t nonce = 0;
    std::uint64_t commit = 0;
};

// Bytes 40 to 59 stay zero but are covered by the CRC at 60, so the CRC has to be computed after
// the other fields are in place.
void encodeHeader(std::uint8_t* head, const std::uint8_t* magic, const Header& h) {
    std::memset(head, 0, kHeaderSize);
    std::memcpy(head, magic, 8);
    putU32(head + 8, kVersion);
    putU32(head + 12, static_cast<std::uint32_t>(kPageSize));
    putU32(head + 16, h.pagesBefore);
    putU32(head + 20, h.pagesAfter);
    putU32(head + 24, h.records);
    putU32(head + 28, h.nonce);
    putU64(head + 32, h.commit);
    putU32(head + 60, crc32(head, 60));
}

// The header, or nothing when the journal holds none that checks out (then it is not pending).
Result<std::optional<Header>> readHeader(FileDevice& journal) {
    JET_ASSIGN(std::uint64_t size, journal.size());
    // 32 bytes is the whole version 1 header; the longer current one has its size checked again
    // below, once the version is known.
    if (size < 32)
        return std::optional<Header>{};
    std::uint8_t head[kHeaderSize] = {};
    JET_TRY(journal.read(0, head, std::min<std::uint64_t>(size, kHeaderSize)));
    bool active = std::memcmp(head, kMagicActive, 8) == 0;
    bool done = std::memcmp(head, kMagicDone, 8) == 0;
    if ((!active && !done) || u32(head + 12) != kPageSize)
        return std::optional<Header>{};
    Header h;
    h.active = active;
    h.version = u32(head + 8);
    if (h.version == 1 && active) {
        // 32-byte header: pages before, records, nonce, CRC of 0..27.
        if (u32(head + 28) != crc32(head, 28))
            return std::optional<Header>{};
        // Version 1 stores a single page count, and its commit number stays 0.
        h.pagesBefore = h.pagesAfter = u32(head + 16);
        h.records = u32(head + 20);
        h.nonce = u32(head + 24);
        return std::optional<Header>{h};
    }
    if (h.version != kVersion || size < kHeaderSize || u32(head + 60) != crc32(head, 60))
        return std::optional<Header>{};
    h.pagesBefore = u32(head + 16);
    h.pagesAfter = u32(head + 20);
    h.records = u32(head + 24);
    h.nonce = u32(head + 28);
    h.commit = u64(head + 32);
    return std::optional<Header>{h};
}

// ---- version 1, kept for journals an older Tavorin left behind --------------------------------

constexpr std::size_t kV1Header = 32;
constexpr std::size_t kV1Record = 4 + kPageSize + 4;

// The CRC runs over the nonce, then the page number and the page image. The nonce itself is not
// stored in the record.
std::uint32_t v1RecordCrc(std::uint32_t nonce, const std::uint8_t* record) {
    std::uint8_t nonceBytes[4];
    putU32(nonceBytes, nonce);
    return crc32(record, 4 + kPageSize, crc32(nonceBytes, 4));
}

// Checks every record before the first write, so a false result means the database was not
// touched. The size must match exactly: two records need 32 + 2 * kV1Record bytes.
Result<bool> rollBackV1(FileDevice& database, FileDevice& journal, const Header& h) {
    JET_ASSIGN(std::uint64_t size, journal.size());
    if (h.pagesBefore < 3 || h.pagesBefore > kMaxPages || h.records > h.pagesBefore ||
        size != kV1Header + std::uint64_t{h.records} * kV1Record)
        return false;
    std::vector<std::uint8_t> records(std::size_t{h.records} * kV1Record);
    JET_TRY(journal.read(kV1Header, records.data(), records.size()));
    std::uint64_t previous = 0;
    for (std::uint32_t i = 0; i < h.records; ++i) {
        const std::uint8_t* record = records.data() + std::size_t{i} * kV1Record;
        std::uint32_t page = u32(record);
        // Strictly rising page numbers rule out duplicates. The test starts at the second record
        // because page 0 is a valid first one and `previous` begins at 0.
        if (page >= h.pagesBefore || (i > 0 && page <= previous) ||
            u32(record + 4 + kPageSize) != v1RecordCrc(h.nonce, record))
            return false;
        previous = page;
    }
    JET_TRY(database.checkWritingIsSafe());
    for (std::uint32_t i = 0; i < h.records; ++i) {
        const std::uint8_t* record = records.data() + std::size_t{i} * kV1Record;
        JET_TRY(database.write(std::uint64_t{u32(record)} * kPageSize, record + 4, kPageSize));
    }
    JET_TRY(database.truncate(std::uint64_t{h.pagesBefore} * kPageSize));
    // The restored pages must be on disk before the caller deletes the journal, which until then
    // is the only copy of the old images.
    JET_TRY(database.sync());
    return true;
}

// ---- version 2 ---------------------------------------------------------------------------------

std::uint32_t recordCrc(std::uint32_t nonce, const std::uint8_t* record, std::size_t length) {
    // `length` is that of the whole record; its last four bytes hold the CRC and are left out of
    // the sum.
    std::uint8_t nonceBytes[4];
    putU32(nonceBytes, nonce);
    return crc32(record, length - 4, crc32(nonceBytes, 4));
}

int sectorCount(std::uint8_t mask) {
    int n = 0;
    // Each round clears the lowest set bit: 1010 becomes 1000, then 0, which gives 2.
    for (; mask; mask &= static_cast<std::uint8_t>(mask - 1))
        ++n;
    return n;
}

// One record of the journal, pointing into the bytes read.
struct Record {
    std::uint32_t page = 0;
    bool existed = false;
    std::uint8_t oldSectors = 0; // bit s: the old image of sector s is kept
    // One CRC for each of the kSectors sectors, changed or not, four bytes apiece.
    const std::uint8_t* newCrcs = nullptr;
    const std::uint8_t* old = nullptr; // the kept sectors, one after the other
    // Meaningful only when bit s is set. With oldSectors 1010 and s = 3, one lower bit is set, so
    // the image is the second one kept.
    const std::uint8_t* oldSector(std::size_t s) const {
        std::size_t before = 0;
        for (std::size_t k = 0; k < s; ++k)
            before += (oldSectors >> k) & 1;
        return old + before * kSectorSize;
    }
};

// The entries of `list` point into `bytes`. Moving the struct keeps the buffer and the pointers
// valid; copying it or resizing `bytes` would not.
struct Records {
    std::vector<std::uint8_t> bytes;
    std::vector<Record> list;
};

// All records, or nothing when one does not check out (an incomplete journal).
Result<std::optional<Records>> readRecords(FileDevice& journal, const Header& h) {
    using Found = std::optional<Records>;
    JET_ASSIGN(std::uint64_t size, journal.size());
    // These limits hold the record count down before it is used to size the buffer.
    if (h.pagesBefore < 3 || h.pagesBefore > kMaxPages || h.pagesAfter < h.pagesBefore ||
        h.pagesAfter > kMaxPages || h.records > h.pagesAfter ||
        size < kHeaderSize + std::uint64_t{h.records} * kRecordBase)
        return Found{};
    Records found;
    // Reads no more than the records could take at their largest; bytes left after the last record
    // are ignored.
    found.bytes.resize(static_cast<std::size_t>(
        std::min<std::uint64_t>(size - kHeaderSize, std::uint64_t{h.records} * kFullRecordSize)));
    JET_TRY(journal.read(kHeaderSize, found.bytes.data(), found.bytes.size()));
    found.list.reserve(h.records);
    std::size_t at = 0;
    std::uint64_t previous = 0;
    for (std::uint32_t i = 0; i < h.records; ++i) {
        if (found.bytes.size() - at < kRecordBase)
            return Found{};
        const std::uint8_t* record = found.bytes.data() + at;
        Record r;
        r.page = u32(record);
        r.existed = record[4] == 1;
        r.oldSectors = record[5];
        std::size_t length = kRecordBase + sectorCount(r.oldSectors) * kSectorSize;
        // The length test comes first because the CRC is read from the end of the record. A page
        // exists beforehand exactly when its number is below pagesBefore, and an appended page can
        // have no old sectors.
        if (found.bytes.size() - at < length || record[4] > 1 || record[6] != 0 || record[7] != 0 ||
            (!r.existed && r.oldSectors != 0) || r.page >= h.pagesAfter ||
            (i > 0 && r.page <= previous) || r.existed != (r.page < h.pagesBefore) ||
            u32(record + length - 4) != recordCrc(h.nonce, record, length))
            return Found{};
        r.newCrcs = record + 8;
        r.old = record + 8 + 4 * kSectors;
        found.list.push_back(r);
        previous = r.page;
        at += length;
    }
    return Found{std::move(found)};
}

// Names at most eight pages: ten pages give the first eight and "and 2 more".
std::string pageList(const std::vector<std::uint32_t>& pages) {
    std::string text;
    for (std::size_t i = 0; i < pages.size() && i < 8; ++i)
        text += (i ? ", " : "") + std::to_string(pages[i]);
    if (pages.size() > 8)
        text += " and " + std::to_string(pages.size() - 8) + " more";
    return text;
}

// `what` must end in its verb, as in "its size was" or "pages 7, 9 were", since " changed by"
// follows. isRefusedJournal recognises the result by the words "the journal kept (", so the two
// texts must change together.
Status refused(FileDevice& database, const std::string& what) {
    return Status::conflict(
        database.name() + ": a write of Tavorin was interrupted, and since then " + what +
        " changed by a program that does not know its journal (or restored from a backup); "
        "undoing the interrupted write now would destroy that change, so the file was left as it "
        "is and the journal kept (" +
        journalPath(database.name()) +
        "). Check the file with 'tavorin-db check', restore it from a backup if needed, then "
        "delete the journal");
}

} // namespace

// Bit s is set when sector s differs, so a difference in the second sector alone gives 2. The mask
// has room for eight sectors.
std::uint8_t changedSectors(const PageData& before, const PageData& after) {
    std::uint8_t mask = 0;
    for (std::size_t s = 0; s < kSectors; ++s)
        if (std::memcmp(before.data() + s * kSectorSize, after.data() + s * kSectorSize,
                        kSectorSize) != 0)
            mask = static_cast<std::uint8_t>(mask | (1u << s));
    return mask;
}

bool isRefusedJournal(const Status& status) {
    return status.kind() == Status::Kind::Conflict &&
           status.message().find("the journal kept (") != std::string::npos;
}

// A missing journal and one whose header does not check out give the same default state. The
// records are not examined, so an active state does not mean that they are complete.
Result<State> state(FileDevice& database) {
    auto opened = database.openJournal(JournalOpen::Existing);
    if (!opened) {
        if (opened.status().kind() == Status::Kind::NotFound)
            return State{};
        return opened.status();
    }
    JET_ASSIGN(std::optional<Header> header, readHeader(**opened));
    if (!header)
        return State{};
    return State{header->active, header->commit};
}

// `writes` must be in strictly rising page order, with `before` set exactly for pages below
// pagesBefore; otherwise readRecords would take the journal for an incomplete one and nothing
// would be undone. The returned device is the one to pass to markDone.
Result<std::unique_ptr<FileDevice>> write(FileDevice& database, std::uint32_t pagesBefore,
                                          std::uint32_t pagesAfter,
                                          const std::vector<PageWrite>& writes,
                                          std::uint64_t commit) {
    JET_ASSIGN(auto journal, database.openJournal(JournalOpen::ForWriting));
    Header h;
    h.pagesBefore = pagesBefore;
    h.pagesAfter = pagesAfter;
    h.records = static_cast<std::uint32_t>(writes.size());
    h.nonce = makeNonce();
    h.commit = commit;
    // One buffer, one write: header and records reach the disk together at the sync.
    std::vector<std::uint8_t> bytes(kHeaderSize);
    bytes.reserve(kHeaderSize + writes.size() * kFullRecordSize);
    encodeHeader(bytes.data(), kMagicActive, h);
    for (const PageWrite& w : writes) {
        std::uint8_t mask = w.before ? changedSectors(*w.before, *w.after) : 0;
        std::size_t at = bytes.size();
        std::size_t length = kRecordBase + sectorCount(mask) * kSectorSize;
        // The new bytes are zero, which the reader demands of bytes 6 and 7. The resize may move
        // the buffer, so the record pointer is taken afterwards.
        bytes.resize(at + length);
        std::uint8_t* record = bytes.data() + at;
        putU32(record, w.page);
        record[4] = w.before ? 1 : 0;
        record[5] = mask;
        // Unchanged sectors get a CRC too: no old image is kept for them, and recovery has nothing
        // else to check them against.
        for (std::size_t s = 0; s < kSectors; ++s)
            putU32(record + 8 + 4 * s, crc32(w.after->data() + s * kSectorSize, kSectorSize));
        std::uint8_t* old = record + 8 + 4 * kSectors;
        for (std::size_t s = 0; s < kSectors; ++s) {
            if ((mask >> s) & 1) {
                std::memcpy(old, w.before->data() + s * kSectorSize, kSectorSize);
                old += kSectorSize;
            }
        }
        putU32(record + length - 4, recordCrc(h.nonce, record, length));
    }
    JET_TRY(journal->write(0, bytes.data(), bytes.size()));
    // Without this sync a power cut could leave database pages half overwritten and their old
    // sectors not yet on disk.
    JET_TRY(journal->sync());
    return journal;
}

// Replaces just the header, with page counts, record count and nonce at zero. There is no sync
// here: if the mark is lost, the journal is still active, and recoverLocked marks it again when it
// finds the committed content in place.
Status markDone(FileDevice& journal, std::uint64_t commit) {
    Header h;
    h.commit = commit;
    std::uint8_t head[kHeaderSize];
    encodeHeader(head, kMagicDone, h);
    return journal.write(0, head, kHeaderSize);
}

Result<Recovery> recoverLocked(FileDevice& database) {
    auto opened = database.openJournal(JournalOpen::Existing);
    if (!opened) {
        if (opened.status().kind() == Status::Kind::NotFound)
            return Recovery{};
        return opened.status();
    }
    JET_ASSIGN(std::optional<Header> header, readHeader(**opened));
    if (!header)
        return Recovery{};
    if (!header->active)
        return Recovery{false, header->commit};
    // Asked only for an active journal, so a read-only database with a finished journal or none
    // gets its answer above.
    if (!database.writable())
        return Status::io(database.name() + ": the file is open for reading only and cannot be "
                                            "repaired");

    if (header->version == 1) {
        JET_ASSIGN(bool rolledBack, rollBackV1(database, **opened, *header));
        opened->reset(); // Windows keeps the name of an open file
        JET_TRY(database.removeJournal());
        return Recovery{rolledBack, 0};
    }

    JET_ASSIGN(auto records, readRecords(**opened, *header));
    // Called only once the database needs no more writes, since the done mark gives up the chance
    // to undo. The commit number is carried over into the new header.
    auto finish = [&](bool changed) -> Result<Recovery> {
        JET_ASSIGN(auto journal, database.openJournal(JournalOpen::ForWriting));
        JET_TRY(markDone(*journal, header->commit));
        return Recovery{changed, header->commit};
    };
    if (!records)
        return finish(false); // the commit never reached the database

    JET_ASSIGN(std::uint64_t size, database.size());
    // The interrupted write can only have grown the file from pagesBefore towards pagesAfter. With
    // 10 and 12 pages, any size from 10 to 12 pages passes, even one ending inside a page.
    if (size < std::uint64_t{header->pagesBefore} * kPageSize ||
        size > std::uint64_t{header->pagesAfter} * kPageSize)
        return refused(database, "its size was");

    // Sector by sector: old image, intended content, or (for an appended page) not yet there.
    bool allNew = size == std::uint64_t{header->pagesAfter} * kPageSize;
    std::vector<std::uint32_t> foreign;
    PageData current;
    for (const Record& r : records->list) {
        std::uint64_t at = std::uint64_t{r.page} * kPageSize;
        std::uint64_t present = size > at ? std::min<std::uint64_t>(size - at, kPageSize) : 0;
        // The buffer is reused for each page; zeros stand in for what lies past the end of the
        // file, so a missing appended sector counts as not yet written.
        current.fill(0);
        if (present > 0)
            JET_TRY(database.read(at, current.data(), static_cast<std::size_t>(present)));
        bool pageForeign = false;
        for (std::size_t s = 0; s < kSectors; ++s) {
            const std::uint8_t* sector = current.data() + s * kSectorSize;
            // Without this, the zero filling could pass for a new sector whose intended content is
            // all zeros.
            bool there = present >= (s + 1) * kSectorSize;
            bool isNew = there && crc32(sector, kSectorSize) == u32(r.newCrcs + 4 * s);
            // A sector the commit did not change is old and new at once.
            bool isOld = r.existed && ((r.oldSectors >> s) & 1
                                           ? std::memcmp(sector, r.oldSector(s), kSectorSize) == 0
                                           : isNew);
            bool notYet = !r.existed && std::all_of(sector, sector + kSectorSize,
                                                    [](std::uint8_t b) { return b == 0; });
            // One sector that is not new is enough to send the whole change back; old and new
            // pages are never left mixed.
            allNew = allNew && isNew;
            if (!isNew && !isOld && !notYet)
                pageForeign = true;
        }
        if (pageForeign)
            foreign.push_back(r.page);
    }
    // Judged after all pages have been read and before any write, so a refusal leaves the database
    // as it was found and names each page concerned.
    if (!foreign.empty())
        return refused(database, std::string(foreign.size() == 1 ? "page " : "pages ") +
                                     pageList(foreign) + (foreign.size() == 1 ? " was" : " were"));
    if (allNew)
        return finish(true);

    JET_TRY(database.checkWritingIsSafe());
    // An undo that is itself interrupted can be repeated: the journal stays active until finish,
    // and sectors already restored count as old next time.
    for (const Record& r : records->list) {
        for (std::size_t s = 0; s < kSectors; ++s) {
            if ((r.oldSectors >> s) & 1)
                JET_TRY(database.write(std::uint64_t{r.page} * kPageSize + s * kSectorSize,
                                       r.oldSector(s), kSectorSize));
        }
    }
    JET_TRY(database.truncate(std::uint64_t{header->pagesBefore} * kPageSize));
    // The old sectors and the shortened file must be on disk before the journal is marked done.
    JET_TRY(database.sync());
    return finish(true);
}

} // namespace jet::journal
