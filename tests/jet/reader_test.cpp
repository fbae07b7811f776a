/*
 * Checks the reading side of the Jet library against fixture databases and an image built in
 * memory: refused files, decoded values, usage maps, indexes and the pager's read-ahead. The value
 * tests open a database, take a table definition from it and run a TableReader through start, next
 * and values, mostly by way of readTable; columnIndex then turns a column name into a position in
 * those rows. The map and index tests compare two independent ways of reaching the same data.
 * Tests that loop over fixtures also count what they checked, so that an empty loop cannot pass.
 */
#include "db/jet/create.h"
#include "db/jet/database.h"
#include "db/jet/index_reader.h"
#include "db/jet/usage_map.h"
#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

using namespace jet;

// Opens a database held in memory. A failure is not reported to the test framework, since some
// callers expect one: the result is null and the reason goes to `status` if given. The name
// "test.mdb" matters, because the refusal test looks for it in the messages.
std::unique_ptr<Database> openBytes(std::vector<std::uint8_t> bytes, Status* status = nullptr) {
    auto db = Database::open(std::make_unique<MemoryFile>(std::move(bytes), "test.mdb", false));
    if (status)
        *status = db.status();
    return db ? std::move(db).value() : nullptr;
}

// Unlike openBytes, a failure here counts as a test failure. ADD_FAILURE does not end the test, so
// the caller still gets control back, with a null pointer.
std::unique_ptr<Database> openFile(const std::string& path) {
    auto db = Database::open(path);
    if (!db) {
        ADD_FAILURE() << db.status().message();
        return nullptr;
    }
    return std::move(db).value();
}

// Returns the rows in the order the reader yields them, with values placed by position in
// `def.columns`. Errors are recorded without ending the test: a failed step ends the loop with the
// rows gathered so far, and a row whose values cannot be decoded is left out, so a later row count
// shows it as well.
std::vector<std::vector<Value>> readTable(Database& db, const std::string& name) {
    auto def = db.table(name);
    EXPECT_TRUE(def) << def.status().message();
    std::vector<std::vector<Value>> rows;
    if (!def)
        return rows;
    TableReader reader(db.pager(), **def);
    EXPECT_TRUE(reader.start());
    while (true) {
        auto more = reader.next();
        EXPECT_TRUE(more) << more.status().message();
        // Two different ends: an empty result is a read error, already recorded above, while a
        // result holding false is the normal end of the table.
        if (!more || !*more)
            break;
        auto values = reader.values();
        EXPECT_TRUE(values) << values.status().message();
        if (values)
            rows.push_back(*values);
    }
    return rows;
}

// Gives the position in `columns`, which is also the position in a row from readTable. It is not
// the column's number, which can differ once a column has been deleted. The comparison is exact in
// letter case. A missing name records a failure and yields 0, which is itself a valid position, so
// the checks after it may report odd values.
std::size_t columnIndex(const TableDef& def, std::u16string_view name) {
    for (std::size_t i = 0; i < def.columns.size(); ++i)
        if (def.columns[i].name == name)
            return i;
    ADD_FAILURE() << "no column " << toUtf8(std::u16string(name));
    return 0;
}

