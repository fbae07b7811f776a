/*
 * Tests the structure check for Jet files with sound fixtures, with copies that carry one aimed
 * damage, and with copies that have random bytes flipped. Images are read from disk once and then
 * opened from memory, so the fixtures themselves stay as they are. An aimed damage works on two
 * copies: the undamaged one is opened and asked where a table's map, row or index page lies, and
 * the bytes at that place are changed in the other. The changed copy is then opened and checked,
 * and one of its problem lines must contain the text given with the case.
 */
#include "db/jet/check.h"
#include "db/jet/data_page.h"
#include "db/jet/index_reader.h"
#include "db/jet/usage_map.h"
#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

using namespace jet;
using Image = std::vector<std::uint8_t>;

constexpr std::size_t kPage = format::kPageSize;

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines)
        out += "  " + l + "\n";
    return out;
}

// Returns null when the image cannot be opened. The random damage test counts on this and goes on
// to its next image, while the other tests assert that they got a database.
std::unique_ptr<Database> openImage(Image bytes, const std::string& name = "test.mdb") {
    auto db = Database::open(std::make_unique<MemoryFile>(std::move(bytes), name, false));
    return db ? std::move(db).value() : nullptr;
}

// ---- Locating structures in an image, through the reader, so that damage hits its target.

std::size_t slotOffset(std::uint32_t page, std::uint8_t row) {
    // A slot takes 2 bytes, low byte first, so the byte at this offset plus 1 carries the flag
    // bits. Row 3 has its slot 6 bytes into the slot table.
    return page * kPage + format::kDataSlotTable + 2u * row;
}
std::size_t rowStart(const Image& bytes, format::RowPointer where) {
    // The mask strips the flag bits from the slot, so what remains is the row's offset within its
    // page.
    return where.page * kPage + (format::u16(bytes.data() + slotOffset(where.page, where.row)) &
                                 format::kSlotOffsetMask);
}

// Sets or clears the bit of `page` in the usage map stored at `map` (inline or reference map).
void setMapBit(Image& bytes, format::RowPointer map, std::uint32_t page, bool on) {
    // An inline map holds its kind in byte 0, its first page number in bytes 1 to 4 and the bitmap
    // from byte 5. With a first page of 0, page 13 is bit 5 of the byte at row + 6. The page must
    // not lie before the first page, because the unsigned difference would wrap.
    const std::size_t row = rowStart(bytes, map);
    std::size_t byte;
    unsigned bit;
    if (bytes[row] == format::kUsageMapInline) {
        const std::uint32_t start = format::u32(bytes.data() + row + 1);
        byte = row + 5 + (page - start) / 8;
        bit = (page - start) % 8;
    } else {
        // A reference map lists bitmap pages as 4-byte numbers after the kind byte, and each
        // bitmap starts behind 4 header bytes. The chosen slot must already name a bitmap page, as
        // nothing is allocated here.
        const std::size_t slot = page / format::kUsageBitmapPageBits;
        const std::uint32_t bitmapPage = format::u32(bytes.data() + row + 1 + 4 * slot);
        const std::size_t b = page % format::kUsageBitmapPageBits;
        byte = bitmapPage * kPage + 4 + b / 8;
        bit = b % 8;
    }
    if (on)
        bytes[byte] = static_cast<std::uint8_t>(bytes[byte] | (1u << bit));
    else
        bytes[byte] = static_cast<std::uint8_t>(bytes[byte] & ~(1u << bit));
}

// A map that cannot be read gives a recorded failure and an empty list. Callers that take front()
// need a map with at least one page.
std::vector<std::uint32_t> mapPages(Database& db, format::RowPointer map) {
    auto pages = readUsageMap(db.pager(), map);
    EXPECT_TRUE(pages) << pages.status().message();
    return pages ? *pages : std::vector<std::uint32_t>{};
}

const TableDef& tableDef(Database& db, const std::string& name) {
    auto def = db.table(name);
    EXPECT_TRUE(def) << def.status().message();
    return **def;
}

