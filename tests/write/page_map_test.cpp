// The database-wide page map (page 1, row 0) is only a hint: a bit that wrongly says "free" (a bad
// sector, another writer's fault) must not cost a single row, and a valid map of another writer's
// shape (an inline map whose window starts far into the file) must check out as sound.

#include "db/jet/data_page.h"
#include "db/jet/page_allocator.h"
#include "db/jet/usage_map.h"
#include "tests/write/write_support.h"
#include "tools/tavorin-db/office_file.h"

#include <QProcess>

#include <fstream>

namespace writetest {
namespace {

using namespace jet::format;

std::vector<std::uint8_t> readFile(const std::string& path) {
    return testsupport::readAll(path);
}

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Where the bytes of the global map row lie in the file.
struct MapRowPlace {
    std::size_t offset = 0, length = 0;
};

MapRowPlace globalMapRow(const std::vector<std::uint8_t>& file) {
    PageData page{};
    std::copy_n(file.begin() + kPageSize, kPageSize, page.begin());
    auto row = pointedRow(page, 1, 0, "copy", "the global map");
    EXPECT_TRUE(row) << row.status().message();
    if (!row)
        return {};
    return {kPageSize + static_cast<std::size_t>(row->data() - page.data()), row->size()};
}

// Every page a table owns by its definition: TDEF chain, data, index and long-value pages.
std::vector<std::uint32_t> pagesOf(Database& db, const std::string& table) {
    std::vector<std::uint32_t> pages;
    auto def = db.table(table);
    EXPECT_TRUE(def) << def.status().message();
    if (!def)
        return pages;
    pages = (*def)->pageChain;
    auto add = [&](RowPointer map) {
        auto listed = readUsageMap(db.pager(), map);
        EXPECT_TRUE(listed) << listed.status().message();
        if (listed)
            pages.insert(pages.end(), listed->begin(), listed->end());
    };
    add((*def)->ownedMap);
    for (const auto& index : (*def)->realIndexes)
        add(index.usageMap);
    for (const auto& maps : (*def)->longValueMaps)
        add(maps.owned);
    return pages;
}

std::map<std::string, Model> readTables(const std::string& path,
                                        const std::vector<std::string>& tables) {
    std::map<std::string, Model> out;
    auto db = Database::open(path);
    EXPECT_TRUE(db) << db.status().message();
    if (db)
        for (const auto& t : tables)
            out[t] = readModel(**db, t);
    return out;
}

// Forty messages with memo texts long enough to need pages of their own: the writer takes new
// data, long-value and index pages.
void addMessages(const std::string& path) {
    auto db = openWritable(path);
    ASSERT_TRUE(db);
    std::mt19937 random(13);
    Status status = db->write([&](WriteContext& context) -> Status {
        JET_ASSIGN(TableDef * table, context.table(u"Nachrichten"));
        const Column* text = table->column(u"Nachricht");
        const Column* employee = table->column(u"MAID");
        if (!text || !employee)
            return Status::notFound("Nachrichten lacks its columns");
        TableWriter writer(context.transaction(), *table);
        for (int i = 0; i < 40; ++i) {
            ColumnValues row;
            row[text->number] = randomText(random, 3000 + 50 * static_cast<std::size_t>(i), false);
            row[employee->number] = std::int64_t{1 + i % 3};
            JET_TRY(writer.insert(row).status());
        }
        return Status::ok();
    });
    ASSERT_TRUE(status) << status.message();
}

struct FlipCase {
    const char* name;
    bool fixture; // the reference file, else a demo office made by our own create
};

class WrongFreeBits : public ::testing::TestWithParam<FlipCase> {};

TEST_P(WrongFreeBits, LivePagesMarkedFreeAreNeverReused) {
    TempFolder folder;
    std::string path;
    if (GetParam().fixture) {
        REQUIRE_FIXTURE(source, "tavdata-reference/Tavdata.mdb");
        path = copyFile(source, folder, "flipped.mdb");
    } else {
        path = folder.file("flipped.mdb");
        auto made = tool::createDemoOffice(path, tool::localNow());
        ASSERT_TRUE(made) << made.status().message();
    }
    // Every table, Nachrichten among them: it is the one written to, and its own data, index and
    // long-value pages are as much at risk as those of the others.
    std::vector<std::string> kept;
    std::vector<std::uint32_t> live;
    {
        auto db = Database::open(path);
        ASSERT_TRUE(db) << db.status().message();
        auto catalog = (*db)->catalog();
        ASSERT_TRUE(catalog) << catalog.status().message();
        for (const auto& entry : *catalog)
            if (entry.isUserTable())
                kept.push_back(toUtf8(entry.name));
        ASSERT_NE(std::find(kept.begin(), kept.end(), "Nachrichten"), kept.end());
        for (const auto& t : kept) {
            auto pages = pagesOf(**db, t);
            live.insert(live.end(), pages.begin(), pages.end());
        }
    }
    ASSERT_FALSE(live.empty());
    const auto before = readTables(path, kept);

    // Every page of every table is marked free: one flipped bit each.
    auto bytes = readFile(path);
    const MapRowPlace map = globalMapRow(bytes);
    ASSERT_GE(map.length, 5u);
    ASSERT_EQ(bytes[map.offset], kUsageMapInline) << "the map of this file is not inline";
    const std::uint32_t start = u32(bytes.data() + map.offset + 1);
    for (std::uint32_t p : live) {
        ASSERT_GE(p, start);
        const std::uint32_t bit = p - start;
        ASSERT_LT(5 + bit / 8, map.length);
        bytes[map.offset + 5 + bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
    }
    writeFile(path, bytes);
    {
        // The check names the disagreement, page by page.
        auto db = Database::open(path);
        ASSERT_TRUE(db) << db.status().message();
        auto report = checkDatabase(**db);
        ASSERT_TRUE(report) << report.status().message();
        std::size_t named = 0;
        for (const auto& p : report->problems)
            named += p.find("the database-wide map marks it free") != std::string::npos;
        EXPECT_EQ(named, std::set<std::uint32_t>(live.begin(), live.end()).size());

        // So does the tool, and it fails.
        QProcess check;
        check.start(QStringLiteral(TAVORIN_DB_PATH), {"check", QString::fromStdString(path)});
        ASSERT_TRUE(check.waitForFinished(60000));
        EXPECT_EQ(check.exitCode(), 1);
        EXPECT_TRUE(check.readAllStandardOutput().contains("the database-wide map marks it free"));
    }

    addMessages(path);

    // The other tables are as they were; Nachrichten holds its old rows, unchanged, and the new.
    const auto after = readTables(path, kept);
    for (const auto& t : kept) {
        const Model& was = before.at(t);
        const Model& is = after.at(t);
        EXPECT_EQ(is.size(), was.size() + (t == "Nachrichten" ? 40 : 0)) << t;
        for (const auto& [place, row] : was) {
            auto found = is.find(place);
            EXPECT_TRUE(found != is.end() && found->second == row)
                << t << ": the row at page " << place.page << ", row " << int(place.row)
                << " is lost or changed";
        }
    }
    // The writer set the wrong bits right on its way, so the file checks out again.
    expectSoundFile(path);
}

INSTANTIATE_TEST_SUITE_P(Files, WrongFreeBits,
                         ::testing::Values(FlipCase{"ReferenceFile", true},
                                           FlipCase{"EngineMade", false}),
                         [](const auto& param) { return std::string(param.param.name); });

// A free-space map that lists a page its owned map does not (another writer's fault): a data row
// put there would be found by no scan, a long value there would sit outside its column's map.
// The writer leaves such a page alone and takes one of its own maps or a new one.
struct StrayCase {
    const char* name;
    bool longValues; // the memo column's maps, else the table's
};

class StrayFreeSpaceEntry : public ::testing::TestWithParam<StrayCase> {};

TEST_P(StrayFreeSpaceEntry, IsNeverWrittenInto) {
    TempFolder folder;
    const std::string path = folder.file("stray.mdb");
    auto made = tool::createDemoOffice(path, tool::localNow());
    ASSERT_TRUE(made) << made.status().message();
    std::uint32_t stray = 0;
    {
        auto db = openWritable(path);
        ASSERT_TRUE(db);
        Status status = db->write([&](WriteContext& context) -> Status {
            JET_ASSIGN(TableDef * table, context.table(u"Nachrichten"));
            Transaction& txn = context.transaction();
            RowPointer freeMap = table->freeMap;
            std::uint32_t owner = table->page;
            if (GetParam().longValues) {
                const LongValueMaps* maps =
                    table->longValueMapsFor(table->column(u"Nachricht")->number);
                if (!maps)
                    return Status::notFound("Nachricht has no long-value maps");
                freeMap = maps->free;
                owner = kLvalSignature;
            }
            JET_ASSIGN(stray, allocatePage(txn, {}));
            JET_ASSIGN(PageData * page, txn.modify(stray));
            initDataPage(*page, owner);
            return addToUsageMap(txn, freeMap, stray);
        });
        ASSERT_TRUE(status) << status.message();
    }
    const std::size_t before = readTables(path, {"Nachrichten"}).at("Nachrichten").size();

    addMessages(path);

    const auto bytes = readFile(path);
    EXPECT_EQ(u16(bytes.data() + stray * kPageSize + kDataRowCount), 0u)
        << "a row went onto the page";
    EXPECT_EQ(readTables(path, {"Nachrichten"}).at("Nachrichten").size(), before + 40);
    // The writer dropped the wrong entry; the check finds nothing but the stray page itself,
    // which nothing uses.
    auto db = Database::open(path);
    ASSERT_TRUE(db) << db.status().message();
    auto report = checkDatabase(**db);
    ASSERT_TRUE(report) << report.status().message();
    const std::string name = "page " + std::to_string(stray) + " ";
    EXPECT_FALSE(report->problems.empty());
    for (const auto& p : report->problems)
        EXPECT_NE(p.find(name), std::string::npos) << p;
    db->reset();

    // Once the stray page is given back, the file is sound and every reader agrees.
    {
        auto writable = openWritable(path);
        ASSERT_TRUE(writable);
        Status status = writable->write([&](WriteContext& context) -> Status {
            return freePage(context.transaction(), stray, {});
        });
        ASSERT_TRUE(status) << status.message();
    }
    expectSoundFile(path);
}

INSTANTIATE_TEST_SUITE_P(Maps, StrayFreeSpaceEntry,
                         ::testing::Values(StrayCase{"TableRows", false},
                                           StrayCase{"LongValues", true}),
                         [](const auto& param) { return std::string(param.param.name); });

// Another writer keeps the global map inline and moves its window forward as the file grows:
// pages before the start page are simply not free.
struct WindowCase {
    bool fixture; // a copy of the reference file, else a demo office made by our own create
    std::uint32_t start;
};

class InlineMapWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(InlineMapWindow, ChecksOutAndTakesWrites) {
    TempFolder folder;
    std::string path;
    if (GetParam().fixture) {
        REQUIRE_FIXTURE(source, "tavdata-reference/Tavdata.mdb");
        path = copyFile(source, folder, "window.mdb");
    } else {
        path = folder.file("window.mdb");
        auto made = tool::createDemoOffice(path, tool::localNow());
        ASSERT_TRUE(made) << made.status().message();
    }
    std::set<std::uint32_t> free;
    {
        auto db = Database::open(path);
        ASSERT_TRUE(db) << db.status().message();
        auto listed = readUsageMap((*db)->pager(), {1, 0}, true);
        ASSERT_TRUE(listed) << listed.status().message();
        free.insert(listed->begin(), listed->end());
    }

    auto bytes = readFile(path);
    const std::uint32_t pages = static_cast<std::uint32_t>(bytes.size() / kPageSize);
    const MapRowPlace map = globalMapRow(bytes);
    ASSERT_GE(map.length, 5u);
    const std::uint32_t start = GetParam().start;
    ASSERT_TRUE(free.empty() || *free.begin() >= start) << "a free page would be lost";
    std::uint8_t* row = bytes.data() + map.offset;
    std::fill(row, row + map.length, 0);
    row[0] = kUsageMapInline;
    putU32(row + 1, start);
    for (std::size_t bit = 0; bit < (map.length - 5) * 8; ++bit)
        if (start + bit >= pages || free.count(static_cast<std::uint32_t>(start + bit)))
            row[5 + bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
    writeFile(path, bytes);

    {
        auto db = Database::open(path);
        ASSERT_TRUE(db) << db.status().message();
        auto report = checkDatabase(**db);
        ASSERT_TRUE(report) << report.status().message();
        std::string problems;
        for (const auto& p : report->problems)
            problems += "\n  " + p;
        EXPECT_TRUE(report->ok()) << "check found:" << problems;
    }
    addMessages(path);
    expectSoundFile(path);
}

INSTANTIATE_TEST_SUITE_P(StartPages, InlineMapWindow,
                         ::testing::Values(WindowCase{false, 8}, WindowCase{false, 11264},
                                           WindowCase{true, 8}, WindowCase{true, 11264}),
                         [](const auto& param) {
                             return std::string(param.param.fixture ? "ReferenceFile"
                                                                    : "EngineMade") +
                                    std::to_string(param.param.start);
                         });

} // namespace
} // namespace writetest