// Every way a file can fail to be a readable Jet 4 database has its own message.
TEST(JetHeader, RefusesFilesItCannotRead) {
    REQUIRE_FIXTURE(path, "tavdata-reference/Tavdata.mdb");
    const auto good = testsupport::readAll(path);
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        Status::Kind kind;
        const char* message;
    };
    // `message` needs to be just a part of the real message. The cuts differ in where they fall:
    // 8192 bytes are two whole pages, taking 100 bytes off leaves a partial last page, and the
    // last case rounds half the file down to a page boundary, so 100000 bytes would become 50000 /
    // 4096 = 12 pages, or 49152 bytes.
    const Case cases[] = {
        {"empty", [](auto& b) { b.clear(); }, Status::Kind::Corrupt, "empty"},
        {"text file", [](auto& b) { b.assign(5000, 'x'); }, Status::Kind::Corrupt,
         "not an Access database"},
        {"Jet 3", [](auto& b) { b[0x14] = 0x00; }, Status::Kind::Unsupported, "Access 97"},
        {"ACE version", [](auto& b) { b[0x14] = 0x02; }, Status::Kind::Unsupported, "accdb"},
        {"ACE name", [](auto& b) { std::memcpy(b.data() + 4, "Standard ACE DB", 15); },
         Status::Kind::Unsupported, "accdb"},
        {"encrypted", [](auto& b) { b[0x3E] ^= 0x5A; }, Status::Kind::Unsupported, "encrypted"},
        {"password", [](auto& b) { b[0x42] ^= 'p'; }, Status::Kind::Unsupported, "password"},
        {"two pages", [](auto& b) { b.resize(8192); }, Status::Kind::Corrupt, "truncated"},
        {"cut inside a page", [](auto& b) { b.resize(b.size() - 100); }, Status::Kind::Corrupt,
         "truncated"},
        {"cut at a page", [](auto& b) { b.resize(b.size() / 2 / 4096 * 4096); },
         Status::Kind::Corrupt, "beyond the end"},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, so that one damage does not carry over into the next.
        auto bytes = good;
        c.damage(bytes);
        Status status;
        auto db = openBytes(bytes, &status);
        // An opened file is not yet a failed case: cuts on a page boundary may go unnoticed until
        // a reader follows a pointer to a lost page. The loops below read all user tables until
        // something fails and leave that failure in `status`.
        if (db) {
            // Damage further into the file shows when the tables are read.
            auto names = db->userTables();
            // If the table list itself cannot be read, the loop has nothing to run over and
            // `status` stays as opening left it, so the expectation below fails.
            for (const auto& name : names ? *names : std::vector<std::u16string>{}) {
                auto def = db->table(name);
                if (!def) {
                    status = def.status();
                    break;
                }
                TableReader reader(db->pager(), **def);
                status = reader.start();
                while (status) {
                    auto more = reader.next();
                    if (!more) {
                        status = more.status();
                        break;
                    }
                    if (!*more)
                        break;
                }
                // Stops at the first failing table; otherwise the next table's start() would
                // overwrite the failure with its own result.
                if (!status)
                    break;
            }
        }
        EXPECT_FALSE(status) << c.what;
        EXPECT_EQ(status.kind(), c.kind) << c.what << ": " << status.message();
        EXPECT_NE(status.message().find(c.message), std::string::npos)
            << c.what << ": " << status.message();
        EXPECT_NE(status.message().find("test.mdb"), std::string::npos) << status.message();
    }
}

TEST(JetReader, MissingFileIsNotFound) {
    auto db = Database::open("/nonexistent/folder/Tavdata.mdb");
    ASSERT_FALSE(db);
    EXPECT_EQ(db.status().kind(), Status::Kind::NotFound);
}

