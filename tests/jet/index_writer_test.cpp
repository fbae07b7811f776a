/*
 * Tests how index pages are encoded, how keys are built from row values, and how entries are
 * inserted into and removed from index trees. The write tests work on temporary copies of
 * fixtures: keyOf builds the keys, insertAll and removeSome apply them through an IndexWriter and
 * mirror each change in a std::set, and verifyIndex reads the tree back and compares it with that
 * set. The set sorts by key and then row, like the index, so the two can be compared in sequence.
 * Checks read through the open transaction for uncommitted changes, or through the pager after
 * commit() and reopen(). After a commit there is no transaction until reopen() or begin() starts
 * one.
 */
#include "db/jet/database.h"
#include "db/jet/index_reader.h"
#include "db/jet/index_writer.h"
#include "db/jet/table_reader.h"
#include "db/jet/transaction.h"
#include "db/jet/usage_map.h"
#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <set>

#include <unistd.h>

namespace {

using namespace jet;
using format::RowPointer;

// (key, row): ordered as the entries of an index are.
using Entry = std::pair<Bytes, RowPointer>;

const char kTavdata[] = "tavdata-reference/Tavdata.mdb";

// Records a test failure and returns nullptr if the file cannot be opened, so callers have to test
// the pointer before using it.
std::unique_ptr<Database> openOrFail(const std::string& path, OpenMode mode) {
    auto db = Database::open(path, mode);
    EXPECT_TRUE(db) << db.status().message();
    return db ? std::move(db).value() : nullptr;
}

// Position of the real index behind a logical index name.
std::size_t realIndexOf(const TableDef& def, std::u16string_view logicalName) {
    // Names belong to the logical indexes, while root page, columns and flags belong to the real
    // ones. The stored number links the two.
    for (const auto& logical : def.logicalIndexes)
        if (logical.name == logicalName)
            return static_cast<std::size_t>(logical.realIndex);
    // A wrong name marks the test as failed but does not stop it. The 0 returned lets the caller
    // go on with the first real index, so later failures may be consequences of this one.
    ADD_FAILURE() << "no index " << toUtf8(std::u16string(logicalName));
    return 0;
}

// Returns the column's stored number, not its position in the table definition. Row values and
// index columns are both keyed by that number.
std::uint16_t columnNumber(const TableDef& def, std::u16string_view name) {
    const Column* column = def.column(name);
    EXPECT_NE(column, nullptr) << toUtf8(std::u16string(name));
    return column ? column->number : 0;
}

// Every page of the tree, level by level from the root, children in key order.
struct TreeShape {
    // The first level holds the root alone and the last one the leaves, so levels.size() is the
    // depth of the tree and levels.back() lists the leaves from left to right.
    std::vector<std::vector<std::uint32_t>> levels;
    std::size_t pages() const {
        std::size_t n = 0;
        for (const auto& l : levels)
            n += l.size();
        return n;
    }
};

// Checks everything a strict reader checks about one index: the shape of the tree (same depth
// for every leaf, tail rule, no empty page but an empty root, node entries equal to the last
// entry of their child's subtree), sibling links at every level, free-space fields, the usage
// map, and that scan and find see exactly `expected`.
TreeShape verifyIndex(PageSource& source, const TableDef& def, const RealIndex& index,
                      const std::set<Entry>& expected) {
    // Walks the tree one level at a time, since sibling links can be checked only when the
    // neighbours of a page are known. The source may be a transaction or the pager. Most checks
    // are not fatal, so one run can report several faults; a page that cannot be read or decoded
    // ends the walk, and the shape returned is then incomplete.
    TreeShape shape;
    std::map<std::uint32_t, IndexPage> pages;
    // Gathers the page numbers reached. It exposes a page with two parents and is compared with
    // the usage map further down.
    std::set<std::uint32_t> seen;
    std::vector<std::uint32_t> level{index.rootPage};
    while (!level.empty()) {
        shape.levels.push_back(level);
        std::vector<std::uint32_t> below;
        // Collects the page types found on one level. More than one type means that some branches
        // end earlier than others.
        std::set<std::uint8_t> types;
        for (std::size_t i = 0; i < level.size(); ++i) {
            const std::uint32_t number = level[i];
            EXPECT_TRUE(seen.insert(number).second) << "page " << number << " reached twice";
            auto data = source.page(number);
            EXPECT_TRUE(data) << data.status().message();
            if (!data)
                return shape;
            auto page = decodeIndexPage(**data, number, def, source.fileName());
            EXPECT_TRUE(page) << page.status().message();
            if (!page)
                return shape;
            types.insert(page->type);
            // Zero marks the end of the chain, so the first page of a level has no predecessor and
            // the last no successor. The neighbours expected here can have different parents.
            EXPECT_EQ(page->prev, i == 0 ? 0 : level[i - 1]) << "page " << number;
            EXPECT_EQ(page->next, i + 1 == level.size() ? 0 : level[i + 1]) << "page " << number;
            // An entry takes its key plus a 4-byte row pointer, and on a node page 4 more bytes
            // for the child. A Long key of 5 bytes thus costs 9 bytes in a leaf and 13 in a node.
            std::size_t stored = 0;
            for (const auto& e : page->entries)
                stored += e.key.size() + (page->type == format::kPageIndexNode ? 8 : 4);
            // The sum above counts whole keys. On a page with a shared prefix the stored entries
            // are shorter than the decoded ones, so the comparison holds only where the prefix
            // length is zero.
            if (format::u16(data.value()->data() + format::kIndexPrefixLength) == 0) {
                EXPECT_EQ(format::u16(data.value()->data() + format::kIndexFreeSpace),
                          format::kIndexEntryCapacity - stored)
                    << "page " << number;
            }
            // The root has to stay even when the index has no entries. Any other page must hold at
            // least an entry or a tail child.
            if (number != index.rootPage) {
                EXPECT_FALSE(page->entries.empty() && page->tail == 0) << "empty page " << number;
            }
            if (page->type == format::kPageIndexNode) {
                // A node with two or more children keeps the last one in its tail field.
                if (page->tail == 0) {
                    EXPECT_EQ(page->entries.size(), 1u) << "node " << number;
                } else {
                    EXPECT_FALSE(page->entries.empty()) << "node " << number;
                }
                // The children are queued in key order with the tail last, because the tail covers
                // the highest keys. The next round relies on this order for its sibling checks.
                for (const auto& e : page->entries)
                    below.push_back(e.child);
                if (page->tail != 0)
                    below.push_back(page->tail);
            }
            // The page is moved away here, so this has to come after its last use in the loop.
            pages.emplace(number, std::move(page).value());
        }
        EXPECT_EQ(types.size(), 1u) << "leaves at different depths";
        // Leaves add nothing to the list, so the walk ends after the leaf level.
        level = std::move(below);
    }

    // The last entry of each subtree, from the leaves up.
    std::map<std::uint32_t, Entry> last;
    // Goes from the leaves to the root, so that the last entry of each child is known by the time
    // its parent is examined.
    for (auto levelIt = shape.levels.rbegin(); levelIt != shape.levels.rend(); ++levelIt) {
        for (std::uint32_t number : *levelIt) {
            const IndexPage& page = pages.at(number);
            if (page.type == format::kPageIndexLeaf) {
                if (!page.entries.empty())
                    last[number] = {page.entries.back().key, page.entries.back().row};
                continue;
            }
            for (const auto& e : page.entries) {
                // The lookup with count() comes first because operator[] would insert an empty
                // entry for a child that has none.
                EXPECT_TRUE(last.count(e.child) && last[e.child] == Entry(e.key, e.row))
                    << "node " << number << " holds a stale copy for child " << e.child;
            }
            // The highest entry of a node lies below its tail child, for which the node stores no
            // copy. If there is no tail, the child of the last entry supplies it.
            last[number] = last[page.tail != 0 ? page.tail : page.entries.back().child];
        }
    }

    // The two sets must be equal. A page that was freed but is still listed fails the check, and
    // so does a page used by the tree that was never listed.
    auto map = readUsageMap(source, index.usageMap);
    EXPECT_TRUE(map) << map.status().message();
    if (map) {
        EXPECT_EQ(std::set<std::uint32_t>(map->begin(), map->end()), seen)
            << "usage map and tree differ";
    }

    IndexReader reader(source, def, index);
    std::vector<Entry> scanned;
    auto status = reader.scan([&](const IndexEntry& e) {
        scanned.emplace_back(e.key, e.row);
        return true;
    });
    EXPECT_TRUE(status) << status.message();
    // Searches for a neighbour pair that does not strictly rise. The same key with two different
    // rows is fine, while the same key and row twice is reported.
    EXPECT_TRUE(std::adjacent_find(scanned.begin(), scanned.end(), std::greater_equal<>()) ==
                scanned.end())
        << "entries out of order";
    // Redundant with the next check, but it shows both counts when entries are lost or added.
    EXPECT_EQ(scanned.size(), expected.size());
    EXPECT_TRUE(std::equal(scanned.begin(), scanned.end(), expected.begin(), expected.end()))
        << "entries differ from the expected ones";

    // Lookups of a sample of keys, the first and last included, and of keys that are absent.
    std::vector<Bytes> probes{{0x01}, {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
    // Probes about forty entries, however large the index is. With 512 entries the step is 12, and
    // the last entry, at position 511, is picked by the comparison with the size. The lower bound
    // of 1 avoids a division by zero for small sets.
    std::size_t step = std::max<std::size_t>(1, expected.size() / 40);
    std::size_t i = 0;
    for (const auto& e : expected)
        if (i++ % step == 0 || i == expected.size())
            probes.push_back(e.first);
    for (const auto& key : probes) {
        std::vector<RowPointer> want;
        // An empty row pointer starts the search at the first entry of the key, and the loop then
        // gathers the rows that share it. For an absent key the list stays empty, and find must
        // return an empty result, not an error.
        for (auto it = expected.lower_bound({key, RowPointer{}});
             it != expected.end() && it->first == key; ++it)
            want.push_back(it->second);
        auto rows = reader.find(key);
        EXPECT_TRUE(rows) << rows.status().message();
        if (rows) {
            EXPECT_EQ(*rows, want);
        }
    }
    return shape;
}

// Takes the present content of an index as the starting point for the expected set. The callback
// returns true each time so that the scan runs to its end.
std::set<Entry> scanAll(PageSource& source, const TableDef& def, const RealIndex& index) {
    std::set<Entry> entries;
    IndexReader reader(source, def, index);
    EXPECT_TRUE(reader.scan([&](const IndexEntry& e) {
        entries.emplace(e.key, e.row);
        return true;
    }));
    return entries;
}

// Looks at the key alone and ignores the row, since a key counts as present whichever row it
// points at.
bool hasKey(const std::set<Entry>& entries, const Bytes& key) {
    auto it = entries.lower_bound({key, RowPointer{}});
    return it != entries.end() && it->first == key;
}

// A copy of a fixture in a fresh folder, opened for writing, with one table's definition that
// a test may change (index columns, flags) before writing through it.
class WritableCopy {
public:
    bool open(const std::string& fixture, std::u16string_view table) {
        // The process id separates test programs that run at the same time, and the counter
        // separates copies within one program. Files left in a folder of the same name are removed
        // before the copy is made.
        static int counter = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("tavorin-index-writer-" + std::to_string(::getpid()) + "-" +
                std::to_string(counter++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "copy.mdb").string();
        std::filesystem::copy_file(fixture, path_);
        // Must be set before reopen(), which looks the table up by this name.
        table_ = std::u16string(table);
        return reopen();
    }
    ~WritableCopy() {
        // The transaction was begun on the pager of the database, so it goes first. The folder is
        // deleted once the file is closed.
        txn.reset();
        db.reset();
        // The overload with an error code does not throw for file system errors, which matters in
        // a destructor; a folder that cannot be deleted is left behind without failing the test.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // Opens the file anew (after a commit, to see what reached the disk); keeps `def`'s edits.
    bool reopen() {
        // Ends a transaction that is still open before the database it belongs to is replaced.
        txn.reset();
        db = openOrFail(path_, OpenMode::ReadWrite);
        if (!db)
            return false;
        auto found = db->table(table_);
        EXPECT_TRUE(found) << found.status().message();
        if (!found)
            return false;
        // Page 0 marks a definition that has not been loaded yet. Later calls leave it alone,
        // which preserves a test's edits and also keeps references into def.realIndexes valid,
        // such as those the tests hold across a commit.
        if (def.page == 0)
            def = **found;
        return begin();
    }
    bool begin() {
        auto t = Transaction::begin(db->pager());
        EXPECT_TRUE(t) << t.status().message();
        if (!t)
            return false;
        txn = std::move(t).value();
        return true;
    }
    bool commit() {
        // Needs an open transaction. The pointer is cleared even if the commit fails, so *txn must
        // not be used again before begin() or reopen() has succeeded.
        auto status = txn->commit();
        EXPECT_TRUE(status) << status.message();
        txn.reset();
        return status.isOk();
    }

    // Declared before the transaction on purpose: members are destroyed in reverse order, so the
    // database outlives it.
    std::unique_ptr<Database> db;
    std::unique_ptr<Transaction> txn;
    // A private copy of the table definition. Changing it affects how keys are built in the test,
    // without altering the definition stored in the file.
    TableDef def;

private:
    std::filesystem::path dir_;
    std::string path_;
    std::u16string table_;
};

// The result of keyFor has two layers: an error if the key cannot be built, and an empty optional
// if the row gets no entry. Both count as failures here, so tests that expect either of them call
// keyFor directly.
Bytes keyOf(const TableDef& def, const RealIndex& index, const ColumnValues& values) {
    auto key = IndexWriter::keyFor(def, index, values);
    EXPECT_TRUE(key && key->has_value()) << (key ? "no key" : key.status().message());
    return key && key->has_value() ? **key : Bytes{};
}

// Returns void so that the ASSERT macros can be used. A fatal failure leaves this helper but not
// the calling test.
void insertAll(IndexWriter& writer, std::set<Entry>& expected, const std::vector<Entry>& adds) {
    for (const auto& [key, row] : adds) {
        // Worked out before the insert, because afterwards the key would be present in any case.
        // The value returned by insert must agree: true for a key the index did not hold yet,
        // false for a further row of an existing key.
        const bool fresh = !hasKey(expected, key);
        auto isNew = writer.insert(key, row);
        ASSERT_TRUE(isNew) << isNew.status().message();
        ASSERT_EQ(*isNew, fresh);
        // The expected set changes only after the writer has succeeded, so the two stay in step.
        expected.emplace(key, row);
    }
}

// Removes `count` entries chosen at random.
void removeSome(IndexWriter& writer, std::set<Entry>& expected, std::size_t count,
                std::mt19937& random) {
    // Works on a copy, since entries are erased from the expected set while the loop runs.
    std::vector<Entry> victims(expected.begin(), expected.end());
    std::shuffle(victims.begin(), victims.end(), random);
    // A count above the number of entries is reduced to it. Passing expected.size() empties the
    // index.
    victims.resize(std::min(count, victims.size()));
    for (const auto& [key, row] : victims) {
        auto status = writer.remove(key, row);
        ASSERT_TRUE(status) << status.message();
        expected.erase({key, row});
    }
}

// Describes an index without entries: the root page remains, has the type of a leaf and reports
// its whole entry area as free. This has to hold even if the root was a node before.
void expectEmptyRoot(PageSource& source, const TableDef& def, const RealIndex& index) {
    auto shape = verifyIndex(source, def, index, {});
    EXPECT_EQ(shape.pages(), 1u);
    auto root = source.page(index.rootPage);
    ASSERT_TRUE(root);
    EXPECT_EQ((**root)[0], format::kPageIndexLeaf);
    EXPECT_EQ(format::u16((*root)->data() + format::kIndexFreeSpace), format::kIndexEntryCapacity);
}

// Every index page of every fixture comes back as the same entries after being written again.
TEST(IndexPageEncoding, RoundTripsEveryFixturePage) {
    // Counts what the loops have met, so that the test can tell a real pass from one that visited
    // nothing.
    std::size_t pagesChecked = 0, nodesChecked = 0, mustCompress = 0;
    for (const auto& name : testsupport::allFixtureNames()) {
        REQUIRE_FIXTURE(path, name);
        auto db = openOrFail(path, OpenMode::ReadOnly);
        ASSERT_TRUE(db);
        auto catalog = db->catalog();
        ASSERT_TRUE(catalog) << catalog.status().message();
        for (const auto& object : *catalog) {
            if (!object.isTable())
                continue;
            auto def = db->table(object.name);
            ASSERT_TRUE(def) << def.status().message();
            for (const auto& index : (*def)->realIndexes) {
                // Visits the pages of one tree from a simple stack. Their order is of no
                // importance here because each page is checked on its own.
                std::vector<std::uint32_t> pending{index.rootPage};
                std::set<std::uint32_t> done;
                while (!pending.empty()) {
                    const std::uint32_t number = pending.back();
                    pending.pop_back();
                    // A page reached a second time is skipped, which also keeps the loop finite if
                    // links should form a circle.
                    if (!done.insert(number).second)
                        continue;
                    auto data = db->pager().page(number);
                    ASSERT_TRUE(data);
                    auto page = decodeIndexPage(**data, number, **def, name);
                    ASSERT_TRUE(page) << page.status().message();
                    // Read in place, the page gives the same entries, and a search for each
                    // entry lands on it.
                    auto view = IndexPageView::open(*data, number, **def, name);
                    ASSERT_TRUE(view) << view.status().message();
                    ASSERT_EQ((*view)->size(), page->entries.size());
                    EXPECT_EQ((*view)->tail(), page->tail);
                    for (std::size_t i = 0; i < page->entries.size(); ++i) {
                        const IndexEntry& e = page->entries[i];
                        const IndexEntry seen = (*view)->entry(i);
                        EXPECT_EQ(seen.key, e.key);
                        EXPECT_EQ(seen.row, e.row);
                        EXPECT_EQ(seen.child, e.child);
                        EXPECT_TRUE((*view)->keyEquals(i, e.key));
                        EXPECT_EQ((*view)->compare(i, e.key, e.row), 0);
                        // The search may stop at an earlier entry that compares equal, so the
                        // position found is at most i and must hold the same key and row.
                        const std::size_t found = (*view)->lowerBound(e.key, e.row);
                        EXPECT_LE(found, i);
                        EXPECT_EQ((*view)->compare(found, e.key, e.row), 0);
                    }
                    // Encodes from the decoded form alone, so whatever decoding had lost would be
                    // missing from the page read back below.
                    auto bytes = encodeIndexPage(*page, (*def)->page);
                    ASSERT_TRUE(bytes) << bytes.status().message();
                    auto again = decodeIndexPage(*bytes, number, **def, name);
                    ASSERT_TRUE(again) << again.status().message();
                    EXPECT_EQ(again->type, page->type);
                    EXPECT_EQ(again->prev, page->prev);
                    EXPECT_EQ(again->next, page->next);
                    EXPECT_EQ(again->tail, page->tail);
                    ASSERT_EQ(again->entries.size(), page->entries.size());
                    // Adds up the entries at full length. This decides whether the page can be
                    // stored without a shared prefix, and which free space is right.
                    std::size_t stored = 0;
                    for (std::size_t i = 0; i < page->entries.size(); ++i) {
                        const auto& a = page->entries[i];
                        const auto& b = again->entries[i];
                        EXPECT_TRUE(a.key == b.key && a.row == b.row && a.child == b.child)
                            << name << " page " << number << " entry " << i;
                        stored += a.key.size() + (page->type == format::kPageIndexNode ? 8 : 4);
                    }
                    // Entries are stored whole unless only prefix compression makes them fit.
                    const std::size_t prefix =
                        format::u16(bytes->data() + format::kIndexPrefixLength);
                    if (stored <= format::kIndexEntryCapacity) {
                        EXPECT_EQ(prefix, 0u);
                    } else {
                        ASSERT_GT(prefix, 0u);
                        // The first entry keeps the prefix and the others leave it out, so it is
                        // saved once per entry except the first: a prefix of 3 bytes over 100
                        // entries saves 297.
                        stored -= prefix * (page->entries.size() - 1);
                        ++mustCompress;
                    }
                    EXPECT_EQ(format::u16(bytes->data() + format::kIndexFreeSpace),
                              format::kIndexEntryCapacity - stored);
                    ++pagesChecked;
                    if (page->type == format::kPageIndexNode) {
                        ++nodesChecked;
                        for (const auto& e : page->entries)
                            pending.push_back(e.child);
                        if (page->tail != 0)
                            pending.push_back(page->tail);
                    }
                }
            }
        }
    }
    EXPECT_GE(pagesChecked, 130u); // every index of every fixture
    // Requires at least one node page and one page that needs compression, as the branches for
    // them would otherwise go untested without notice.
    EXPECT_GE(nodesChecked, 1u);
    EXPECT_GE(mustCompress, 1u);
}

// Fills a page to the last byte, then exceeds it by one, to pin the limit from both sides. After
// that it checks that a shared prefix makes room, and that a row pointer out of range is refused.
TEST(IndexPageEncoding, RefusesEntriesThatDoNotFit) {
    IndexPage page;
    page.type = format::kPageIndexLeaf;
    // Each entry takes 1804 + 4 = 1808 bytes, and the two together take 3616, which is the full
    // capacity. The keys differ in their first byte, so there is no common prefix to fall back on.
    page.entries = {IndexEntry{Bytes(1804, 0x01), RowPointer{5, 1}, 0},
                    IndexEntry{Bytes(1804, 0x02), RowPointer{5, 2}, 0}};
    auto full = encodeIndexPage(page, 2);
    ASSERT_TRUE(full) << full.status().message();
    EXPECT_EQ(format::u16(full->data() + format::kIndexFreeSpace), 0);
    // One byte more makes 3617, and the page cannot be written.
    page.entries[1].key.push_back(0x00);
    EXPECT_EQ(encodeIndexPage(page, 2).status().kind(), Status::Kind::BadValue);
    // Sharing a prefix, the same entries fit again.
    page.entries[0].key.assign(1804, 0x02);
    // At full length these entries would need 1808 + 1810 = 3618 bytes. They share 1804 leading
    // bytes, so the second can be stored in a few bytes.
    page.entries[1].key.assign(1806, 0x02);
    auto compressed = encodeIndexPage(page, 2);
    ASSERT_TRUE(compressed) << compressed.status().message();
    // The decoder gets a table definition with the same page number that was passed to the encoder
    // as the owner.
    TableDef owner;
    owner.page = 2;
    auto decoded = decodeIndexPage(*compressed, 9, owner, "test");
    ASSERT_TRUE(decoded) << decoded.status().message();
    ASSERT_EQ(decoded->entries.size(), 2u);
    EXPECT_EQ(decoded->entries[1].key, page.entries[1].key);
    // Page and row share a 4-byte pointer in which the row takes one byte. 0x1000000 is the first
    // page number that does not fit in the remaining three.
    page.entries = {IndexEntry{{0x7F}, RowPointer{0x1000000, 0}, 0}};
    EXPECT_EQ(encodeIndexPage(page, 2).status().kind(), Status::Kind::BadValue);
}

// The key of every row of every fixture table, built from its values, is the key Access (or
// Jackcess) stored for that row; rows without an entry are those whose key columns are all NULL
// in an index that ignores nulls.
TEST(IndexKeyFor, ReproducesTheStoredKeyOfEveryFixtureRow) {
    std::size_t matched = 0, skipped = 0;
    for (const auto& name : testsupport::allFixtureNames()) {
        REQUIRE_FIXTURE(path, name);
        auto db = openOrFail(path, OpenMode::ReadOnly);
        ASSERT_TRUE(db);
        auto tables = db->userTables();
        ASSERT_TRUE(tables);
        for (const auto& table : *tables) {
            auto def = *db->table(table);
            // Reads the whole table first, so that the rows can be compared with several indexes.
            // The values are stored by column number, as keyFor expects them.
            std::map<RowPointer, ColumnValues> rows;
            TableReader reader(db->pager(), *def);
            ASSERT_TRUE(reader.start());
            while (*reader.next()) {
                auto values = reader.values();
                ASSERT_TRUE(values) << values.status().message();
                ColumnValues& row = rows[reader.rowId()];
                for (std::size_t i = 0; i < def->columns.size(); ++i)
                    row[def->columns[i].number] = (*values)[i];
            }
            for (const auto& index : def->realIndexes) {
                auto stored = scanAll(db->pager(), *def, index);
                // Turns the scan around, from key order to a lookup by row, because the comparison
                // below starts from the rows.
                std::map<RowPointer, Bytes> storedByRow;
                for (const auto& [key, row] : stored)
                    storedByRow[row] = key;
                for (const auto& [where, values] : rows) {
                    // There are three outcomes: an error for a value that cannot be encoded, no
                    // key for a row the index leaves out, and a key that has to match the stored
                    // one byte for byte.
                    auto key = IndexWriter::keyFor(*def, index, values);
                    if (!key) {
                        // Characters beyond Latin-1 have no known code.
                        EXPECT_EQ(key.status().kind(), Status::Kind::BadValue)
                            << key.status().message();
                        ++skipped;
                        continue;
                    }
                    auto found = storedByRow.find(where);
                    // A row without a key must also be missing from the stored index. Finding it
                    // there would mean that the null rule was applied wrongly.
                    if (!key->has_value()) {
                        EXPECT_TRUE(found == storedByRow.end()) << name;
                        continue;
                    }
                    ASSERT_TRUE(found != storedByRow.end()) << name << " " << toUtf8(table);
                    EXPECT_EQ(**key, found->second) << name << " " << toUtf8(table);
                    ++matched;
                }
            }
        }
    }
    // The lower limit shows that enough rows were compared. The upper limit keeps an encoder that
    // refuses too much from passing, since refused rows are skipped above.
    EXPECT_GE(matched, 500u);
    EXPECT_LE(skipped, 20u);
}

// Runs keyFor on altered copies of one table definition. No page is written, so the columns and
// flags of an index can be varied freely.
TEST(IndexKeyFor, AppliesTheNullRulesOfTheIndex) {
    REQUIRE_FIXTURE(path, kTavdata);
    auto db = openOrFail(path, OpenMode::ReadOnly);
    ASSERT_TRUE(db);
    const TableDef def = **db->table("MAAnzeige");
    const std::uint16_t id = columnNumber(def, u"ID"), maid = columnNumber(def, u"MAID"),
                        order = columnNumber(def, u"OrderID");
    const RealIndex& primary = def.realIndexes[realIndexOf(def, u"PrimaryKey")];
    const std::size_t maidIndex = realIndexOf(def, u"MAID");

    // Replaces the columns and flags of the MAID index in a copy of the definition and leaves the
    // other indexes as they are.
    auto withIndex = [&](std::vector<IndexColumn> columns, std::uint8_t flags) {
        TableDef changed = def;
        changed.realIndexes[maidIndex].columns = std::move(columns);
        changed.realIndexes[maidIndex].flags = flags;
        return changed;
    };
    // The flag values differ in single bits. The cases below show their effect: with 0x02 added, a
    // row whose key columns are all NULL gets no entry, and with 0x08 added, a NULL is an error.
    const TableDef plain = withIndex({{maid, true}}, 0x80);
    const TableDef ignoring = withIndex({{maid, true}, {order, false}}, 0x82);
    const TableDef descending = withIndex({{maid, false}}, 0x80);
    const TableDef required = withIndex({{maid, true}}, 0x88);
    const Value null = Null{};

    struct Case {
        const char* what;
        // Held by reference, so the definitions above must outlive the table of cases. The index
        // has to come from the same definition.
        const TableDef& def;
        const RealIndex& index;
        ColumnValues row;
        std::optional<Bytes> key; // nullopt: no entry
        // If this is not Ok, the error is what gets checked and the key field is ignored.
        Status::Kind error = Status::Kind::Ok;
    };
    // A column missing from the row counts as NULL. In "one NULL kept" the value 1 gives 7f 80 00
    // 00 01, and the absent descending OrderID adds ff. The index ignores nulls, yet the row keeps
    // its entry because one of its columns has a value.
    const Case cases[] = {
        {"primary key", def, primary, {{id, std::int64_t{7}}}, Bytes{0x7F, 0x80, 0, 0, 7}},
        {"primary key NULL", def, primary, {{id, null}}, {}, Status::Kind::BadValue},
        {"primary key missing", def, primary, {}, {}, Status::Kind::BadValue},
        {"NULL kept", plain, plain.realIndexes[maidIndex], {{maid, null}}, Bytes{0x00}},
        {"descending",
         descending,
         descending.realIndexes[maidIndex],
         {{maid, std::int64_t{7}}},
         Bytes{0x80, 0x7F, 0xFF, 0xFF, 0xF8}},
        {"all NULL ignored", ignoring, ignoring.realIndexes[maidIndex], {}, std::nullopt},
        {"one NULL kept",
         ignoring,
         ignoring.realIndexes[maidIndex],
         {{maid, std::int64_t{1}}},
         Bytes{0x7F, 0x80, 0, 0, 1, 0xFF}},
        {"required",
         required,
         required.realIndexes[maidIndex],
         {{maid, null}},
         {},
         Status::Kind::BadValue},
        {"wrong type",
         plain,
         plain.realIndexes[maidIndex],
         {{maid, std::u16string(u"x")}},
         {},
         Status::Kind::BadValue},
    };
    for (const auto& c : cases) {
        auto key = IndexWriter::keyFor(c.def, c.index, c.row);
        // Handled first, since a failed result has no key to compare.
        if (c.error != Status::Kind::Ok) {
            EXPECT_EQ(key.status().kind(), c.error) << c.what;
            continue;
        }
        ASSERT_TRUE(key) << c.what << ": " << key.status().message();
        // Compares optionals, so a missing key equals nullopt and differs from an empty key.
        EXPECT_EQ(*key, c.key) << c.what;
    }
}

// Covers two refusals that concern the key as a whole: a key that grows too long, although its
// text has a permitted length, and a sort order that the encoder does not know.
TEST(IndexKeyFor, RefusesKeysItCannotWrite) {
    REQUIRE_FIXTURE(path, kTavdata);
    auto db = openOrFail(path, OpenMode::ReadOnly);
    ASSERT_TRUE(db);
    TableDef def = **db->table("Mitarbeiter");
    const std::size_t userIndex = realIndexOf(def, u"USERID");
    const std::uint16_t user = columnNumber(def, u"USERID");
    // Apostrophes take four bytes each in a key.
    auto tooLong =
        IndexWriter::keyFor(def, def.realIndexes[userIndex], {{user, std::u16string(255, u'\'')}});
    EXPECT_EQ(tooLong.status().kind(), Status::Kind::BadValue);
    // The message has to name USERID, so that the cause can be found in a table with several
    // indexes.
    EXPECT_NE(tooLong.status().message().find("USERID"), std::string::npos);
    // Changes the sort order in the local copy of the definition. The plain text "abc" is then
    // refused because of the column and not because of a character, hence Unsupported instead of
    // BadValue.
    for (auto& column : def.columns)
        if (column.number == user)
            column.sortOrder = 1053;
    auto swedish = IndexWriter::keyFor(def, def.realIndexes[userIndex], {{user, u"abc"}});
    EXPECT_EQ(swedish.status().kind(), Status::Kind::Unsupported);
}

// Thousands of Long keys with duplicates, inserted in random order into an index of the
// reference file, then a third of them removed, then the rest: the tree stays sound throughout
// and after each commit.
TEST(IndexWriter, LongKeysSplitAndShrink) {
    REQUIRE_FIXTURE(fixture, kTavdata);
    WritableCopy copy;
    ASSERT_TRUE(copy.open(fixture, u"MAAnzeige"));
    // Refers into copy.def and is used across two calls of reopen(), which works because reopen()
    // does not replace a definition that is already loaded.
    const RealIndex& index = copy.def.realIndexes[realIndexOf(copy.def, u"MAID")];
    const std::uint16_t maid = columnNumber(copy.def, u"MAID");
    std::set<Entry> expected = scanAll(*copy.txn, copy.def, index);
    ASSERT_EQ(expected.size(), 5u);

    // A fixed seed, so that a failure can be repeated with the same sequence.
    std::mt19937 random(20261230);
    std::vector<Entry> adds;
    for (std::uint32_t i = 0; i < 6000; ++i) {
        // Gives values from -500 to 1999. Drawing 6000 times from 2500 values makes many
        // duplicates. The cast comes before the subtraction because the generator returns an
        // unsigned number, which would wrap below zero.
        const std::int64_t value = static_cast<std::int64_t>(random() % 2500) - 500;
        // Numbers the rows without repetition: i = 450 becomes page 102, row 50. The pairs stay
        // distinct even where keys are equal.
        adds.emplace_back(keyOf(copy.def, index, {{maid, value}}),
                          RowPointer{100 + i / 200, static_cast<std::uint8_t>(i % 200)});
    }
    // The keys are random already, but rows of the same key were created in rising order.
    // Shuffling makes duplicates arrive out of order too.
    std::shuffle(adds.begin(), adds.end(), random);
    {
        // The block ends the writer's life before commit() destroys the transaction it works on.
        IndexWriter writer(*copy.txn, copy.def, index);
        insertAll(writer, expected, adds);
        auto shape = verifyIndex(*copy.txn, copy.def, index, expected);
        EXPECT_EQ(shape.levels.size(), 2u);
        // With the five entries already present there are 6005, at 9 bytes each: 54045 bytes, or
        // at least 15 pages of 3616. Random inserts do not pack pages completely, so 16 is a
        // modest minimum.
        EXPECT_GE(shape.levels.back().size(), 16u);
        removeSome(writer, expected, expected.size() / 3, random);
        verifyIndex(*copy.txn, copy.def, index, expected);
    }
    ASSERT_TRUE(copy.commit());
    ASSERT_TRUE(copy.reopen());
    // Reads through the pager of the newly opened database, so it sees what was committed and
    // nothing that had merely been staged.
    auto shape = verifyIndex(copy.db->pager(), copy.def, index, expected);
    {
        IndexWriter writer(*copy.txn, copy.def, index);
        // A change inside the last leaf (reached through the tail field) touches that page only.
        auto lastLeaf = decodeIndexPage(**copy.txn->page(shape.levels.back().back()),
                                        shape.levels.back().back(), copy.def, "copy");
        // With more than two entries, the leaf cannot become empty through the single remove
        // below.
        ASSERT_TRUE(lastLeaf && lastLeaf->entries.size() > 2);
        // Reuses the first key of the leaf. The new row, on page 5000, sorts behind the rows this
        // test has added for that key.
        const Bytes inside = lastLeaf->entries.front().key;
        // Asserts that the call succeeded, not that the key was new; the key exists, so the value
        // inside the result is false.
        ASSERT_TRUE(writer.insert(inside, RowPointer{5000, 0}));
        // The last leaf is reached through the tail field, so no parent holds a copy of its last
        // entry that would need updating. One staged page is therefore exact.
        EXPECT_EQ(copy.txn->stagedPages(), 1u);
        ASSERT_TRUE(writer.remove(inside, RowPointer{5000, 0}));
        // An upper limit, because removing the entry again restores the former content, and the
        // test leaves open whether the page still counts as staged.
        EXPECT_LE(copy.txn->stagedPages(), 1u);
        removeSome(writer, expected, expected.size(), random);
    }
    expectEmptyRoot(*copy.txn, copy.def, index);
    ASSERT_TRUE(copy.commit());
    ASSERT_TRUE(copy.reopen());
    // Repeats the check after the commit, to show that the emptied tree reached the file.
    expectEmptyRoot(copy.db->pager(), copy.def, index);
}

// Long text keys give a tree of three levels and more, so that node pages split, get linked to
// their neighbours and are freed again; case variants are duplicates of a non-unique index.
TEST(IndexWriter, TextKeysGrowSeveralLevels) {
    REQUIRE_FIXTURE(fixture, kTavdata);
    WritableCopy copy;
    ASSERT_TRUE(copy.open(fixture, u"Mitarbeiter"));
    const RealIndex& index = copy.def.realIndexes[realIndexOf(copy.def, u"USERID")];
    const std::uint16_t user = columnNumber(copy.def, u"USERID");
    std::set<Entry> expected = scanAll(*copy.txn, copy.def, index);

    std::mt19937 random(7);
    // Includes letters with accents and characters such as the apostrophe and the hyphen, which
    // lengthen a key. They all lie within Latin-1, so keyFor can encode them.
    const std::u16string letters = u"abcdefghijklmnopqrstuvwxyz0123456789 äöüéß'-";
    std::vector<std::u16string> texts;
    std::vector<Entry> adds;
    for (std::uint32_t i = 0; i < 3000; ++i) {
        std::u16string text;
        // Each tenth text repeats an earlier one in upper case. The first such round is i = 9,
        // when nine texts exist, so the remainder is never taken by zero.
        if (i % 10 == 9) {
            text = texts[random() % texts.size()];
            // Raises a to z only and leaves accented letters alone. Case does not count in a key,
            // so the result is a duplicate of the chosen text.
            std::transform(text.begin(), text.end(), text.begin(), [](char16_t c) {
                return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
            });
        } else {
            // Lengths run from 150 to 209, below the 255 characters a text key considers, so no
            // part of a text is cut off.
            const std::size_t length = 150 + random() % 60;
            for (std::size_t k = 0; k < length; ++k)
                text.push_back(letters[random() % letters.size()]);
        }
        texts.push_back(text);
        adds.emplace_back(keyOf(copy.def, index, {{user, text}}),
                          RowPointer{200 + i / 100, static_cast<std::uint8_t>(i % 100)});
    }
    IndexWriter writer(*copy.txn, copy.def, index);
    insertAll(writer, expected, adds);
    auto grown = verifyIndex(*copy.txn, copy.def, index, expected);
    EXPECT_GE(grown.levels.size(), 3u);
    // With three pages on the level below the root, at least one has neighbours on both sides, so
    // links in the middle of a chain are checked too.
    EXPECT_GE(grown.levels[1].size(), 3u);
    removeSome(writer, expected, expected.size() / 3, random);
    verifyIndex(*copy.txn, copy.def, index, expected);
    // Emptied pages are freed, and the root takes the content of its only child, so that the
    // tree gives up its levels again: here all but the first leaf are emptied.
    std::vector<Entry> rest(std::next(expected.begin(), 5), expected.end());
    // Spares the first five entries and shuffles the others. That is why the loop below is written
    // out: removeSome picks from the whole set.
    std::shuffle(rest.begin(), rest.end(), random);
    for (const auto& [key, row] : rest) {
        ASSERT_TRUE(writer.remove(key, row));
        expected.erase({key, row});
    }
    // A single page means that the root has become a leaf again, with the five remaining entries
    // in it.
    EXPECT_EQ(verifyIndex(*copy.txn, copy.def, index, expected).pages(), 1u);
    // Continues from the collapsed tree down to nothing, which checks that the writer still works
    // after the root has changed its type.
    removeSome(writer, expected, expected.size(), random);
    expectEmptyRoot(*copy.txn, copy.def, index);
    ASSERT_TRUE(copy.commit());
}

// A tree Access wrote (a node root whose only stored child holds 510 prefix-compressed
// entries, the rest in its tail page) takes inserts and deletes like one of ours.
TEST(IndexWriter, ChangesATreeAccessWrote) {
    REQUIRE_FIXTURE(fixture, "real-mdb/compIndexTestV2000.mdb");
    WritableCopy copy;
    ASSERT_TRUE(copy.open(fixture, u"Table1"));
    const RealIndex& index = copy.def.realIndexes[realIndexOf(copy.def, u"CD_AGENTE")];
    // The rest of the test assumes a descending index, so it stops if the fixture does not provide
    // one.
    ASSERT_FALSE(index.columns.front().ascending);
    std::set<Entry> expected = scanAll(*copy.txn, copy.def, index);
    // Pins the starting point: 512 entries on two levels, before anything is changed.
    ASSERT_EQ(expected.size(), 512u);
    ASSERT_EQ(verifyIndex(*copy.txn, copy.def, index, expected).levels.size(), 2u);

    std::mt19937 random(4711);
    std::vector<Entry> adds;
    for (std::uint32_t i = 0; i < 1500; ++i) {
        // Gives values from -50000 to 49999, so new keys fall in front of, between and behind
        // those already stored.
        const std::int64_t value = static_cast<std::int64_t>(random() % 100000) - 50000;
        adds.emplace_back(keyOf(copy.def, index, {{index.columns.front().columnNumber, value}}),
                          RowPointer{400 + i / 100, static_cast<std::uint8_t>(i % 100)});
    }
    IndexWriter writer(*copy.txn, copy.def, index);
    // The inserts have to reach into the compressed page. Its entries must come out whole when it
    // is split or written again, which the next check confirms.
    insertAll(writer, expected, adds);
    verifyIndex(*copy.txn, copy.def, index, expected);
    removeSome(writer, expected, expected.size() / 3, random);
    verifyIndex(*copy.txn, copy.def, index, expected);
    ASSERT_TRUE(copy.commit());
    ASSERT_TRUE(copy.reopen());
    // The final check uses the reopened file, so the mixture of old and new pages must be readable
    // from disk as well.
    verifyIndex(copy.db->pager(), copy.def, index, expected);
}

// A descending column before an ascending one, both with NULLs: the index returns the rows in
// the order of the values (descending NULL last, ascending NULL first).
TEST(IndexWriter, DescendingMultiColumnKeys) {
    REQUIRE_FIXTURE(fixture, kTavdata);
    WritableCopy copy;
    ASSERT_TRUE(copy.open(fixture, u"MAAnzeige"));
    const std::uint16_t maid = columnNumber(copy.def, u"MAID"),
                        order = columnNumber(copy.def, u"OrderID");
    // Not const, because the key columns are exchanged below once the index is empty.
    RealIndex& index = copy.def.realIndexes[realIndexOf(copy.def, u"AnzeigeMAID")];
    IndexWriter writer(*copy.txn, copy.def, index);
    // Start from an empty root: the stored entries belong to the old key columns.
    for (const auto& [key, row] : scanAll(*copy.txn, copy.def, index))
        ASSERT_TRUE(writer.remove(key, row));
    expectEmptyRoot(*copy.txn, copy.def, index);
    // MAID descending, then OrderID ascending. From here on keys are built for these columns,
    // although the file still describes the old ones.
    index.columns = {{maid, false}, {order, true}};

    std::mt19937 random(99);
    // Remembers the plain values of each row, so that the order can be judged without looking at
    // any encoded key.
    std::map<RowPointer, std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>>> rows;
    std::vector<Entry> adds;
    for (std::uint32_t i = 0; i < 3000; ++i) {
        std::optional<std::int64_t> a, b;
        // About one value in eight stays NULL, in either column, so rows with one NULL and with
        // two both occur. MAID runs from -50 to 50 and OrderID from 0 to 30, which leaves many
        // equal pairs.
        if (random() % 8 != 0)
            a = static_cast<std::int64_t>(random() % 101) - 50;
        if (random() % 8 != 0)
            b = static_cast<std::int64_t>(random() % 31);
        const RowPointer row{300 + i / 150, static_cast<std::uint8_t>(i % 150)};
        rows[row] = {a, b};
        ColumnValues values{{maid, a ? Value{*a} : Value{Null{}}},
                            {order, b ? Value{*b} : Value{Null{}}}};
        adds.emplace_back(keyOf(copy.def, index, values), row);
    }
    std::set<Entry> expected;
    insertAll(writer, expected, adds);
    verifyIndex(*copy.txn, copy.def, index, expected);

    // Rank of a value in the index order.
    auto rank = [&](RowPointer row) {
        // Turns the wanted order into a tuple that sorts upwards. The descending value is negated,
        // so 50 becomes -50 and comes first. NULL becomes 1000, beyond any negated value, and
        // therefore comes last. In the ascending column NULL becomes -1, just below the smallest
        // value 0. Equal values are ordered by row.
        const auto& [a, b] = rows.at(row);
        return std::make_tuple(a ? -*a : 1000, b ? *b : -1, row);
    };
    std::vector<RowPointer> scanned;
    IndexReader reader(*copy.txn, copy.def, index);
    // Collects the rows alone, since the order is to be judged by their values.
    ASSERT_TRUE(reader.scan([&](const IndexEntry& e) {
        scanned.push_back(e.row);
        return true;
    }));
    ASSERT_EQ(scanned.size(), rows.size());
    // Confirms the order independently of the key encoder. verifyIndex compares encoded bytes with
    // encoded bytes and would not notice an error made in both.
    EXPECT_TRUE(std::is_sorted(scanned.begin(), scanned.end(),
                               [&](RowPointer x, RowPointer y) { return rank(x) < rank(y); }));

    removeSome(writer, expected, expected.size() / 3, random);
    verifyIndex(*copy.txn, copy.def, index, expected);
}

// A unique index refuses a second entry of a key before anything changes; the caller can ask
// first. Keys appended in ascending order (autonumbers) fill their pages.
TEST(IndexWriter, UniqueIndexRefusesDuplicates) {
    REQUIRE_FIXTURE(fixture, kTavdata);
    WritableCopy copy;
    ASSERT_TRUE(copy.open(fixture, u"Stati"));
    const RealIndex& index = copy.def.realIndexes[realIndexOf(copy.def, u"PrimaryKey")];
    const std::uint16_t id = columnNumber(copy.def, u"ID");
    // Shortens the building of keys for the ID column, the single value that varies in this test.
    auto key = [&](std::int64_t value) { return keyOf(copy.def, index, {{id, value}}); };
    std::set<Entry> expected = scanAll(*copy.txn, copy.def, index);
    ASSERT_EQ(expected.size(), 4u);
    IndexWriter writer(*copy.txn, copy.def, index);

    EXPECT_TRUE(*writer.contains(key(2)));
    EXPECT_FALSE(*writer.contains(key(99)));
    // The byte 00 is the key of an ascending NULL. It is not stored here, so the answer must be a
    // plain no and not an error.
    EXPECT_FALSE(*writer.contains(Bytes{0x00}));
    // Key 2 exists with another row, so the insert is a conflict. The message must name the index.
    auto duplicate = writer.insert(key(2), RowPointer{500, 3});
    EXPECT_EQ(duplicate.status().kind(), Status::Kind::Conflict);
    EXPECT_NE(duplicate.status().message().find("PrimaryKey"), std::string::npos);
    // Inserting exactly the same key and row again is refused as well; a repeated insert is not
    // treated as done already.
    auto twice = writer.insert(expected.begin()->first, expected.begin()->second);
    EXPECT_EQ(twice.status().kind(), Status::Kind::Conflict);
    // Removing an entry that is not there counts as a damaged index, whether the key is missing
    // or, as on the next line, is stored for a different row.
    EXPECT_EQ(writer.remove(key(99), RowPointer{500, 3}).kind(), Status::Kind::Corrupt);
    EXPECT_EQ(writer.remove(key(2), RowPointer{500, 3}).kind(), Status::Kind::Corrupt);
    // No refused call may have staged a page, so the transaction is as it was at the start.
    EXPECT_EQ(copy.txn->stagedPages(), 0u);
    verifyIndex(*copy.txn, copy.def, index, expected);

    std::vector<Entry> adds;
    // Adds 4000 keys from 5 to 4004 in rising order, the pattern in which a split down the middle
    // would leave the pages half empty.
    for (std::int64_t value = 5; value < 4005; ++value)
        adds.emplace_back(key(value), RowPointer{static_cast<std::uint32_t>(600 + value / 100),
                                                 static_cast<std::uint8_t>(value % 100)});
    insertAll(writer, expected, adds);
    auto shape = verifyIndex(*copy.txn, copy.def, index, expected);
    // The smallest possible number of leaves, rounded up. With the four old entries there are 4004
    // at 9 bytes, 36036 bytes in all, which need 10 pages of 3616. One more is allowed, whereas
    // half-filled pages would need about twice as many.
    const std::size_t minimum =
        (expected.size() * 9 + format::kIndexEntryCapacity - 1) / format::kIndexEntryCapacity;
    EXPECT_LE(shape.levels.back().size(), minimum + 1);
    // Tries a duplicate once more, now that the search has to pass through a node page.
    EXPECT_EQ(writer.insert(key(4000), RowPointer{900, 0}).status().kind(), Status::Kind::Conflict);
}

// Rows whose key columns are all NULL are exempt from uniqueness; partly filled keys are not.
TEST(IndexWriter, UniqueIndexAcceptsSeveralNullKeys) {
    REQUIRE_FIXTURE(fixture, kTavdata);
    WritableCopy copy;
    ASSERT_TRUE(copy.open(fixture, u"MAAnzeige"));
    RealIndex& index = copy.def.realIndexes[realIndexOf(copy.def, u"OrderID")];
    // Makes the index unique in the test's own definition, which is the one the writer is given.
    index.flags |= format::kIndexFlagUnique;
    const std::uint16_t order = columnNumber(copy.def, u"OrderID");
    std::set<Entry> expected = scanAll(*copy.txn, copy.def, index);
    ASSERT_EQ(expected.size(), 5u); // OrderID is NULL in every row
    IndexWriter writer(*copy.txn, copy.def, index);

    const Bytes null = keyOf(copy.def, index, {{order, Null{}}});
    // contains answers yes although a further NULL key would be accepted. A caller that asks first
    // has to treat such keys separately, with isAllNullKey.
    EXPECT_TRUE(*writer.contains(null));
    auto another = writer.insert(null, RowPointer{700, 1});
    ASSERT_TRUE(another) << another.status().message();
    // False because the key is present already. On a unique index this combination of success and
    // false is possible for an all-NULL key; the second insert of 7 below ends in a conflict
    // instead.
    EXPECT_FALSE(*another);
    const Bytes seven = keyOf(copy.def, index, {{order, std::int64_t{7}}});
    EXPECT_TRUE(IndexWriter::isAllNullKey(index, null));
    EXPECT_FALSE(IndexWriter::isAllNullKey(index, seven));
    // The first row with the value 7 is accepted and reported as new.
    EXPECT_TRUE(*writer.insert(seven, RowPointer{700, 2}));
    EXPECT_EQ(writer.insert(seven, RowPointer{700, 3}).status().kind(), Status::Kind::Conflict);
    // These inserts did not go through insertAll, so the two accepted entries are added to the
    // expected set by hand. The refused one is left out.
    expected.emplace(null, RowPointer{700, 1});
    expected.emplace(seven, RowPointer{700, 2});
    verifyIndex(*copy.txn, copy.def, index, expected);
}

} // namespace
