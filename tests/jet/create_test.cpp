/*
 * Tests how Jet files and tables are made: table definitions turned into bytes and read back, new
 * files with their system catalog, and tables added to a file that already exists. A schema says
 * what a table contains, a placement says where its maps and index roots lie, and the serializer
 * joins the two. Results are compared with what was asked for or with the reference file, then put
 * through the structure check and, where they are installed, through mdbtools and a Node reader.
 * Tests that add tables keep the writable database in a block of its own, so it is closed before
 * the file is opened again.
 */
#include "db/jet/check.h"
#include "db/jet/create.h"
#include "db/jet/database.h"
#include "db/jet/index_key.h"
#include "db/jet/index_reader.h"
#include "db/jet/table_def_writer.h"
#include "db/jet/table_writer.h"
#include "db/jet/transaction.h"
#include "tests/support/fixtures.h"
#include "tools/tavorin-db/office_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

namespace {

using namespace jet;
namespace fs = std::filesystem;

// A folder of its own for each test, removed afterwards.
class TempDir {
public:
    // The random number in the name keeps test processes that run at the same time out of each
    // other's folders.
    TempDir() {
        std::random_device rd;
        path_ = fs::temp_directory_path() / ("tavorin-create-" + std::to_string(rd()));
        fs::create_directories(path_);
    }
    ~TempDir() {
        // The overload with an error code is used because the destructor must not throw. A folder
        // that cannot be removed is left behind without failing the test. Tests declare their
        // TempDir before any database, so the database is destroyed first.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    // Just builds the path and creates nothing, so a test can also name a file that must not exist
    // yet.
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

// A function, not a global: fromCivil relies on a constant of another translation unit.
DateTime created() {
    // A fixed date makes the files repeatable. The mdb-export test expects it as "12/30/26
    // 03:37:38", so a change here has to be made there as well.
    return fromCivil({2026, 12, 30, 3, 37, 38});
}

// Tavorin's four tables as the office's file has them (tavdata-reference/README.md).
std::vector<TableSchema> tavorinSchemas() {
    // The order of the tables matters. The tests expect the catalog, and the lists mdbtools
    // prints, to name them in the order they were created.
    return tool::officeTables();
}

// A table with every creatable type, descending and multi-column keys, two long-value columns.
TableSchema everyKindSchema() {
    TableSchema t;
    t.name = u"Alles";
    // Positions in this list are used as numbers elsewhere: columns[1] is the text Kurz that the
    // refusal cases change, and the Memo at position 9 must come back as column number 9. A new
    // column belongs at the end.
    t.columns = {autoNumberColumn(u"ID"),
                 textColumn(u"Kurz", 10),
                 columnOfType(u"Ja", ColumnType::Boolean),
                 columnOfType(u"Byte", ColumnType::Byte),
                 columnOfType(u"Integer", ColumnType::Integer),
                 columnOfType(u"Währung", ColumnType::Currency),
                 columnOfType(u"Single", ColumnType::Single),
                 columnOfType(u"Double", ColumnType::Double),
                 columnOfType(u"Datum", ColumnType::DateTime),
                 columnOfType(u"Memo", ColumnType::Memo),
                 columnOfType(u"Bild", ColumnType::Ole),
                 columnOfType(u"Guid", ColumnType::Guid),
                 columnOfType(u"Zahl", ColumnType::Numeric),
                 textColumn(u"Lang", 255)};
    t.columns[6].name = u"Einfach";
    t.columns[12].precision = 12;
    t.columns[12].scale = 3;
    // Lang is stored without text compression and Kurz with it, so the read-back test sees both
    // values of the flag.
    t.columns[13].compressedText = false;
    ColumnSchema binary = columnOfType(u"Roh", ColumnType::Binary);
    binary.length = 100;
    t.columns.push_back(binary);
    t.indexes.push_back(primaryKey(u"PrimaryKey", {u"ID"}));
    // Joins a text and a descending date in one unique key. The three indexes thus differ in their
    // flags: primary key, unique, and leaving out nulls.
    IndexSchema two = plainIndex(u"KurzDatum", {u"Kurz", u"Datum"});
    two.columns[1].ascending = false;
    two.unique = true;
    t.indexes.push_back(two);
    IndexSchema sparse = plainIndex(u"Byte", {u"Byte"});
    sparse.ignoreNulls = true;
    t.indexes.push_back(sparse);
    return t;
}

// A placement with a different value in every field, so that a field written in the wrong place
// shows.
TableDefPlacement distinctPlacement(const TableSchema& schema) {
    // The pages named here lie beyond the image that readBack builds. The definition can be read
    // from it, but not rows, maps or index entries. The unique counts come out as 1, 8 and 15 for
    // three indexes, and the long-value columns get the row pairs 0 and 1, 2 and 3.
    TableDefPlacement p;
    p.ownedMap = {300, 1};
    p.freeMap = {300, 2};
    p.rowCount = 1234;
    p.lastAutoNumber = 987;
    for (std::size_t i = 0; i < schema.indexes.size(); ++i)
        p.indexes.push_back({{301, static_cast<std::uint8_t>(10 + i)},
                             static_cast<std::uint32_t>(400 + i),
                             static_cast<std::uint32_t>(7 * i + 1)});
    for (std::size_t i = 0; i < longValueColumnCount(schema); ++i)
        p.longValues.push_back(
            {{302, static_cast<std::uint8_t>(2 * i)}, {302, static_cast<std::uint8_t>(2 * i + 1)}});
    return p;
}

// Reads a serialized definition back with the engine's reader: the pages go behind an empty
// database so that the pager accepts the file.
Result<TableDef> readBack(const Bytes& logical, const std::u16string& name) {
    JET_ASSIGN(Bytes image, buildDatabaseImage(created()));
    // The image is a whole number of pages, so this is the number the first appended page will
    // have. An empty database has 16 pages, numbered 0 to 15, and the definition therefore starts
    // at page 16. The numbers given to tableDefPages must match these positions, or the links
    // between the pages would lead elsewhere.
    const auto first = static_cast<std::uint32_t>(image.size() / format::kPageSize);
    std::vector<std::uint32_t> numbers;
    for (std::size_t i = 0; i < tableDefPageCount(logical.size()); ++i)
        numbers.push_back(first + static_cast<std::uint32_t>(i));
    JET_ASSIGN(auto pages, tableDefPages(logical, numbers));
    for (const auto& page : pages)
        image.insert(image.end(), page.begin(), page.end());
    JET_ASSIGN(auto pager, Pager::open(std::make_unique<MemoryFile>(image, "readback.mdb", false)));
    return readTableDef(*pager, first, name);
}

void expectSameSchema(const TableSchema& a, const TableSchema& b) {
    EXPECT_EQ(toUtf8(a.name), toUtf8(b.name));
    EXPECT_EQ(a.jetSystemTable, b.jetSystemTable);
    // An ASSERT in this helper returns from the helper alone. It stops the loop from running past
    // the shorter list, while the calling test goes on with the failure recorded.
    ASSERT_EQ(a.columns.size(), b.columns.size());
    for (std::size_t i = 0; i < a.columns.size(); ++i) {
        const auto& x = a.columns[i];
        const auto& y = b.columns[i];
        SCOPED_TRACE(toUtf8(x.name));
        EXPECT_EQ(toUtf8(x.name), toUtf8(y.name));
        EXPECT_EQ(x.type, y.type);
        // A length is compared just for text and binary columns, where the schema chooses it. The
        // same holds further down for compression and for precision and scale, which have a
        // meaning for certain types only.
        if (x.type == ColumnType::Text || x.type == ColumnType::Binary) {
            EXPECT_EQ(x.length, y.length);
        }
        EXPECT_EQ(x.autoNumber, y.autoNumber);
        if (x.type == ColumnType::Text || x.type == ColumnType::Memo) {
            EXPECT_EQ(x.compressedText, y.compressedText);
        }
        if (x.type == ColumnType::Numeric) {
            EXPECT_EQ(x.precision, y.precision);
            EXPECT_EQ(x.scale, y.scale);
        }
        EXPECT_EQ(x.systemFlags, y.systemFlags);
    }
    ASSERT_EQ(a.indexes.size(), b.indexes.size());
    for (std::size_t i = 0; i < a.indexes.size(); ++i) {
        const auto& x = a.indexes[i];
        const auto& y = b.indexes[i];
        SCOPED_TRACE(toUtf8(x.name));
        EXPECT_EQ(toUtf8(x.name), toUtf8(y.name));
        ASSERT_EQ(x.columns.size(), y.columns.size());
        for (std::size_t k = 0; k < x.columns.size(); ++k) {
            // An index refers to its columns by name, so a different letter case still means the
            // same column.
            EXPECT_TRUE(equalsIgnoreCase(x.columns[k].column, y.columns[k].column));
            EXPECT_EQ(x.columns[k].ascending, y.columns[k].ascending);
        }
        EXPECT_EQ(x.primaryKey, y.primaryKey);
        EXPECT_EQ(x.unique, y.unique);
        EXPECT_EQ(x.ignoreNulls, y.ignoreNulls);
        EXPECT_EQ(x.required, y.required);
    }
}

// Compares two definitions field by field, leaving out what Access stores as garbage: the fixed
// offset of variable columns, the slot number of fixed columns, the sort order of columns other
// than text and memo (Access writes 1033, Jackcess 0).
void expectSameLayout(const TableDef& expected, const TableDef& actual, bool compareMaps) {
    SCOPED_TRACE(toUtf8(expected.name));
    // Row count and last autonumber are compared whatever compareMaps says, so callers set both to
    // 0 in the expected copy when the new table is empty. With compareMaps false, map pointers,
    // root pages and unique counts are left out, because they depend on where a file put its pages
    // and on the rows it holds.
    EXPECT_EQ(expected.tableType, actual.tableType);
    EXPECT_EQ(expected.maxColumns, actual.maxColumns);
    EXPECT_EQ(expected.varColumns, actual.varColumns);
    EXPECT_EQ(expected.rowCount, actual.rowCount);
    EXPECT_EQ(expected.lastAutoNumber, actual.lastAutoNumber);
    ASSERT_EQ(expected.columns.size(), actual.columns.size());
    for (std::size_t i = 0; i < expected.columns.size(); ++i) {
        const Column& x = expected.columns[i];
        const Column& y = actual.columns[i];
        SCOPED_TRACE(toUtf8(x.name));
        EXPECT_EQ(toUtf8(x.name), toUtf8(y.name));
        EXPECT_EQ(x.type, y.type);
        EXPECT_EQ(x.number, y.number);
        EXPECT_EQ(x.length, y.length);
        EXPECT_EQ(x.flags, y.flags);
        EXPECT_EQ(x.extraFlags, y.extraFlags);
        // A Yes/No column counts as fixed but takes no bytes in the fixed area, so its offset
        // carries no information to compare.
        if (x.fixed() && x.type != ColumnType::Boolean) {
            EXPECT_EQ(x.fixedOffset, y.fixedOffset);
        }
        if (!x.fixed()) {
            EXPECT_EQ(x.varIndex, y.varIndex);
        }
        if (x.type == ColumnType::Text || x.type == ColumnType::Memo) {
            EXPECT_EQ(x.sortOrder, y.sortOrder);
        }
        if (x.type == ColumnType::Numeric) {
            EXPECT_EQ(x.precision, y.precision);
            EXPECT_EQ(x.scale, y.scale);
        }
    }
    EXPECT_EQ(expected.fixedAreaSize(), actual.fixedAreaSize());
    ASSERT_EQ(expected.realIndexes.size(), actual.realIndexes.size());
    for (std::size_t i = 0; i < expected.realIndexes.size(); ++i) {
        const RealIndex& x = expected.realIndexes[i];
        const RealIndex& y = actual.realIndexes[i];
        ASSERT_EQ(x.columns.size(), y.columns.size());
        for (std::size_t k = 0; k < x.columns.size(); ++k) {
            EXPECT_EQ(x.columns[k].columnNumber, y.columns[k].columnNumber);
            EXPECT_EQ(x.columns[k].ascending, y.columns[k].ascending);
        }
        EXPECT_EQ(x.flags, y.flags);
        if (compareMaps) {
            EXPECT_EQ(x.usageMap, y.usageMap);
            EXPECT_EQ(x.rootPage, y.rootPage);
            EXPECT_EQ(x.uniqueCount, y.uniqueCount);
        }
    }
    ASSERT_EQ(expected.logicalIndexes.size(), actual.logicalIndexes.size());
    for (const LogicalIndex& x : expected.logicalIndexes) {
        // Logical indexes are matched by name, because the order in which they are stored depends
        // on the program that wrote the file. Their number, kind and real index must agree all the
        // same.
        auto y = std::find_if(actual.logicalIndexes.begin(), actual.logicalIndexes.end(),
                              [&](const LogicalIndex& l) { return l.name == x.name; });
        ASSERT_NE(y, actual.logicalIndexes.end()) << toUtf8(x.name);
        EXPECT_EQ(x.number, y->number);
        EXPECT_EQ(x.realIndex, y->realIndex);
        EXPECT_EQ(x.kind, y->kind);
    }
    ASSERT_EQ(expected.longValueMaps.size(), actual.longValueMaps.size());
    // Matched through the column number, so the order of the stored map entries does not matter.
    for (const LongValueMaps& x : expected.longValueMaps) {
        const LongValueMaps* y = actual.longValueMapsFor(x.columnNumber);
        ASSERT_NE(y, nullptr);
        if (compareMaps) {
            EXPECT_EQ(x.owned, y->owned);
            EXPECT_EQ(x.free, y->free);
        }
    }
    if (compareMaps) {
        EXPECT_EQ(expected.ownedMap, actual.ownedMap);
        EXPECT_EQ(expected.freeMap, actual.freeMap);
    }
}

// The placement a definition read from a file has, so that rewriting it changes nothing.
TableDefPlacement placementOf(const TableDef& def, const TableSchema& schema) {
    TableDefPlacement p;
    p.ownedMap = def.ownedMap;
    p.freeMap = def.freeMap;
    p.rowCount = def.rowCount;
    p.lastAutoNumber = def.lastAutoNumber;
    std::vector<const LogicalIndex*> logical;
    for (const auto& l : def.logicalIndexes)
        logical.push_back(&l);
    // The serializer takes the placement at position i for the schema's index at position i. The
    // definition may store its logical indexes in another order, so they are sorted by number
    // before their maps and roots are collected.
    std::sort(logical.begin(), logical.end(),
              [](auto* a, auto* b) { return a->number < b->number; });
    for (const auto* l : logical) {
        const RealIndex& r = def.realIndexes[static_cast<std::size_t>(l->realIndex)];
        p.indexes.push_back({r.usageMap, r.rootPage, r.uniqueCount});
    }
    for (const auto& c : schema.columns) {
        if (c.type != ColumnType::Memo && c.type != ColumnType::Ole)
            continue;
        const Column* column = def.column(c.name);
        // A memo or OLE column without maps still gets an empty placement. Leaving it out would
        // shift the placements behind it to the wrong columns.
        const LongValueMaps* maps = column ? def.longValueMapsFor(column->number) : nullptr;
        p.longValues.push_back(maps ? LongValuePlacement{maps->owned, maps->free}
                                    : LongValuePlacement{});
    }
    return p;
}

// ---------------------------------------------------------------------------------------------
// The definition serializer.

TEST(TableDefWriter, ReaderGetsBackEveryField) {
    TableSchema schema = everyKindSchema();
    TableDefPlacement placement = distinctPlacement(schema);
    auto logical = serializeTableDef(schema, placement);
    ASSERT_TRUE(logical) << logical.status().message();
    auto def = readBack(*logical, schema.name);
    ASSERT_TRUE(def) << def.status().message();

    // Compares the whole schema after the way through bytes and back. The checks that follow cover
    // what a schema does not hold: counts, map pointers, flags and the layout of a row.
    expectSameSchema(schema, schemaOf(*def));
    EXPECT_EQ(def->rowCount, 1234u);
    EXPECT_EQ(def->lastAutoNumber, 987u);
    EXPECT_EQ(def->tableType, 0x4E);
    EXPECT_EQ(def->ownedMap, placement.ownedMap);
    EXPECT_EQ(def->freeMap, placement.freeMap);
    ASSERT_EQ(def->realIndexes.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(def->realIndexes[i].usageMap, placement.indexes[i].usageMap);
        EXPECT_EQ(def->realIndexes[i].rootPage, placement.indexes[i].rootPage);
        EXPECT_EQ(def->realIndexes[i].uniqueCount, placement.indexes[i].uniqueCount);
    }
    EXPECT_EQ(def->realIndexes[0].flags, 0x89); // primary key as Access writes it
    // Unique gives 0x81 and leaving out nulls gives 0x82, so the two differ in their low bits over
    // a shared 0x80. The primary key has 0x08 on top of the unique key's value.
    EXPECT_EQ(def->realIndexes[1].flags, 0x81);
    EXPECT_EQ(def->realIndexes[2].flags, 0x82);
    ASSERT_EQ(def->longValueMaps.size(), 2u);
    // Column numbers count from 0, so the tenth column, Memo, is number 9. One side of each pair
    // is checked, owned for the Memo and also free for Bild, which would show swapped pointers.
    EXPECT_EQ(def->longValueMaps[0].columnNumber, 9);
    EXPECT_EQ(def->longValueMaps[0].owned, placement.longValues[0].owned);
    EXPECT_EQ(def->longValueMaps[1].free, placement.longValues[1].free);

    // Layout as Access assigns it: fixed columns packed in column order, Yes/No without bytes.
    const std::vector<std::pair<std::u16string, int>> fixedOffsets = {
        {u"ID", 0},      {u"Byte", 4},   {u"Integer", 5}, {u"Währung", 7}, {u"Einfach", 15},
        {u"Double", 19}, {u"Datum", 27}, {u"Guid", 35},   {u"Zahl", 51}};
    // Each offset is the previous one plus that column's size: ID takes 4 bytes, Byte 1, Integer
    // 2, Währung 8, Einfach 4, Double 8, Datum 8 and Guid 16. Zahl starts at 51 and takes 17,
    // which gives the fixed area of 68 bytes checked below.
    for (const auto& [name, offset] : fixedOffsets) {
        const Column* c = def->column(name);
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c->fixed()) << toUtf8(name);
        EXPECT_EQ(c->fixedOffset, offset) << toUtf8(name);
    }
    EXPECT_EQ(def->fixedAreaSize(), 68u);
    // Variable columns have a count of their own in column order, so Kurz is 0 and Memo 1 although
    // many fixed columns stand between them.
    EXPECT_EQ(def->column(u"Kurz")->varIndex, 0);
    EXPECT_EQ(def->column(u"Memo")->varIndex, 1);
    EXPECT_EQ(def->column(u"Bild")->varIndex, 2);
    EXPECT_EQ(def->column(u"Lang")->varIndex, 3);
    EXPECT_EQ(def->column(u"Roh")->varIndex, 4);
    EXPECT_EQ(def->varColumns, 5);
    EXPECT_EQ(def->column(u"ID")->flags, 0x07);
    EXPECT_EQ(def->column(u"Kurz")->flags, 0x02);
    EXPECT_EQ(def->column(u"Kurz")->extraFlags, 0x01);
    // The stored length counts bytes: 10 characters at 2 bytes each give 20.
    EXPECT_EQ(def->column(u"Kurz")->length, 20);
    EXPECT_EQ(def->column(u"Lang")->extraFlags, 0x00);
    EXPECT_EQ(def->column(u"Kurz")->sortOrder, 1033);
}

TEST(TableDefWriter, LongDefinitionContinuesOnFurtherPages) {
    TableSchema schema;
    schema.name = u"Breit";
    for (int i = 0; i < 200; ++i)
        schema.columns.push_back(
            textColumn(u"Spalte_mit_einem_recht_langen_Namen_" + fromUtf8(std::to_string(i)), 50));
    auto logical = serializeTableDef(schema, distinctPlacement(schema));
    ASSERT_TRUE(logical) << logical.status().message();
    // Makes sure that the 200 long names really fill more than four pages, since a shorter
    // definition would leave the links between pages untested.
    ASSERT_GT(logical->size(), 4 * format::kPageSize);
    const std::size_t count = tableDefPageCount(logical->size());
    // The first page holds 4096 bytes of the definition, its 8-byte header included. Each further
    // page spends 8 bytes on a header of its own and holds 4088. A size of 4096 gives 8175 / 4088
    // = 1 page, and 4097 gives 8176 / 4088 = 2.
    EXPECT_EQ(count, (logical->size() - 8 + 4087) / 4088);
    std::vector<std::uint32_t> numbers;
    for (std::uint32_t i = 0; i < count; ++i)
        numbers.push_back(20 + i);
    auto pages = tableDefPages(*logical, numbers);
    ASSERT_TRUE(pages);
    EXPECT_EQ(format::u16(pages->front().data() + 2), 0); // a full first page says 0 free
    // Every page but the last names its successor, and the last one holds 0. A reader follows
    // these links, so the pages need not be neighbours in the file.
    for (std::size_t i = 0; i + 1 < count; ++i)
        EXPECT_EQ(format::u32((*pages)[i].data() + format::kTdefNextPage), numbers[i + 1]);
    EXPECT_EQ(format::u32(pages->back().data() + format::kTdefNextPage), 0u);
    // One page number for a definition that needs several must be refused, or the rest would be
    // lost.
    EXPECT_FALSE(tableDefPages(*logical, {20}));
    auto def = readBack(*logical, schema.name);
    ASSERT_TRUE(def) << def.status().message();
    expectSameSchema(schema, schemaOf(*def));
    // The reader has to have followed the chain to its end, and not just far enough to find the
    // columns.
    EXPECT_EQ(def->pageChain.size(), count);
}

TEST(TableDefWriter, RefusesWhatJetCannotHold) {
    // Each case changes one thing in a fresh copy of the schema with every kind of column.
    struct Case {
        const char* what;
        std::function<void(TableSchema&)> change;
    };
    const std::vector<Case> cases = {
        {"two columns with one name", [](TableSchema& t) { t.columns[1].name = u"id"; }},
        {"text of 256 characters", [](TableSchema& t) { t.columns[1].length = 256; }},
        {"text of 0 characters", [](TableSchema& t) { t.columns[1].length = 0; }},
        {"an autonumber text", [](TableSchema& t) { t.columns[1].autoNumber = true; }},
        {"a name of 65 characters",
         [](TableSchema& t) { t.columns[1].name = std::u16string(65, u'x'); }},
        {"an empty table name", [](TableSchema& t) { t.name.clear(); }},
        {"an index on an unknown column",
         [](TableSchema& t) { t.indexes.push_back(plainIndex(u"X", {u"Fehlt"})); }},
        {"an index on a memo",
         [](TableSchema& t) { t.indexes.push_back(plainIndex(u"X", {u"Memo"})); }},
        {"two primary keys",
         [](TableSchema& t) { t.indexes.push_back(primaryKey(u"Zweiter", {u"Byte"})); }},
        {"two indexes with one name",
         [](TableSchema& t) { t.indexes.push_back(plainIndex(u"primarykey", {u"Byte"})); }},
        {"a primary key that is not unique", [](TableSchema& t) { t.indexes[0].unique = false; }},
        {"an index of 11 columns",
         [](TableSchema& t) {
             IndexSchema wide = plainIndex(u"Breit", {});
             for (int i = 0; i < 11; ++i)
                 wide.columns.push_back({t.columns[static_cast<std::size_t>(i)].name, true});
             t.indexes.push_back(wide);
         }},
    };
    // The unchanged schema has to pass first. Otherwise the refusals below could come from the
    // schema itself and not from the change.
    ASSERT_TRUE(validateSchema(everyKindSchema()));
    for (const auto& c : cases) {
        TableSchema t = everyKindSchema();
        c.change(t);
        Status s = validateSchema(t);
        // The serializer is tried as well as the validation, since it must not produce bytes for a
        // schema that validation refuses.
        EXPECT_EQ(s.kind(), Status::Kind::BadValue) << c.what;
        EXPECT_FALSE(serializeTableDef(t, distinctPlacement(t))) << c.what;
    }
}

// The reference file's tables, rebuilt from their description, have the layout Access gave them.
TEST(TableDefWriter, RebuildsTheReferenceTables) {
    REQUIRE_FIXTURE(path, "tavdata-reference/Tavdata.mdb");
    auto db = Database::open(path);
    ASSERT_TRUE(db) << db.status().message();
    auto names = (*db)->userTables();
    ASSERT_TRUE(names);
    ASSERT_EQ(names->size(), 4u);
    for (const auto& name : *names) {
        auto original = (*db)->table(name);
        ASSERT_TRUE(original);
        TableSchema schema = schemaOf(**original);
        // The rebuilt definition gets the original's own maps, roots and counts. That is why the
        // comparison below can ask for equal pointers too.
        auto logical = serializeTableDef(schema, placementOf(**original, schema));
        ASSERT_TRUE(logical) << logical.status().message();
        auto rebuilt = readBack(*logical, name);
        ASSERT_TRUE(rebuilt) << rebuilt.status().message();
        expectSameLayout(**original, *rebuilt, true);
        // The definition stores its own length at offset 8. Equal lengths show that nothing was
        // left out or added, even where single bytes differ because they mean nothing to a reader.
        EXPECT_EQ(logical->size(), format::u32((*original)->definition.data() + 8));
    }
}

// The Jet system tables come out as every fixture has them: same columns, indexes and length.
TEST(TableDefWriter, SystemTablesMatchEveryFixture) {
    const std::vector<std::pair<TableSchema, std::uint32_t>> system = {
        {msysObjectsSchema(), 1050},
        {msysAcesSchema(), 335},
        {msysQueriesSchema(), 525},
        {msysRelationshipsSchema(), 813}};
    for (const auto& fixture : testsupport::allFixtureNames()) {
        REQUIRE_FIXTURE(path, fixture);
        SCOPED_TRACE(fixture);
        auto db = Database::open(path);
        ASSERT_TRUE(db) << db.status().message();
        for (const auto& [schema, length] : system) {
            auto original = (*db)->table(schema.name);
            ASSERT_TRUE(original) << original.status().message();
            // Schema and length are fixed in the list above, while placement and counts come from
            // the fixture. Pointers are left out of the comparison, which is about columns,
            // indexes and length.
            auto logical = serializeTableDef(schema, placementOf(**original, schema));
            ASSERT_TRUE(logical) << logical.status().message();
            EXPECT_EQ(logical->size(), length);
            auto rebuilt = readBack(*logical, schema.name);
            ASSERT_TRUE(rebuilt) << rebuilt.status().message();
            expectSameLayout(**original, *rebuilt, false);
            // Every column definition byte that a reader looks at, in the order Jet stores them.
            for (const Column& c : (*original)->columns) {
                const Column* mine = rebuilt->column(c.name);
                ASSERT_NE(mine, nullptr);
                // The place of a column's entry within the definition shows the stored order. The
                // list of columns alone would not, if the reader sorts it.
                EXPECT_EQ(c.definitionOffset, mine->definitionOffset) << toUtf8(c.name);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// New files.

struct CommandResult {
    // Stays at -1 when the command could not be started. Otherwise it is what pclose returns, a
    // wait status and not a plain exit code, so a comparison with 0 is the one to rely on.
    int status = -1;
    std::string out;
    std::string err;
};

CommandResult run(const std::string& command, const TempDir& dir) {
    CommandResult r;
    const std::string errFile = dir.file("stderr.txt");
    // popen gives back standard output alone, so the shell sends the error stream to a file in the
    // test's folder. The next run writes over that file. Callers put single quotes around the
    // paths they pass, because the command goes through a shell.
    std::FILE* p = ::popen((command + " 2>'" + errFile + "'").c_str(), "r");
    if (!p)
        return r;
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        r.out.append(buf.data(), n);
    // pclose waits until the command has ended, so the error file is complete when it is read
    // below.
    r.status = ::pclose(p);
    std::ifstream err(errFile);
    std::stringstream ss;
    ss << err.rdbuf();
    r.err = ss.str();
    return r;
}

bool haveMdbtools() {
    return std::system("command -v mdb-tables >/dev/null 2>&1 && command -v mdb-schema >/dev/null "
                       "2>&1 && command -v mdb-json >/dev/null 2>&1") == 0;
}

// A macro and not a function, because FAIL and GTEST_SKIP return from the function they stand in.
// Within a helper they would leave the helper, and the test would run on without its tools. Where
// the oracles are required, a missing tool is a failure and not a skip.
#define REQUIRE_MDBTOOLS()                                                                         \
    if (!haveMdbtools()) {                                                                         \
        if (::testsupport::oraclesRequired())                                                      \
            FAIL() << "mdbtools missing";                                                          \
        GTEST_SKIP() << "mdbtools not installed";                                                  \
    }

// The recorded failure does not stop the caller, so tests assert on the returned pointer before
// they use it.
std::unique_ptr<Database> openCreated(const std::string& path) {
    auto db = Database::open(path);
    EXPECT_TRUE(db) << db.status().message();
    return db ? std::move(db).value() : nullptr;
}

// Every index of a table holds exactly one entry per row, pointing at a row with that key.
void expectIndexesMatchRows(Database& db, const std::u16string& tableName) {
    SCOPED_TRACE(toUtf8(tableName));
    auto def = db.table(tableName);
    ASSERT_TRUE(def);
    // Counts the rows by reading the table's pages, without any index. This count is the measure
    // for the definition's row count and for the number of entries in each index.
    std::size_t rows = 0;
    TableReader reader(db.pager(), **def);
    ASSERT_TRUE(reader.start());
    while (true) {
        auto more = reader.next();
        ASSERT_TRUE(more) << more.status().message();
        if (!*more)
            break;
        ++rows;
    }
    EXPECT_EQ((*def)->rowCount, rows);
    for (const RealIndex& index : (*def)->realIndexes) {
        std::vector<KeyColumn> keyColumns;
        // Collects type and direction for each part of the key in index order. The key is encoded
        // with these, and a descending part is stored differently from an ascending one.
        for (const auto& ic : index.columns)
            keyColumns.push_back({(*def)->columnByNumber(ic.columnNumber)->type, ic.ascending});
        std::size_t entries = 0;
        Bytes previous;
        IndexReader indexReader(db.pager(), **def, index);
        Status s = indexReader.scan([&](const IndexEntry& e) {
            // Goes from the entry to the row and back: the row it points to is read, its key is
            // encoded anew from the values, and the result must equal the stored key byte for
            // byte.
            ++entries;
            auto row = readRowAt(db.pager(), **def, e.row);
            EXPECT_TRUE(row) << row.status().message();
            if (!row)
                return false;
            auto fields = splitRow(**def, row->bytes, "entry");
            EXPECT_TRUE(fields);
            std::vector<Value> values;
            // Fields come in the definition's column order, but the key needs the index's order.
            // The inner loop finds the position of each index column by its number, so that values
            // line up with keyColumns.
            for (const auto& ic : index.columns) {
                for (std::size_t i = 0; i < (*def)->columns.size(); ++i)
                    if ((*def)->columns[i].number == ic.columnNumber) {
                        auto v = decodeField(db.pager(), (*def)->columns[i], (*fields)[i], "entry");
                        EXPECT_TRUE(v);
                        values.push_back(*v);
                    }
            }
            auto key = encodeKey(keyColumns, values);
            EXPECT_TRUE(key);
            EXPECT_EQ(*key, e.key);
            // Equal neighbours are allowed because not every index is unique. The comparison holds
            // for the first entry too, since previous starts out empty and sorts before any key.
            EXPECT_LE(previous, e.key);
            previous = e.key;
            return true;
        });
        EXPECT_TRUE(s) << s.message();
        EXPECT_EQ(entries, rows);
    }
}

TEST(CreateDatabase, EmptyFileHasTheJetCatalog) {
    TempDir dir;
    const std::string path = dir.file("neu.mdb");
    Status s = createEmptyDatabase(path, created());
    ASSERT_TRUE(s) << s.message();
    // Pins the size of an empty file. readBack appends its pages directly behind these 16, though
    // it works out their number from the image and does not rely on 16.
    EXPECT_EQ(fs::file_size(path), 16 * format::kPageSize);

    auto db = openCreated(path);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->pager().header().creationDate, created().days);
    EXPECT_EQ(db->pager().header().sortOrder, 1033);
    auto names = db->userTables();
    ASSERT_TRUE(names);
    EXPECT_TRUE(names->empty());
    auto catalog = db->catalog();
    ASSERT_TRUE(catalog);
    // A tuple holds id, parent id, name and type, and the list follows the order of the catalog's
    // rows. The four tables have the container 0x0F000001, Tables, as their parent. MSysDb belongs
    // to 0x0F000002, Databases.
    const std::vector<std::tuple<std::int32_t, std::int32_t, std::u16string, std::int32_t>>
        expected = {{0x0F000001, 0x0F000000, u"Tables", 3},
                    {0x0F000002, 0x0F000000, u"Databases", 3},
                    {0x0F000003, 0x0F000000, u"Relationships", 3},
                    {0x10000000, 0x0F000002, u"MSysDb", 2},
                    {2, 0x0F000001, u"MSysObjects", 1},
                    {3, 0x0F000001, u"MSysACEs", 1},
                    {4, 0x0F000001, u"MSysQueries", 1},
                    {5, 0x0F000001, u"MSysRelationships", 1}};
    ASSERT_EQ(catalog->size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& [id, parent, name, type] = expected[i];
        EXPECT_EQ((*catalog)[i].id, id);
        EXPECT_EQ((*catalog)[i].parentId, parent);
        EXPECT_EQ(toUtf8((*catalog)[i].name), toUtf8(name));
        EXPECT_EQ((*catalog)[i].type, type);
        EXPECT_EQ((*catalog)[i].flags, 0x80000000u);
    }
    for (auto table : {u"MSysObjects", u"MSysACEs", u"MSysQueries", u"MSysRelationships"})
        expectIndexesMatchRows(*db, table);
    // The 8 catalog objects have two access entries each, which makes 16 rows but just 8 different
    // keys in the first index.
    EXPECT_EQ((*db->table("MSysACEs"))->rowCount, 16u);
    EXPECT_EQ((*db->table("MSysACEs"))->realIndexes[0].uniqueCount, 8u);
    EXPECT_EQ((*db->table("MSysObjects"))->realIndexes[1].uniqueCount, 8u);

    auto report = checkDatabase(*db);
    ASSERT_TRUE(report) << report.status().message();
    std::string problems;
    for (const auto& p : report->problems)
        problems += p + "\n";
    EXPECT_TRUE(report->ok()) << problems;
}

TEST(CreateDatabase, NeverOverwritesAFile) {
    TempDir dir;
    const std::string path = dir.file("da.mdb");
    {
        std::ofstream out(path, std::ios::binary);
        out << "not a database";
    }
    // The existing text has 14 bytes, and the size check below shows that the refused call did not
    // shorten or replace it. An existing file and a missing folder give different kinds of error,
    // so a caller can tell them apart.
    Status s = createEmptyDatabase(path, created());
    EXPECT_EQ(s.kind(), Status::Kind::Conflict) << s.message();
    EXPECT_EQ(testsupport::readAll(path).size(), 14u);
    EXPECT_EQ(createEmptyDatabase(dir.file("fehlt/neu.mdb"), created()).kind(), Status::Kind::IO);
}

TEST(CreateDatabase, TheSameDateGivesTheSameBytes) {
    auto a = buildDatabaseImage(created());
    auto b = buildDatabaseImage(created());
    // Equal bytes for the same date mean that nothing random and no clock enters the image.
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
    auto later = buildDatabaseImage(DateTime{created().days + 1});
    ASSERT_TRUE(later);
    EXPECT_NE(*a, *later); // the date and the password mask follow it
}

TEST(CreateDatabase, MdbtoolsReadTheEmptyFileWithoutComplaint) {
    REQUIRE_MDBTOOLS();
    TempDir dir;
    const std::string path = dir.file("leer.mdb");
    ASSERT_TRUE(createEmptyDatabase(path, created()));
    const std::string quoted = "'" + path + "'";

    auto ver = run("mdb-ver " + quoted, dir);
    EXPECT_EQ(ver.status, 0);
    EXPECT_EQ(ver.out, "JET4\n");
    EXPECT_EQ(ver.err, "");

    auto tables = run("mdb-tables -1 " + quoted, dir);
    EXPECT_EQ(tables.status, 0);
    EXPECT_EQ(tables.out, "");
    EXPECT_EQ(tables.err, "");

    // With -S the system tables are listed too, in the order of their catalog rows. The call
    // before it, without -S, must print nothing for a file that has no user tables.
    auto system = run("mdb-tables -S -1 " + quoted, dir);
    EXPECT_EQ(system.status, 0);
    EXPECT_EQ(system.out, "MSysObjects\nMSysACEs\nMSysQueries\nMSysRelationships\n");
    EXPECT_EQ(system.err, "");

    auto schema = run("mdb-schema " + quoted, dir);
    EXPECT_EQ(schema.status, 0);
    EXPECT_EQ(schema.err, "");

    for (const char* table : {"MSysObjects", "MSysACEs", "MSysQueries", "MSysRelationships"}) {
        SCOPED_TRACE(table);
        auto json = run(std::string("mdb-json ") + quoted + " " + table, dir);
        EXPECT_EQ(json.status, 0);
        // The exit status alone is not enough, as a tool can print a complaint and still end with
        // 0.
        EXPECT_EQ(json.err, "");
        auto csv = run(std::string("mdb-export -b hex ") + quoted + " " + table, dir);
        EXPECT_EQ(csv.status, 0);
        EXPECT_EQ(csv.err, "");
        if (std::string(table) == "MSysObjects") {
            // The export prints signed decimal numbers: 251658241 is 0x0F000001, the id of Tables,
            // and 251658240 is its parent 0x0F000000. The flags 0x80000000 come out as
            // -2147483648.
            EXPECT_NE(csv.out.find("251658241,251658240,\"Tables\",3,\"12/30/26 03:37:38\","
                                   "\"12/30/26 03:37:38\",\"A731\",-2147483648"),
                      std::string::npos)
                << csv.out;
            EXPECT_NE(csv.out.find("268435456,251658242,\"MSysDb\",2"), std::string::npos);
        }
        if (std::string(table) == "MSysACEs") {
            EXPECT_NE(csv.out.find("251658241,\"A736\",983294,1"), std::string::npos) << csv.out;
            std::size_t lines =
                static_cast<std::size_t>(std::count(csv.out.begin(), csv.out.end(), '\n'));
            EXPECT_EQ(lines, 17u); // heading and 16 entries
        }
    }
}

// ---------------------------------------------------------------------------------------------
// New files with Tavorin's tables.

TEST(CreateDatabase, TavorinTablesLookLikeTheReference) {
    REQUIRE_FIXTURE(reference, "tavdata-reference/Tavdata.mdb");
    TempDir dir;
    const std::string path = dir.file("Tavdata.mdb");
    Status s = createDatabase(path, created(), tavorinSchemas());
    ASSERT_TRUE(s) << s.message();

    auto mine = openCreated(path);
    auto theirs = openCreated(reference);
    ASSERT_TRUE(mine && theirs);
    auto names = mine->userTables();
    ASSERT_TRUE(names);
    ASSERT_EQ(names->size(), 4u);
    for (const auto& name : *names) {
        auto a = theirs->table(name);
        auto b = mine->table(name);
        ASSERT_TRUE(a && b) << toUtf8(name);
        // Works on a copy, so that the adjustments below do not change the definition held for the
        // reference.
        TableDef expected = **a;
        // The reference holds rows; the new table is empty.
        expected.rowCount = 0;
        expected.lastAutoNumber = 0;
        // Jackcess marks the memo column compressible; Access never does (3.6.1), nor do we.
        for (Column& c : expected.columns)
            if (c.type == ColumnType::Memo)
                c.extraFlags = 0;
        // Pointers are left out, because the new file has its pages in other places than the
        // reference.
        expectSameLayout(expected, **b, false);
        EXPECT_EQ((*b)->rowCount, 0u);
        expectIndexesMatchRows(*mine, name);
    }
    for (auto table : {u"MSysObjects", u"MSysACEs"})
        expectIndexesMatchRows(*mine, table);
    // Each new table has an entry for every id that holds one on the Tables container.
    EXPECT_EQ((*mine->table("MSysACEs"))->rowCount, 16u + 4 * 3);

    auto report = checkDatabase(*mine);
    ASSERT_TRUE(report) << report.status().message();
    std::string problems;
    for (const auto& p : report->problems)
        problems += p + "\n";
    EXPECT_TRUE(report->ok()) << problems;
}

TEST(CreateDatabase, MdbtoolsDescribeTavorinTables) {
    REQUIRE_MDBTOOLS();
    TempDir dir;
    const std::string path = dir.file("Tavdata.mdb");
    ASSERT_TRUE(createDatabase(path, created(), tavorinSchemas()));
    const std::string quoted = "'" + path + "'";

    auto tables = run("mdb-tables -1 " + quoted, dir);
    EXPECT_EQ(tables.status, 0);
    EXPECT_EQ(tables.out, "Mitarbeiter\nStati\nMAAnzeige\nNachrichten\n");
    EXPECT_EQ(tables.err, "");

    auto schema = run("mdb-schema " + quoted + " access", dir);
    EXPECT_EQ(schema.status, 0);
    EXPECT_EQ(schema.err, "");
    // A few columns stand for the different types here. The test that adds the tables to an empty
    // file compares the whole output with that of the reference.
    for (const char* expected :
         {"[ID]\t\t\tLong Integer", "[Nachname]\t\t\tText (255)", "[StatusDateTime]\t\t\tDateTime",
          "[ADMIN]\t\t\tBoolean", "[Nachricht]\t\t\tMemo/Hyperlink (255)",
          "[GRPID]\t\t\tLong Integer"})
        EXPECT_NE(schema.out.find(expected), std::string::npos) << expected << "\n" << schema.out;
    for (const char* table : {"Mitarbeiter", "Stati", "MAAnzeige", "Nachrichten"}) {
        auto json = run(std::string("mdb-json ") + quoted + " " + table, dir);
        EXPECT_EQ(json.status, 0) << table;
        // mdb-json prints one line for each row, so an empty table prints nothing.
        EXPECT_EQ(json.out, "") << table;
        EXPECT_EQ(json.err, "") << table;
    }
}

// mdbtools lists the indexes in the order of the stored definitions, which Access sorts by name
// and Jackcess by number; as sets they must agree with the reference.
TEST(CreateDatabase, MdbtoolsSeeTheReferenceIndexes) {
    REQUIRE_MDBTOOLS();
    REQUIRE_FIXTURE(reference, "tavdata-reference/Tavdata.mdb");
    TempDir dir;
    const std::string path = dir.file("Tavdata.mdb");
    ASSERT_TRUE(createDatabase(path, created(), tavorinSchemas()));
    // mdbtools says "No MSysRelationships" on stderr for a file without relationships, the
    // reference included; the message must be the same for both.
    const std::string referenceErr =
        run("mdb-schema --indexes '" + reference + "' postgres", dir).err;
    auto lines = [&](const std::string& file) {
        auto r = run("mdb-schema --indexes '" + file + "' postgres", dir);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, referenceErr);
        std::vector<std::string> out;
        std::istringstream in(r.out);
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        // Sorting takes the order of the indexes out of the comparison. Repeated lines are kept,
        // so an index listed twice would still show as a difference.
        std::sort(out.begin(), out.end());
        return out;
    };
    auto mine = lines(path);
    EXPECT_EQ(mine, lines(reference));
    // Two empty lists would also be equal. Looking for one known constraint proves that the tool
    // listed something.
    EXPECT_NE(
        std::find(mine.begin(), mine.end(),
                  "ALTER TABLE \"stati\" ADD CONSTRAINT \"stati_pkey\" PRIMARY KEY (\"id\");"),
        mine.end());
}

TEST(CreateDatabase, MdbReaderReadsTheNewFile) {
    const std::string oracle = std::string(TAVORIN_SOURCE_DIR) + "/tests/oracle";
    if (!fs::exists(oracle + "/node_modules/mdb-reader") ||
        std::system("command -v node >/dev/null 2>&1") != 0) {
        // A missing Node or mdb-reader is a failure where the oracles are required, and otherwise
        // a skip.
        if (testsupport::oraclesRequired())
            FAIL() << "node with mdb-reader missing (npm ci in tests/oracle)";
        GTEST_SKIP() << "node with mdb-reader not installed";
    }
    TempDir dir;
    const std::string path = dir.file("Tavdata.mdb");
    ASSERT_TRUE(createDatabase(path, created(), tavorinSchemas()));
    auto r = run("node '" + oracle + "/dump.mjs' '" + path +
                     "' Mitarbeiter Stati MAAnzeige Nachrichten MSysObjects MSysACEs",
                 dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Looks for the start of the table's entry, so names, types and the order of the first three
    // columns are checked together.
    EXPECT_NE(r.out.find("{\"table\":\"Nachrichten\",\"columns\":[{\"name\":\"ID\",\"type\":"
                         "\"long\"},{\"name\":\"MAID\",\"type\":\"long\"},{\"name\":"
                         "\"Nachricht\",\"type\":\"memo\"}"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"Name\":\"Mitarbeiter\",\"Type\":1"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Tables added to an existing file.

TEST(CreateTable, AddsTavorinTablesToAnEmptyFile) {
    REQUIRE_FIXTURE(reference, "tavdata-reference/Tavdata.mdb");
    TempDir dir;
    const std::string path = dir.file("Tavdata.mdb");
    ASSERT_TRUE(createEmptyDatabase(path, created()));
    std::vector<std::uint32_t> ids;
    {
        auto db = Database::open(path, OpenMode::ReadWrite);
        ASSERT_TRUE(db) << db.status().message();
        for (const TableSchema& schema : tavorinSchemas()) {
            // Each table gets its own transaction, so from the second on it is added to a catalog
            // that already holds committed tables. The next test puts all four into one
            // transaction.
            auto txn = Transaction::begin((*db)->pager());
            ASSERT_TRUE(txn) << txn.status().message();
            auto id = createTable(**txn, schema, created());
            ASSERT_TRUE(id) << id.status().message();
            ids.push_back(*id);
            Status s = (*txn)->commit();
            ASSERT_TRUE(s) << s.message();
        }
        // A second table of the same name is refused, whatever its letter case.
        auto txn = Transaction::begin((*db)->pager());
        ASSERT_TRUE(txn);
        TableSchema again = tavorinSchemas()[1];
        again.name = u"STATI";
        EXPECT_EQ(createTable(**txn, again, created()).status().kind(), Status::Kind::Conflict);
        (*txn)->rollback();
    }

    auto mine = openCreated(path);
    auto theirs = openCreated(reference);
    ASSERT_TRUE(mine && theirs);
    auto names = mine->userTables();
    ASSERT_TRUE(names);
    ASSERT_EQ(names->size(), 4u);
    for (std::size_t i = 0; i < names->size(); ++i) {
        const auto& name = (*names)[i];
        auto a = theirs->table(name);
        auto b = mine->table(name);
        ASSERT_TRUE(a && b) << toUtf8(name);
        // createTable returns the page of the new definition as the table's id. The ids were
        // collected in the order of creation, which is also the order of the names, so position i
        // belongs to the same table in both.
        EXPECT_EQ((*b)->page, ids[i]);
        TableDef expected = **a;
        expected.rowCount = 0;
        expected.lastAutoNumber = 0;
        for (Column& c : expected.columns)
            if (c.type == ColumnType::Memo)
                c.extraFlags = 0;
        expectSameLayout(expected, **b, false);
        expectIndexesMatchRows(*mine, name);
    }
    for (auto table : {u"MSysObjects", u"MSysACEs"})
        expectIndexesMatchRows(*mine, table);
    // The 8 objects of the empty file and the 4 new tables make 12 rows.
    EXPECT_EQ((*mine->table("MSysObjects"))->rowCount, 12u);
    EXPECT_EQ((*mine->table("MSysACEs"))->rowCount, 16u + 4 * 3);

    auto report = checkDatabase(*mine);
    ASSERT_TRUE(report) << report.status().message();
    std::string problems;
    for (const auto& p : report->problems)
        problems += p + "\n";
    EXPECT_TRUE(report->ok()) << problems;

    if (haveMdbtools()) {
        auto tables = run("mdb-tables -1 '" + path + "'", dir);
        EXPECT_EQ(tables.out, "Mitarbeiter\nStati\nMAAnzeige\nNachrichten\n");
        EXPECT_EQ(tables.err, "");
        auto schema = run("mdb-schema '" + path + "' access", dir);
        auto expectedSchema = run("mdb-schema '" + reference + "' access", dir);
        EXPECT_EQ(schema.err, "");
        // The whole description must match the reference, which another program wrote, and not
        // just selected lines.
        EXPECT_EQ(schema.out, expectedSchema.out);
    }
}

TEST(CreateTable, SeveralTablesInOneTransaction) {
    TempDir dir;
    const std::string path = dir.file("neu.mdb");
    ASSERT_TRUE(createEmptyDatabase(path, created()));
    {
        auto db = Database::open(path, OpenMode::ReadWrite);
        ASSERT_TRUE(db);
        auto txn = Transaction::begin((*db)->pager());
        ASSERT_TRUE(txn);
        for (const auto& schema : tavorinSchemas()) {
            auto id = createTable(**txn, schema, created());
            ASSERT_TRUE(id) << id.status().message();
        }
        // The transaction sees its own new tables.
        EXPECT_EQ(createTable(**txn, tavorinSchemas()[3], created()).status().kind(),
                  Status::Kind::Conflict);
        // The refused table must leave the transaction usable: the commit has to succeed and bring
        // in the four tables created before the refusal.
        ASSERT_TRUE((*txn)->commit());
    }
    auto db = openCreated(path);
    ASSERT_TRUE(db);
    auto names = db->userTables();
    ASSERT_TRUE(names);
    EXPECT_EQ(names->size(), 4u);
    EXPECT_EQ((*db->table("MSysObjects"))->rowCount, 12u);
    for (auto table : {u"MSysObjects", u"MSysACEs", u"Nachrichten"})
        expectIndexesMatchRows(*db, table);
    auto report = checkDatabase(*db);
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->ok());
}

} // namespace

namespace {

// A small table of the kind a later version of the program adds to a file in use: a unique key
// on an employee's ID, texts of several lengths, a date.
TableSchema addedSchema() {
    TableSchema t;
    t.name = u"Zusatz";
    t.columns = {longColumn(u"MAID"), textColumn(u"Art", 20), textColumn(u"Kurz", 64),
                 textColumn(u"Lang", 128), columnOfType(u"Geaendert", ColumnType::DateTime)};
    // The key is a unique index and not a primary key, which is why mdbtools is expected to
    // describe it as CREATE UNIQUE INDEX further down.
    IndexSchema key = plainIndex(u"MAID", {u"MAID"});
    key.unique = true;
    t.indexes.push_back(key);
    return t;
}

// Gives an answer instead of skipping, so that a test can leave out this one reader and still run
// its other checks.
bool haveMdbReader(const std::string& oracle) {
    return fs::exists(oracle + "/node_modules/mdb-reader") &&
           std::system("command -v node >/dev/null 2>&1") == 0;
}

} // namespace

// The office's file as Access left it, with its rows: adding a table must leave every other table
// as it was and give a file that Access's readers accept.
TEST(AddUserTable, ToTheReferenceFileWithItsRows) {
    REQUIRE_FIXTURE(reference, "tavdata-reference/Tavdata.mdb");
    TempDir dir;
    const std::string path = dir.file("Tavdata.mdb");
    // Works on a copy in the test's own folder, since the reference is read again below for
    // comparison.
    fs::copy_file(reference, path);
    {
        auto db = Database::open(path, OpenMode::ReadWrite);
        ASSERT_TRUE(db) << db.status().message();
        Status s = addUserTable(**db, addedSchema(), created());
        ASSERT_TRUE(s) << s.message();
        // The same name again, in other letter case, is refused and changes nothing.
        TableSchema again = addedSchema();
        again.name = u"ZUSATZ";
        EXPECT_EQ(addUserTable(**db, again, created()).kind(), Status::Kind::Conflict);
        // The new table takes rows at once, and its unique key holds.
        Status filled = (*db)->write([](WriteContext& context) -> Status {
            JET_ASSIGN(TableDef * table, context.table(u"Zusatz"));
            TableWriter writer(context.transaction(), *table);
            // The IDs are inserted out of order, so the index has to place 1 and 2 before an entry
            // that is already there. The export below still shows the rows as 3, 1, 2, the order
            // in which they were stored. The numbers 0 and 1 in each pair are column positions,
            // MAID and Art.
            for (std::int64_t id : {3, 1, 2})
                JET_TRY(writer.insert({{0, Value{id}}, {1, Value{std::u16string(u"x")}}}));
            return Status::ok();
        });
        ASSERT_TRUE(filled) << filled.message();
        // MAID 2 already exists, so the insert must fail on the unique key, and its error becomes
        // the result of write. The count of 3 rows, checked after reopening, shows that nothing of
        // it stayed.
        Status duplicate = (*db)->write([](WriteContext& context) -> Status {
            JET_ASSIGN(TableDef * table, context.table(u"Zusatz"));
            return TableWriter(context.transaction(), *table)
                .insert({{0, Value{std::int64_t{2}}}})
                .status();
        });
        EXPECT_EQ(duplicate.kind(), Status::Kind::Conflict);
    }

    auto mine = openCreated(path);
    auto theirs = openCreated(reference);
    ASSERT_TRUE(mine && theirs);
    auto names = mine->userTables();
    ASSERT_TRUE(names);
    // The new table comes last, and the four older ones keep their order.
    EXPECT_EQ(*names, (std::vector<std::u16string>{u"Mitarbeiter", u"Stati", u"MAAnzeige",
                                                   u"Nachrichten", u"Zusatz"}));
    for (auto table : {u"Mitarbeiter", u"Stati", u"MAAnzeige", u"Nachrichten"})
        EXPECT_EQ((*mine->table(table))->rowCount, (*theirs->table(table))->rowCount);
    // Counted after reopening, so the three inserted rows have reached the file and the refused
    // duplicate has not.
    EXPECT_EQ((*mine->table("Zusatz"))->rowCount, 3u);
    for (auto table : {u"Zusatz", u"MSysObjects", u"MSysACEs"})
        expectIndexesMatchRows(*mine, table);
    auto report = checkDatabase(*mine);
    ASSERT_TRUE(report) << report.status().message();
    std::string problems;
    for (const auto& p : report->problems)
        problems += p + "\n";
    EXPECT_TRUE(report->ok()) << problems;

    // A condition is used here and not REQUIRE_MDBTOOLS, because a missing tool must not skip what
    // has been checked already. For the same reason the failure below is added without returning,
    // so the Node reader still gets its turn.
    if (haveMdbtools()) {
        auto tables = run("mdb-tables -1 '" + path + "'", dir);
        EXPECT_EQ(tables.out, "Mitarbeiter\nStati\nMAAnzeige\nNachrichten\nZusatz\n");
        EXPECT_EQ(tables.err, "");
        auto csv = run("mdb-export '" + path + "' Zusatz", dir);
        EXPECT_EQ(csv.status, 0);
        EXPECT_EQ(csv.err, "");
        // Text is printed in quotes, and the three columns that were not given a value come out as
        // empty fields.
        EXPECT_EQ(csv.out, "MAID,Art,Kurz,Lang,Geaendert\n3,\"x\",,,\n1,\"x\",,,\n2,\"x\",,,\n");
        auto schema = run("mdb-schema --indexes '" + path + "' postgres", dir);
        EXPECT_EQ(schema.status, 0);
        EXPECT_NE(
            schema.out.find("CREATE UNIQUE INDEX \"zusatz_maid_idx\" ON \"zusatz\" (\"maid\");"),
            std::string::npos)
            << schema.out;
    } else if (testsupport::oraclesRequired()) {
        ADD_FAILURE() << "mdbtools missing";
    }
    const std::string oracle = std::string(TAVORIN_SOURCE_DIR) + "/tests/oracle";
    if (haveMdbReader(oracle)) {
        auto r = run("node '" + oracle + "/dump.mjs' '" + path + "' Zusatz Mitarbeiter", dir);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out.find("{\"tables\":[\"Mitarbeiter\",\"Stati\",\"MAAnzeige\","
                             "\"Nachrichten\",\"Zusatz\"]}"),
                  std::string::npos)
            << r.out;
        // The Node reader must see the column that was left out as null and not as an empty text.
        EXPECT_NE(r.out.find("{\"MAID\":1,\"Art\":\"x\",\"Kurz\":null"), std::string::npos)
            << r.out;
    } else if (testsupport::oraclesRequired()) {
        ADD_FAILURE() << "node with mdb-reader missing (npm ci in tests/oracle)";
    }
}

// A failed addition leaves the file as it was: a name Jet cannot hold is refused before any page
// is written.
TEST(AddUserTable, ARefusedTableLeavesTheFileUntouched) {
    TempDir dir;
    const std::string path = dir.file("neu.mdb");
    ASSERT_TRUE(createDatabase(path, created(), tavorinSchemas()));
    const auto before = testsupport::readAll(path);
    {
        auto db = Database::open(path, OpenMode::ReadWrite);
        ASSERT_TRUE(db);
        TableSchema bad = addedSchema();
        // The name maid differs from the existing MAID in letter case alone, so the schema is
        // refused as invalid. The second call uses a valid schema whose name is taken, which gives
        // Conflict instead.
        bad.columns.push_back(longColumn(u"maid"));
        EXPECT_EQ(addUserTable(**db, bad, created()).kind(), Status::Kind::BadValue);
        EXPECT_EQ(addUserTable(**db, tavorinSchemas()[0], created()).kind(),
                  Status::Kind::Conflict);
    }
    // Compared after the database has been closed, so a write made on closing would show as well.
    EXPECT_EQ(testsupport::readAll(path), before);
}