TEST(JetReader, ReferenceDatabaseValues) {
    REQUIRE_FIXTURE(path, "tavdata-reference/Tavdata.mdb");
    auto opened = Database::open(path);
    ASSERT_TRUE(opened) << opened.status().message();
    Database& db = **opened;
    auto tables = db.userTables();
    ASSERT_TRUE(tables);
    // Compares the order too, so this also fixes the sequence in which userTables lists them.
    EXPECT_EQ(*tables, (std::vector<std::u16string>{u"Mitarbeiter", u"Stati", u"MAAnzeige",
                                                    u"Nachrichten"}));

    auto def = *db.table("mitarbeiter"); // names ignore letter case
    EXPECT_EQ(def->columns.size(), 28u);
    auto rows = readTable(db, "Mitarbeiter");
    ASSERT_EQ(rows.size(), 6u);
    const auto name = columnIndex(*def, u"Nachname");
    const auto first = columnIndex(*def, u"Vorname");
    const auto user = columnIndex(*def, u"USERID");
    const auto since = columnIndex(*def, u"StatusDateTime");
    const auto anrede = columnIndex(*def, u"Anrede");
    // Value is a variant, and variants of different alternatives are never equal, so this tells an
    // empty string from Null.
    EXPECT_EQ(rows[0][first], Value{std::u16string()}); // an empty string, not NULL
    EXPECT_EQ(rows[0][anrede], Value{Null{}});
    EXPECT_EQ(rows[3][first], Value{std::u16string(u"Ay\u015Fe")}); // stored as UTF-16
    EXPECT_EQ(rows[4][name], Value{std::u16string(u"O'Brien")});
    EXPECT_EQ(rows[4][user], Value{std::u16string(u"o'brien")});
    EXPECT_EQ(rows[5][name], Value{std::u16string(u"Gro\u00DFmann")});
    EXPECT_EQ(formatDateTime(std::get<DateTime>(rows[1][since])), "2026-12-29 08:05:00");
    EXPECT_EQ(rows[0][columnIndex(*def, u"ADMIN")], Value{true});
    // Integers must be compared as int64: a Value holding another integer type would not be equal,
    // even with the same number.
    EXPECT_EQ(rows[4][columnIndex(*def, u"Style")], Value{std::int64_t{7}});

    auto messages = readTable(db, "Nachrichten");
    ASSERT_EQ(messages.size(), 3u);
    auto nd = *db.table("Nachrichten");
    auto text = std::get<std::u16string>(messages[1][columnIndex(*nd, u"Nachricht")]);
    EXPECT_EQ(text.size(), 5000u); // a chain of three long-value pages
    EXPECT_EQ(text.substr(0, 35), u"Protokoll der Abteilungsbesprechung");
    EXPECT_EQ(messages[0][columnIndex(*nd, u"gelesen")], Value{Null{}});
    EXPECT_NE(std::get<std::u16string>(messages[2][columnIndex(*nd, u"Nachricht")]).find(u'\u2013'),
              std::u16string::npos); // outside Latin-1: stored as UTF-16
}

TEST(JetReader, AccessMadeFilesEdgeCases) {
    {
        REQUIRE_FIXTURE(path, "real-mdb/DateTestDatabase.mdb");
        auto db = openFile(path);
        auto rows = readTable(*db, "DateTest");
        ASSERT_EQ(rows.size(), 6u);
        // Negative day numbers before 1899-12-30 and the year 9999.
        EXPECT_EQ(formatDateTime(std::get<DateTime>(rows[1][1])), "9999-01-01 00:00:00");
        // Day 0 is 1899-12-30 and this date lies 728 days earlier, so its day number is -728.
        EXPECT_EQ(formatDateTime(std::get<DateTime>(rows[2][1])), "1898-01-01 00:00:00");
        EXPECT_EQ(formatDateTime(std::get<DateTime>(rows[3][1])), "0632-01-01 00:00:00");
        EXPECT_EQ(rows[5][4], Value{std::u16string(u"New line\r\nin field")});
    }
    {
        REQUIRE_FIXTURE(path, "real-mdb/overflowTestV2000.mdb");
        auto db = openFile(path);
        auto def = *db->table("Table1");
        EXPECT_EQ(def->columns.size(), 9u); // data2 was deleted; its number stays unused
        // Position 1 holds column number 2, so code that has a column number must look it up by
        // number and not use it as an index into `columns`.
        EXPECT_EQ(def->columns[1].number, 2u);
        EXPECT_EQ(readTable(*db, "Table1").size(), 7u); // two of them moved to other pages
    }
    {
        REQUIRE_FIXTURE(path, "real-mdb/delTestV2000.mdb");
        auto db = openFile(path);
        auto rows = readTable(*db, "Table");
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1][0], Value{std::u16string(u"v")});
    }
    {
        REQUIRE_FIXTURE(path, "real-mdb/test2V2000.mdb");
        auto db = openFile(path);
        auto def = *db->table("MSP_PROJECTS");
        EXPECT_EQ(def->pageChain.size(), 2u); // a definition over two pages
        auto rows = readTable(*db, "MSP_PROJECTS");
        ASSERT_EQ(rows.size(), 1u);
        auto ole = std::get<Bytes>(rows[0][columnIndex(*def, u"RESERVED_BINARY_DATA")]);
        EXPECT_EQ(ole.size(), 22970u);
        EXPECT_EQ(std::get<std::u16string>(rows[0][columnIndex(*def, u"PROJ_PROP_AUTHOR")]).size(),
                  348u);
    }
    {
        REQUIRE_FIXTURE(path, "real-mdb/testUnicodeCompV2003.mdb");
        auto db = openFile(path);
        auto rows = readTable(*db, "Table");
        ASSERT_EQ(rows.size(), 8u);
        // Builds 255 characters, from 1 to 0xFF, leaving out 0. The counter is a char16_t so that
        // it can reach 0x100 and end the loop; an 8-bit counter would wrap to 0 and never stop.
        std::u16string every;
        for (char16_t c = 1; c <= 0xFF; ++c)
            every.push_back(c);
        bool found = false;
        for (const auto& row : rows)
            found = found || row[1] == Value{every};
        EXPECT_TRUE(found) << "the value holding every code point 1..255";
        EXPECT_EQ(rows[0][0], Value{std::int64_t{1}});
    }
}