// The byte offsets of the stored entries of an index page: (start, end) relative to 0x1E0.
std::vector<std::pair<std::size_t, std::size_t>> storedEntries(const Image& bytes,
                                                               std::uint32_t page) {
    // A set bit marks the offset where an entry ends, and the next entry starts there. Bits 9, 18
    // and 27 give the pairs (0, 9), (9, 18) and (18, 27). The loop includes the capacity itself,
    // since an entry may end exactly there.
    std::vector<std::pair<std::size_t, std::size_t>> out;
    std::size_t start = 0;
    for (std::size_t bit = 0; bit <= format::kIndexEntryCapacity; ++bit)
        if (bytes[page * kPage + format::kIndexBitmap + bit / 8] & (1u << (bit % 8))) {
            out.emplace_back(start, bit);
            start = bit;
        }
    return out;
}

// The first long-value chain (kind 0x00) of a memo column: the pointer to its first fragment.
format::RowPointer firstChain(Database& db, const std::string& table,
                              const std::u16string& column) {
    const TableDef& def = tableDef(db, table);
    TableReader reader(db.pager(), def);
    EXPECT_TRUE(reader.start());
    while (true) {
        auto more = reader.next();
        if (!more || !*more)
            break;
        auto fields = reader.fields();
        if (!fields)
            break;
        for (std::size_t i = 0; i < def.columns.size(); ++i) {
            const auto& f = (*fields)[i];
            // The stored field has its storage kind in byte 3 and the pointer to the first
            // fragment from byte 4. The size is tested before the kind, so a shorter field is not
            // read past its end.
            if (def.columns[i].name == column && f.present && f.data.size() >= 12 &&
                f.data[3] == format::kLongValueChain)
                return format::rowPointer(f.data.data() + 4);
        }
    }
    ADD_FAILURE() << "no long-value chain in " << table;
    return {};
}

// ---- The cases.

TEST(JetCheck, EveryFixtureIsSound) {
    for (const auto& name : testsupport::allFixtureNames()) {
        REQUIRE_FIXTURE(path, name);
        auto db = openImage(testsupport::readAll(path), name);
        ASSERT_TRUE(db) << name;
        auto report = checkDatabase(*db);
        ASSERT_TRUE(report) << report.status().message();
        EXPECT_TRUE(report->ok()) << name << " problems:\n" << joined(report->problems);
    }
}

// The allowances for Access-written files are notes, and they appear where expected.
TEST(JetCheck, AccessLeftoversAreNotes) {
    REQUIRE_FIXTURE(path, "real-mdb/DateTestDatabase.mdb");
    auto db = openImage(testsupport::readAll(path));
    ASSERT_TRUE(db);
    auto report = checkDatabase(*db);
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->ok()) << joined(report->problems);
    // Notes do not count against ok(), so a file can pass with them. Counting one kind of note
    // shows that the allowance was really used and that the pages were not just overlooked.
    std::size_t zeroPages = 0;
    for (const auto& n : report->notes)
        if (n.find("is all zeros and marked in use") != std::string::npos)
            ++zeroPages;
    EXPECT_EQ(zeroPages, 11u) << joined(report->notes); // pages 53..63

    REQUIRE_FIXTURE(unicode, "real-mdb/testUnicodeCompV2003.mdb");
    db = openImage(testsupport::readAll(unicode));
    ASSERT_TRUE(db);
    report = checkDatabase(*db);
    ASSERT_TRUE(report);
    std::size_t unverifiable = 0;
    for (const auto& n : report->notes)
        if (n.find("is not verifiable") != std::string::npos)
            ++unverifiable;
    EXPECT_EQ(unverifiable, 3u) << joined(report->notes); // Cyrillic, Greek, Japanese
}

// The damage function asks the original for locations and writes to bytes only. The original was
// opened from its own copy, so lookups still give the undamaged places after a first change.
struct DamageCase {
    const char* name;
    const char* fixture;
    std::function<void(Database& original, Image& bytes)> damage;
    const char* expected; // a part of one problem line
};

const char* kTavdata = "tavdata-reference/Tavdata.mdb";
const char* kCompIndex = "real-mdb/compIndexTestV2000.mdb";

