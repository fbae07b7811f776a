#include "db/jet/journal.h"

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

constexpr std::uint8_t kMagic[8] = {'T', 'a', 'v', 'J', 'r', 'n', 'l', '\n'};
// A Jet 4 file stays below 2 GiB (where the lock byte lies), so no journal speaks of more pages.
constexpr std::uint32_t kMaxPages = static_cast<std::uint32_t>(kLockOffset / kPageSize);

constexpr std::array<std::uint32_t, 256> makeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr auto kCrcTable = makeCrcTable();

// CRC-32 (as in zip); `crc` continues an earlier run.
std::uint32_t crc32(const std::uint8_t* data, std::size_t length, std::uint32_t crc = 0) {
    crc = ~crc;
    for (std::size_t i = 0; i < length; ++i)
        crc = kCrcTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::uint32_t recordCrc(std::uint32_t nonce, const std::uint8_t* record) {
    std::uint8_t nonceBytes[4];
    putU32(nonceBytes, nonce);
    return crc32(record, 4 + kPageSize, crc32(nonceBytes, 4));
}

std::uint32_t makeNonce() {
    static std::atomic<std::uint32_t> counter{0};
    auto now =
        static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    auto mixed = now ^ (now >> 32) ^ (std::uint64_t{++counter} * 0x9E3779B97F4A7C15ull);
    return static_cast<std::uint32_t>(mixed ^ (mixed >> 29));
}

struct Header {
    std::uint32_t pageCountBefore = 0;
    std::uint32_t records = 0;
    std::uint32_t nonce = 0;
};

// Reads the journal's header and checks every record. An empty optional means an incomplete or
// damaged journal; an error means the journal could not be read, and then it must be kept.
Result<std::optional<Header>> check(FileDevice& journal) {
    JET_ASSIGN(std::uint64_t size, journal.size());
    if (size < kHeaderSize)
        return std::optional<Header>{};
    std::uint8_t head[kHeaderSize];
    JET_TRY(journal.read(0, head, kHeaderSize));
    Header h;
    h.pageCountBefore = u32(head + 16);
    h.records = u32(head + 20);
    h.nonce = u32(head + 24);
    if (std::memcmp(head, kMagic, sizeof kMagic) != 0 || u32(head + 8) != kVersion ||
        u32(head + 12) != kPageSize || u32(head + 28) != crc32(head, 28) || h.pageCountBefore < 3 ||
        h.pageCountBefore > kMaxPages || h.records > h.pageCountBefore ||
        size != kHeaderSize + std::uint64_t{h.records} * kRecordSize)
        return std::optional<Header>{};

    std::vector<std::uint8_t> record(kRecordSize);
    std::uint64_t previous = 0;
    for (std::uint32_t i = 0; i < h.records; ++i) {
        JET_TRY(
            journal.read(kHeaderSize + std::uint64_t{i} * kRecordSize, record.data(), kRecordSize));
        std::uint32_t page = u32(record.data());
        if (page >= h.pageCountBefore || (i > 0 && page <= previous) ||
            u32(record.data() + 4 + kPageSize) != recordCrc(h.nonce, record.data()))
            return std::optional<Header>{};
        previous = page;
    }
    return std::optional<Header>{h};
}

} // namespace

Status write(FileDevice& database, std::uint32_t pageCountBefore,
             const std::vector<std::pair<std::uint32_t, const PageData*>>& oldImages) {
    JET_ASSIGN(auto journal, database.openJournal(JournalOpen::Create));
    std::uint8_t head[kHeaderSize] = {};
    std::memcpy(head, kMagic, sizeof kMagic);
    std::uint32_t nonce = makeNonce();
    putU32(head + 8, kVersion);
    putU32(head + 12, static_cast<std::uint32_t>(kPageSize));
    putU32(head + 16, pageCountBefore);
    putU32(head + 20, static_cast<std::uint32_t>(oldImages.size()));
    putU32(head + 24, nonce);
    putU32(head + 28, crc32(head, 28));
    JET_TRY(journal->write(0, head, kHeaderSize));

    std::vector<std::uint8_t> record(kRecordSize);
    std::uint64_t offset = kHeaderSize;
    for (const auto& [page, image] : oldImages) {
        putU32(record.data(), page);
        std::memcpy(record.data() + 4, image->data(), kPageSize);
        putU32(record.data() + 4 + kPageSize, recordCrc(nonce, record.data()));
        JET_TRY(journal->write(offset, record.data(), kRecordSize));
        offset += kRecordSize;
    }
    return journal->sync();
}

Result<bool> recoverLocked(FileDevice& database) {
    JET_ASSIGN(bool exists, database.journalExists());
    if (!exists)
        return false;
    {
        auto opened = database.openJournal(JournalOpen::Existing);
        if (!opened) {
            if (opened.status().kind() == Status::Kind::NotFound)
                return false;
            return opened.status();
        }
        FileDevice& journal = **opened;
        JET_ASSIGN(std::optional<Header> header, check(journal));
        if (header) {
            if (!database.writable())
                return Status::io(database.name() + ": the file is open for reading only and "
                                                    "cannot be repaired");
            std::vector<std::uint8_t> record(kRecordSize);
            for (std::uint32_t i = 0; i < header->records; ++i) {
                JET_TRY(journal.read(kHeaderSize + std::uint64_t{i} * kRecordSize, record.data(),
                                     kRecordSize));
                // Checked a moment ago, but the journal is a file others can reach: check again
                // rather than write a damaged image into the database.
                if (u32(record.data() + 4 + kPageSize) != recordCrc(header->nonce, record.data()))
                    return Status::corrupt(journal.name() + ": the journal changed while it was "
                                                            "being rolled back");
                JET_TRY(database.write(std::uint64_t{u32(record.data())} * kPageSize,
                                       record.data() + 4, kPageSize));
            }
            JET_TRY(database.truncate(std::uint64_t{header->pageCountBefore} * kPageSize));
            JET_TRY(database.sync());
        }
    } // the journal is closed before it is removed: Windows keeps the name of an open file
    JET_TRY(database.removeJournal());
    return true;
}

} // namespace jet::journal