// The partial reads of a usage map (its highest pages, one page's bit) agree with the whole map,
// for every map of every fixture, inline and reference maps alike.
TEST(JetUsageMap, PartialReadsAgreeWithTheWholeMap) {
    std::size_t maps = 0;
    for (const auto& name : testsupport::allFixtureNames()) {
        REQUIRE_FIXTURE(path, name);
        auto db = Database::open(path);
        ASSERT_TRUE(db) << db.status().message();
        auto catalog = (*db)->catalog();
        ASSERT_TRUE(catalog);
        for (const auto& object : *catalog) {
            if (!object.isTable())
                continue;
            auto def = (*db)->table(object.name);
            ASSERT_TRUE(def) << def.status().message();
            // Collects the pointers to all maps the definition names: the table's own two, one per
            // real index, and two per entry of longValueMaps.
            std::vector<format::RowPointer> all = {(*def)->ownedMap, (*def)->freeMap};
            for (const auto& index : (*def)->realIndexes)
                all.push_back(index.usageMap);
            for (const auto& lv : (*def)->longValueMaps) {
                all.push_back(lv.owned);
                all.push_back(lv.free);
            }
            Pager& pager = (*db)->pager();
            for (const auto& map : all) {
                auto whole = readUsageMap(pager, map);
                ASSERT_TRUE(whole) << whole.status().message();
                ++maps;
                // The last count asks for one page more than the map holds, so the tail must then
                // be the whole map and not an error. For an empty map this asks for 1 and expects
                // an empty list.
                for (std::size_t count : {std::size_t{1}, std::size_t{4}, whole->size() + 1}) {
                    auto tail = readUsageMapTail(pager, map, count);
                    ASSERT_TRUE(tail) << tail.status().message();
                    // The whole map is ascending and the tail starts at the highest page, hence
                    // the reversal. For a map {3, 7, 9}, count 1 gives {9} and count 4 gives {9,
                    // 7, 3}. Without the min, resize would pad the list with page 0.
                    std::vector<std::uint32_t> expected(whole->rbegin(), whole->rend());
                    expected.resize(std::min(count, expected.size()));
                    EXPECT_EQ(*tail, expected) << name << " " << toUtf8(object.name);
                }
                const std::set<std::uint32_t> members(whole->begin(), whole->end());
                // Goes eight pages beyond the end of the file: asking about a page that does not
                // exist must give a plain answer that agrees with the whole map, not an error.
                for (std::uint32_t p = 0; p < pager.pageCount() + 8; ++p) {
                    auto listed = usageMapContains(pager, map, p);
                    ASSERT_TRUE(listed) << listed.status().message();
                    EXPECT_EQ(*listed, members.count(p) == 1) << name << " page " << p;
                }
            }
        }
    }
    EXPECT_GT(maps, 100u);
}