std::uint32_t firstDataPage(Database& db, const std::string& table) {
    return mapPages(db, tableDef(db, table).ownedMap).front();
}

std::uint32_t primaryKeyRoot(Database& db, const std::string& table) {
    // The logical index knows that it is the primary key, but the root page is stored with the
    // real index it refers to by position.
    const TableDef& def = tableDef(db, table);
    for (const auto& logical : def.logicalIndexes)
        if (logical.primaryKey())
            return def.realIndexes[static_cast<std::size_t>(logical.realIndex)].rootPage;
    ADD_FAILURE() << "no primary key in " << table;
    return 0;
}

const std::vector<DamageCase>& damageCases() {
    static const std::vector<DamageCase> cases = {
        {"page in two tables' maps", kTavdata,
         [](Database& db, Image& b) {
             // Stati's own map keeps the page, so two tables now claim it. The expected text also
             // fixes the order in which the two claims are named.
             setMapBit(b, tableDef(db, "MAAnzeige").ownedMap, firstDataPage(db, "Stati"), true);
         },
         "is claimed twice: as data page of table Stati and as data page of table MAAnzeige"},
        {"used page marked free", kTavdata,
         [](Database& db, Image& b) {
             // Row 0 of page 1 holds the database-wide map. There a set bit means a free page, the
             // reverse of a table's owned map, so true marks the used definition page as free.
             setMapBit(b, {1, 0}, tableDef(db, "Stati").page, true);
         },
         "(definition of table Stati) is in use, but the database-wide map marks it free"},
        {"wrong row count", kTavdata,
         [](Database& db, Image& b) {
             format::putU32(b.data() + tableDef(db, "Stati").page * kPage + format::kTdefRowCount,
                            5);
         },
         "table Stati: the definition says 5 rows, the pages hold 4 live rows"},
        {"autonumber behind the rows", kTavdata,
         [](Database& db, Image& b) {
             // With the counter at 2, the next rows would be given the IDs 3 and 4 again, although
             // the table already holds 4.
             format::putU32(b.data() + tableDef(db, "Stati").page * kPage + format::kTdefAutoNumber,
                            2);
         },
         "table Stati: the last autonumber handed out is 2, but the table holds 4"},
        {"memo chain cut short", kTavdata,
         [](Database& db, Image& b) {
             auto first = firstChain(db, "Nachrichten", u"Nachricht");
             // The first 4 bytes of a fragment point to the next one, and 0 ends the chain. The
             // first fragment holds 4072 bytes while the field still promises 10000.
             format::putU32(b.data() + rowStart(b, first), 0);
         },
         "column Nachricht: the long-value chain ends after 4072 of 10000 bytes"},
        {"memo fragment deleted", kTavdata,
         [](Database& db, Image& b) {
             auto first = firstChain(db, "Nachrichten", u"Nachricht");
             // Sets the two top bits of the slot, so the pointer in the row now leads to a slot
             // that no longer counts as a live row.
             b[slotOffset(first.page, first.row) + 1] |= 0xC0;
         },
         "which is not a live row (slot 0xC"},
        {"long-value page left out of its map", kTavdata,
         [](Database& db, Image& b) {
             auto first = firstChain(db, "Nachrichten", u"Nachricht");
             const TableDef& def = tableDef(db, "Nachrichten");
             const auto* maps = def.longValueMapsFor(def.column(u"Nachricht")->number);
             setMapBit(b, maps->owned, first.page, false);
         },
         "on a page that is not in the column's long-value map"},
        {"data page free-space field", kTavdata,
         [](Database& db, Image& b) {
             format::putU16(b.data() + firstDataPage(db, "Stati") * kPage + format::kDataFreeSpace,
                            17);
         },
         "the free-space field says 17 bytes, the rows leave"},
        {"free-space map outside the owned map", kTavdata,
         [](Database& db, Image& b) {
             // Pages with free space must be a subset of the owned pages. Stati does not own this
             // page, so its free-space map must not list it.
             setMapBit(b, tableDef(db, "Stati").freeMap, firstDataPage(db, "MAAnzeige"), true);
         },
         "is in the free-space map but not in the owned map"},
        {"index entry with a wrong key byte", kTavdata,
         [](Database& db, Image& b) {
             // Entry 0 of the Stati primary key is the Long 1: 7F 80 00 00 01.
             b[primaryKeyRoot(db, "Stati") * kPage + format::kIndexEntries + 4] = 0x00;
         },
         "has the stored key 7F 80 00 00 00, but the row's values give 7F 80 00 00 01"},
        {"index entry missing", kTavdata,
         [](Database& db, Image& b) {
             const std::uint32_t root = primaryKeyRoot(db, "Stati");
             auto entries = storedEntries(b, root);
             const auto [start, end] = entries.back();
             // Clearing the end bit removes the last entry. For an entry at (27, 36) that is bit 4
             // of bitmap byte 4, and the 9 bytes are added to the free-space field below. Without
             // that, the page would show a second inconsistency beside the missing entry.
             b[root * kPage + format::kIndexBitmap + end / 8] &=
                 static_cast<std::uint8_t>(~(1u << (end % 8)));
             const std::size_t free = format::u16(b.data() + root * kPage + 2) + (end - start);
             format::putU16(b.data() + root * kPage + 2, static_cast<std::uint16_t>(free));
         },
         "index PrimaryKey of table Stati: no entry for row"},
        {"index entries out of order", kTavdata,
         [](Database& db, Image& b) {
             const std::uint32_t root = primaryKeyRoot(db, "Stati");
             auto entries = storedEntries(b, root);
             // The ranges are swapped byte for byte, so both entries must have the same length. A
             // failed ASSERT leaves just this lambda: the test records the failure and carries on
             // with the image as it stands.
             ASSERT_EQ(entries[0].second - entries[0].first, entries[1].second - entries[1].first);
             const std::size_t base = root * kPage + format::kIndexEntries;
             // Whole entries change places, row pointers included. Each row therefore keeps an
             // entry with its correct key, and the order alone is wrong.
             std::swap_ranges(b.begin() + static_cast<long>(base + entries[0].first),
                              b.begin() + static_cast<long>(base + entries[0].second),
                              b.begin() + static_cast<long>(base + entries[1].first));
         },
         "index PrimaryKey of table Stati: entries out of order"},
        {"unique index with a duplicate key", kTavdata,
         [](Database& db, Image& b) {
             const std::uint32_t root = primaryKeyRoot(db, "Stati");
             const std::size_t base = root * kPage + format::kIndexEntries;
             auto entries = storedEntries(b, root);
             // Entry 1 takes entry 0's key bytes and keeps its own row pointer.
             std::copy(b.begin() + static_cast<long>(base), b.begin() + static_cast<long>(base + 5),
                       b.begin() + static_cast<long>(base + entries[1].first));
         },
         "a unique index with two entries of the key 7F 80 00 00 01"},
        {"index page left out of its map", kTavdata,
         [](Database& db, Image& b) {
             const TableDef& def = tableDef(db, "Stati");
             setMapBit(b, def.realIndexes[0].usageMap, def.realIndexes[0].rootPage, false);
         },
         "is in the tree but not in the index's usage map"},
        {"index page of another table", kTavdata,
         [](Database& db, Image& b) {
             format::putU32(b.data() + primaryKeyRoot(db, "Stati") * kPage + format::kIndexOwner,
                            tableDef(db, "MAAnzeige").page);
         },
         "as its table, not"},
        {"node entry differs from its child", kCompIndex,
         [](Database& db, Image& b) {
             const std::uint32_t root = tableDef(db, "Table1").realIndexes[0].rootPage;
             ASSERT_EQ(b[root * kPage], format::kPageIndexNode);
             // The exclusive or flips one bit inside the first entry, so the byte differs from
             // before whatever it held. The entry no longer repeats the last entry of its child.
             b[root * kPage + format::kIndexEntries + 2] ^= 0x01;
         },
         "but that subtree ends with"},
        {"leaf sibling link broken", kCompIndex,
         [](Database& db, Image& b) {
             const std::uint32_t root = tableDef(db, "Table1").realIndexes[0].rootPage;
             // A node entry ends with its child's page number, 4 bytes with the high byte first.
             // The end of entry 0 minus 4 is thus where the first child is named, and that leaf
             // loses its link to the next one.
             const std::uint32_t leaf =
                 format::be32(b.data() + root * kPage + format::kIndexEntries +
                              storedEntries(b, root)[0].second - 4);
             format::putU32(b.data() + leaf * kPage + format::kIndexNextPage, 0);
         },
         "links on to page 0, expected"},
        {"tail moved into the only entry", kCompIndex,
         [](Database& db, Image& b) {
             const std::uint32_t root = tableDef(db, "Table1").realIndexes[0].rootPage;
             // The last child hangs on the root's tail pointer and not on an entry. With 0 there,
             // the page stays in the index's map but can no longer be reached from the root.
             format::putU32(b.data() + root * kPage + format::kIndexTailPage, 0);
         },
         "is in the index's usage map but not reachable from its root"},
        {"free page marked in use", kCompIndex,
         [](Database& db, Image& b) {
             // The first page the database-wide map marks free; Access left an old page there.
             auto free = readUsageMap(db.pager(), {1, 0}, true);
             ASSERT_TRUE(free && !free->empty());
             setMapBit(b, {1, 0}, free->front(), false);
         },
         "is marked in use, but nothing uses it"},
        {"slot offset inside the slot table", kTavdata,
         [](Database& db, Image& b) {
             // Writing the whole slot also clears its flags, so row 0 still looks live and just
             // its offset of 5 is wrong.
             format::putU16(b.data() + slotOffset(firstDataPage(db, "Stati"), 0), 5);
         },
         "row 0 starts at 5, outside"},
        {"free page of another type listed as a data page", kCompIndex,
         [](Database& db, Image& b) {
             auto free = readUsageMap(db.pager(), {1, 0}, true);
             ASSERT_TRUE(free && !free->empty());
             setMapBit(b, tableDef(db, "Table1").ownedMap, free->front(), true);
         },
         "not a data page of the table (type 9"},
        {"moved row target not marked", "real-mdb/overflowTestV2000.mdb",
         [](Database& db, Image& b) {
             // Looks for the first slot with 0x8000 set and 0x4000 clear, the mark of data moved
             // here from another slot. Clearing both bits keeps the offset, so the pointer still
             // finds the row but not its mark. The slot count is at offset 12 of the page.
             for (std::uint32_t page : mapPages(db, tableDef(db, "Table1").ownedMap))
                 for (std::uint8_t s = 0; s < format::u16(b.data() + page * kPage + 12); ++s)
                     if ((format::u16(b.data() + slotOffset(page, s)) & 0xC000) == 0x8000) {
                         b[slotOffset(page, s) + 1] &= 0x3F;
                         return;
                     }
             FAIL() << "no moved row";
         },
         "which is not marked as moved data"},
    };
    return cases;
}