// Every real index of every fixture table holds each live row once (but null keys of indexes
// that ignore nulls), in ascending entry order.
TEST(JetIndex, EveryIndexCoversItsTable) {
    std::size_t indexesChecked = 0;
    for (const auto& name : testsupport::allFixtureNames()) {
        REQUIRE_FIXTURE(path, name);
        auto db = openFile(path);
        auto tables = db->userTables();
        ASSERT_TRUE(tables);
        for (const auto& table : *tables) {
            auto def = *db->table(table);
            // The row ids found by a plain table scan are the yardstick for the index scans below.
            std::set<format::RowPointer> rows;
            TableReader reader(db->pager(), *def);
            ASSERT_TRUE(reader.start());
            while (*reader.next())
                rows.insert(reader.rowId());
            for (const auto& index : def->realIndexes) {
                IndexReader indexReader(db->pager(), *def, index);
                std::set<format::RowPointer> seen;
                std::optional<IndexEntry> previous;
                auto status = indexReader.scan([&](const IndexEntry& e) {
                    EXPECT_TRUE(rows.count(e.row)) << name << " " << toUtf8(table);
                    // insert reports false for a row already present, so an index that leads to
                    // the same row twice fails here.
                    EXPECT_TRUE(seen.insert(e.row).second);
                    // Entries are ordered by key and, for equal keys, by row. The comparison is
                    // strict: two entries with the same key are fine on different rows in
                    // ascending order, but a repeated entry is not.
                    if (previous) {
                        EXPECT_TRUE(previous->key < e.key ||
                                    (previous->key == e.key && previous->row < e.row));
                    }
                    previous = e;
                    return true;
                });
                ASSERT_TRUE(status) << status.message();
                // The callback has shown that the seen rows are a subset of the table's rows
                // without repeats, so equal sizes mean equal sets. An index that ignores nulls may
                // hold fewer, so its size is not compared.
                if (!index.ignoreNulls()) {
                    EXPECT_EQ(seen.size(), rows.size()) << name << " " << toUtf8(table);
                }
                ++indexesChecked;
            }
        }
    }
    EXPECT_GE(indexesChecked, 15u);
}

TEST(JetIndex, ReferenceIndexDefinitions) {
    REQUIRE_FIXTURE(path, "tavdata-reference/Tavdata.mdb");
    auto db = openFile(path);
    // The names in each list must be in ascending byte order, because the actual names are sorted
    // before the comparison.
    std::map<std::string, std::vector<std::string>> expected = {
        {"Mitarbeiter", {"PrimaryKey", "USERID"}},
        {"Stati", {"PrimaryKey"}},
        {"MAAnzeige", {"AnzeigeMAID", "GRPID", "MAID", "OrderID", "PrimaryKey"}},
        {"Nachrichten", {"ErstellerID", "MAID", "PrimaryKey"}},
    };
    for (const auto& [table, names] : expected) {
        auto def = *db->table(table);
        std::vector<std::string> actual;
        for (const auto& logical : def->logicalIndexes) {
            actual.push_back(toUtf8(logical.name));
            // A logical index carries the name and the primary key mark; its columns and
            // uniqueness are in the real index that `realIndex` points to by position.
            const auto& real = def->realIndexes[static_cast<std::size_t>(logical.realIndex)];
            ASSERT_EQ(real.columns.size(), 1u);
            // The index refers to its column by number, so the lookup goes through columnByNumber
            // and not through a position.
            const Column* column = def->columnByNumber(real.columns[0].columnNumber);
            ASSERT_NE(column, nullptr);
            if (logical.name == u"PrimaryKey") {
                EXPECT_TRUE(logical.primaryKey());
                EXPECT_TRUE(real.unique());
                EXPECT_EQ(column->name, u"ID");
            } else {
                EXPECT_FALSE(real.unique());
                EXPECT_EQ(toUtf8(column->name), toUtf8(logical.name));
            }
        }
        std::sort(actual.begin(), actual.end());
        EXPECT_EQ(actual, names) << table;
    }
}

} // namespace