TEST(JetCheck, DamagedCopiesGiveTheExpectedProblem) {
    for (const auto& c : damageCases()) {
        SCOPED_TRACE(c.name);
        REQUIRE_FIXTURE(path, c.fixture);
        Image bytes = testsupport::readAll(path);
        auto original = openImage(bytes);
        ASSERT_TRUE(original);
        c.damage(*original, bytes);
        auto db = openImage(std::move(bytes));
        ASSERT_TRUE(db);
        auto report = checkDatabase(*db);
        ASSERT_TRUE(report) << report.status().message();
        // One matching line is enough, because a single damage may upset several rules and give
        // further problems.
        bool found = false;
        for (const auto& p : report->problems)
            found = found || p.find(c.expected) != std::string::npos;
        EXPECT_TRUE(found) << "expected \"" << c.expected << "\" among:\n"
                           << joined(report->problems);
    }
}

// A damaged memo read as a value: the message names the file once, then the table, the row and
// the column, each part set off from the next.
TEST(JetCheck, DamagedValueMessagesKeepTheirSeparators) {
    REQUIRE_FIXTURE(path, kTavdata);
    Image bytes = testsupport::readAll(path);
    auto original = openImage(bytes, "/office/Tavdata.mdb");
    ASSERT_TRUE(original);
    const auto first = firstChain(*original, "Nachrichten", u"Nachricht");
    const std::function<void(Image&)> damages[] = {
        [&](Image& b) { b[slotOffset(first.page, first.row) + 1] |= 0xC0; }, // fragment deleted
        [&](Image& b) { b[first.page * kPage] = format::kPageIndexLeaf; },   // not a data page
        [&](Image& b) { format::putU32(b.data() + rowStart(b, first), 0); }, // chain cut short
    };
    // Each damage gets a fresh copy, so they cannot add up. The pointer in first comes from the
    // undamaged image and fits all the copies, as none of the damages moves a row.
    for (const auto& damage : damages) {
        Image copy = bytes;
        damage(copy);
        auto db = openImage(std::move(copy), "/office/Tavdata.mdb");
        ASSERT_TRUE(db);
        const TableDef& def = tableDef(*db, "Nachrichten");
        const Column* memo = def.column(u"Nachricht");
        ASSERT_NE(memo, nullptr);
        TableReader reader(db->pager(), def);
        ASSERT_TRUE(reader.start());
        Status failed = Status::ok();
        // Reads the memo row by row until one value fails. Moving to the next row must still work,
        // since the damage lies in the long value and not in the table's own rows.
        while (failed.isOk()) {
            auto more = reader.next();
            ASSERT_TRUE(more) << more.status().message();
            if (!*more)
                break;
            failed = reader.value(*memo).status();
        }
        ASSERT_FALSE(failed.isOk()) << "the damage went unnoticed";
        const std::string& message = failed.message();
        EXPECT_EQ(message.rfind("/office/Tavdata.mdb: ", 0), 0u) << message;
        // The search starts at position 1, past the prefix found above, so a second mention of the
        // file is an error.
        EXPECT_EQ(message.find("/office/Tavdata.mdb", 1), std::string::npos) << message;
        EXPECT_NE(message.find(", column Nachricht: "), std::string::npos) << message;
        EXPECT_EQ(message.find(": :"), std::string::npos) << message;
    }
}