namespace {

// Counts the reads that reach the file.
class CountingFile : public jet::MemoryFile {
public:
    using MemoryFile::MemoryFile;
    // Counts calls, not pages: one read that spans several pages adds 1. The difference between
    // this count and the pager's pagesRead is what shows the read-ahead.
    jet::Status read(std::uint64_t offset, std::uint8_t* buffer, std::size_t length) override {
        ++reads;
        return MemoryFile::read(offset, buffer, length);
    }
    int reads = 0;
};

// A scan reads the pages after the one asked for in the same read; every page still comes out
// as the file holds it, to the last one, and the pages counted as read are the pages asked for.
TEST(JetPager, ReadAheadServesEveryPageAsTheFileHoldsIt) {
    auto image = jet::buildDatabaseImage(jet::DateTime{45000.0});
    ASSERT_TRUE(image) << image.status().message();
    std::vector<std::uint8_t> bytes = std::move(*image);
    // The built image ends at this page; the pages from here on are filler that the test adds.
    const std::size_t first = bytes.size() / jet::format::kPageSize;
    const std::size_t total = first + 45; // a run that does not end on a group boundary
    bytes.resize(total * jet::format::kPageSize);
    // Fills each page with one byte value, the low 8 bits of n * 7: page 40 gets 280 - 256 = 24
    // and page 41 gets 31. Since 7 is odd, values repeat only after 256 pages, so a page served in
    // place of a near neighbour is noticed.
    for (std::size_t n = first; n < total; ++n)
        std::fill_n(bytes.begin() + n * jet::format::kPageSize, jet::format::kPageSize,
                    static_cast<std::uint8_t>(n * 7));
    // `bytes` is passed without std::move because pageIs still compares against it.
    auto owned = std::make_unique<CountingFile>(bytes, "ahead.mdb", false);
    // Taken before the pager gets ownership, to keep access to the read counter; it is valid as
    // long as the pager keeps the file.
    CountingFile& file = *owned;
    auto pager = jet::Pager::open(std::move(owned));
    ASSERT_TRUE(pager) << pager.status().message();
    auto pageIs = [&](std::uint32_t n) {
        auto page = (*pager)->page(n);
        return page && std::equal((*page)->begin(), (*page)->end(),
                                  bytes.begin() + std::size_t{n} * jet::format::kPageSize);
    };

    // Opening the pager may already have read from the file, so the reads are counted from here.
    const int readsBefore = file.reads;
    for (std::uint32_t n = 0; n < total; ++n)
        EXPECT_TRUE(pageIs(n)) << "page " << n;
    EXPECT_EQ((*pager)->pagesRead(), total);
    // On average a read must bring in more than three pages: with 66 pages in all, fewer than 22
    // reads.
    EXPECT_LT(file.reads - readsBefore, static_cast<int>(total / 3));
    // Page numbers start at 0, so `total` is one past the last page, and reading ahead must not
    // make it appear to exist.
    EXPECT_FALSE((*pager)->page(static_cast<std::uint32_t>(total)));

    // Pages asked for out of order are read one by one.
    ASSERT_TRUE((*pager)->refresh());
    // The order jumps about the file. With `first` at 20 the pages are 64, 3, 40, 9 and 2, which
    // must cost five reads for five pages.
    const std::uint32_t scattered[] = {static_cast<std::uint32_t>(total - 1), 3,
                                       static_cast<std::uint32_t>(first + 20), 9, 2};
    // Both baselines are taken after refresh(), so that anything it reads itself is not counted
    // against the scattered pages.
    const std::uint64_t pagesBefore = (*pager)->pagesRead();
    const int scatteredBefore = file.reads;
    for (std::uint32_t n : scattered)
        EXPECT_TRUE(pageIs(n)) << "page " << n;
    EXPECT_EQ((*pager)->pagesRead() - pagesBefore, std::size(scattered));
    EXPECT_EQ(file.reads - scatteredBefore, static_cast<int>(std::size(scattered)));

    // A scan that goes back and forth close by (a row here, its memo on the page before) still
    // reads its pages in groups.
    ASSERT_TRUE((*pager)->refresh());
    const int closeBefore = file.reads;
    // The test compares before it decrements, so n runs from total - 1 down to `first`, both
    // included, without an unsigned comparison going wrong at 0.
    for (std::uint32_t n = static_cast<std::uint32_t>(total); n-- > first;)
        EXPECT_TRUE(pageIs(n)) << "page " << n;
    // The filler is 45 pages, so the backward walk may take at most 14 reads.
    EXPECT_LT(file.reads - closeBefore, static_cast<int>((total - first) / 3));
}

} // namespace