// Flipped bytes anywhere: the check reports or passes, but always returns.
TEST(JetCheck, RandomDamageNeverCrashes) {
    // The fixed seed makes a failing run repeatable with the same standard library. Another
    // library may turn the same random numbers into other positions.
    std::mt19937 random(424242);
    std::size_t reported = 0, opened = 0;
    for (const auto& name : testsupport::allFixtureNames()) {
        REQUIRE_FIXTURE(path, name);
        const Image original = testsupport::readAll(path);
        const std::size_t pages = original.size() / kPage;
        auto pick = [&](std::size_t n) {
            return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
        };
        for (int round = 0; round < 60; ++round) {
            Image bytes = original;
            // Gives a page from 1 to pages - 1. Page 0, with the file header, is spared, and the
            // file must have at least two pages.
            const std::size_t page = 1 + pick(pages - 1);
            const std::size_t count = 1 + pick(6);
            // Half of the rounds aim at headers, slot tables and pointers near the page start.
            const std::size_t span = round % 2 == 0 ? 96 : kPage;
            // The value combined is 1 to 255 and not 0, so each step changes its byte. Two steps
            // that hit the same byte can still cancel out.
            for (std::size_t i = 0; i < count; ++i)
                bytes[page * kPage + pick(span)] ^= static_cast<std::uint8_t>(1 + pick(255));
            auto db = openImage(std::move(bytes), name);
            if (!db)
                continue;
            ++opened;
            auto report = checkDatabase(*db);
            // Giving up with an error is as acceptable as a report, provided that the error has a
            // message.
            if (!report) {
                EXPECT_FALSE(report.status().message().empty());
                continue;
            }
            if (!report->ok())
                ++reported;
        }
    }
    // The floor needs at least four fixtures, since three give at most 3 * 60 = 180 images. It
    // keeps the test from passing when hardly an image gets as far as the check.
    EXPECT_GT(opened, 200u);
    // Many flips land in row data or unused bytes, which no structure check can see.
    EXPECT_GT(reported, opened / 4);
}

} // namespace
