/*
 * Cross-checks the structures of a Jet database file and collects contradictions in a report
 * instead of stopping at the first. The checker claims the fixed pages, reads the database-wide
 * map and then takes the tables one by one: definition, page maps, long values, rows and finally
 * indexes, whose keys are recomputed from the rows just read. Along the way the pages found in use
 * are claimed under a role, and slot tables and the users of map rows and fragments are remembered
 * across tables. The closing page accounting depends on those claims, so it must run after the
 * last table.
 */
#include "db/jet/check.h"

#include "db/jet/data_page.h"
#include "db/jet/index_key.h"
#include "db/jet/index_reader.h"
#include "db/jet/row.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace jet {

using namespace format;

namespace {

// A badly damaged index could otherwise bury everything else in the report.
constexpr int kMaxProblemsPerIndex = 20;
// Deeper than any B-tree a 2 GiB file can hold; guards against loops through node pages.
constexpr int kMaxIndexDepth = 32;

// Roles are compared as text by claim(). All usage-map rows share the one holder role, so a page
// that carries the maps of several tables can be claimed repeatedly without counting as a
// conflict.
const std::string kHeaderRole = "the database header";
const std::string kGlobalMapRole = "the database-wide page map";
const std::string kHolderRole = "usage-map rows";

std::string rowText(RowPointer p) {
    return "row " + std::to_string(p.row) + " of page " + std::to_string(p.page);
}

// Shows at most 32 bytes so that a long key cannot flood a message. A key of 40 bytes gives 32
// pairs of digits followed by ` ... (40 bytes)`, and no bytes at all give `(empty)`.
std::string hexText(const Bytes& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    constexpr std::size_t kShown = 32;
    std::string out;
    for (std::size_t i = 0; i < bytes.size() && i < kShown; ++i) {
        if (i > 0)
            out.push_back(' ');
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 0x0F]);
    }
    if (bytes.size() > kShown)
        out += " ... (" + std::to_string(bytes.size()) + " bytes)";
    return out.empty() ? "(empty)" : out;
}

// Takes four bits at a time from bit 15 down to bit 0, so there are four digits with leading
// zeros, 5 giving `0x0005`; higher bits are ignored.
std::string hex16(std::uint32_t value) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "0x";
    for (int shift = 12; shift >= 0; shift -= 4)
        out.push_back(digits[(value >> shift) & 0x0F]);
    return out;
}

// The order of index entries: key bytes first, the row pointer as tie-breaker. A key that is the
// beginning of another sorts before it, so 7F 01 comes before 7F 01 00. Zero means the same key
// and the same row, which the caller treats as out of order too.
int compareEntries(const Bytes& keyA, RowPointer rowA, const Bytes& keyB, RowPointer rowB) {
    auto order =
        std::lexicographical_compare_three_way(keyA.begin(), keyA.end(), keyB.begin(), keyB.end());
    if (order < 0)
        return -1;
    if (order > 0)
        return 1;
    if (rowA == rowB)
        return 0;
    return rowA < rowB ? -1 : 1;
}

// One row as the check saw it; the values of indexed columns are kept to recompute keys.
struct RowRecord {
    std::vector<Value> values; // per column of the definition; only indexed ones are filled
    // Stays false until the row has been split into fields, and becomes false again when an
    // indexed column cannot be read. Until it is true `values` may be empty, so it has to be
    // tested before they are indexed.
    bool keyValuesOk = false;
};

// What the checks of one table hand on to each other. checkTable fills the definition and the
// indexed columns, then the owned pages; the long-value maps and the row scan add their parts, and
// the index checks read the result.
struct TableState {
    TableDef def;
    std::string label; // "table X"
    bool system = false;
    std::set<std::uint32_t> ownedPages; // listed pages that are data pages of this table
    // A moved row is filed under the position of its header, not of its data, because index
    // entries name the header.
    std::map<RowPointer, RowRecord> rows;
    // Column numbers as the definition assigns them, not positions in its column list.
    std::set<std::uint16_t> indexedColumns;
    std::map<std::uint16_t, std::set<std::uint32_t>> longValuePages; // per column number
};

// Page lists are compared with binary searches, so `pages` must stay sorted. A page with a clear
// bit and a page the map has no bit for are both missing from `pages`; `covered` tells them apart.
struct MapData {
    std::vector<std::uint32_t> pages; // listed pages inside the file, ascending
    std::vector<bool> covered;        // per page of the file: the map has a bit for it
};

// A link of 0 means that there is no neighbour on that side.
struct PageLinks {
    std::uint32_t page = 0, prev = 0, next = 0;
};

// The record of one pass through an index tree. walk() fills it from left to right, and the link
// and entry checks afterwards rely on that order.
struct IndexWalk {
    const TableState* table = nullptr;
    const RealIndex* index = nullptr;
    std::string label;
    // Pages are entered before they are read, which is what stops a tree that loops. Later the set
    // is compared with the index's usage map.
    std::set<std::uint32_t> reached;
    std::vector<std::vector<PageLinks>> nodeLevels; // node pages per depth, in tree order
    std::vector<PageLinks> leaves;                  // in tree order
    std::vector<std::pair<std::uint32_t, IndexEntry>> entries; // leaf page, entry; tree order
    // -1 until the first leaf is met; its depth then is the measure for the other leaves.
    int leafDepth = -1;
    // Counts the problems beyond the limit as well, so that the number of unlisted ones can be
    // given at the end.
    int problems = 0;
};

// Holds the state of one check of one database. It keeps references to the database and its pager,
// which must outlive it, and run() moves the report out, so an instance serves for a single run.
// `pageCount_` has to stay declared before `claims_`, whose size is initialised from it.
class Checker {
public:
    explicit Checker(Database& db)
        : db_(db), pager_(db.pager()), pageCount_(db.pager().pageCount()), claims_(pageCount_) {}

    Result<CheckReport> run();

private:
    // A problem is a contradiction in the file; a note is an oddity that is tolerated or a key
    // that could not be verified. Which of the two a finding becomes is decided where it is found.
    void problem(std::string text) { report_.problems.push_back(std::move(text)); }
    void note(std::string text) { report_.notes.push_back(std::move(text)); }
    std::string plain(const Status& status) const;

    PageRef load(std::uint32_t number, const std::string& who);
    bool claim(std::uint32_t page, const std::string& role);
    const std::vector<SlotInfo>* layout(std::uint32_t number, const PageData& page,
                                        const std::string& who);
    std::optional<MapData> readMap(RowPointer where, const std::string& owner, bool global);

    void checkTable(const CatalogEntry& entry);
    void checkDefinitionPages(const TableState& t);
    void checkLongValueMaps(TableState& t);
    void scanRows(TableState& t);
    void decodeRow(TableState& t, RowPointer id, std::span<const std::uint8_t> bytes,
                   std::int64_t& maxAutoNumber, bool& haveAutoNumber);
    bool checkLongValue(TableState& t, const Column& c, std::span<const std::uint8_t> field,
                        const std::string& where);
    bool fragment(TableState& t, const Column& c, RowPointer at, const std::string& where,
                  PageRef& page, std::span<const std::uint8_t>& bytes);
    void noteUnusedFragments(const TableState& t);

    void checkIndex(TableState& t, std::size_t number);
    std::optional<IndexEntry> walk(IndexWalk& w, std::uint32_t page, int depth, bool root);
    void indexProblem(IndexWalk& w, std::string text);
    void checkIndexLinks(IndexWalk& w);
    void checkIndexEntries(IndexWalk& w);
    std::string whyNotARow(const TableState& t, RowPointer row);

    void checkPageAccounting(const std::optional<MapData>& global);

    Database& db_;
    Pager& pager_;
    std::uint32_t pageCount_;
    CheckReport report_;
    std::vector<std::string> claims_; // role per page; empty: not used by anything
    // An entry without a value marks a page whose slot table was found damaged. Later visits then
    // get no layout, and the damage is not reported again.
    std::map<std::uint32_t, std::optional<std::vector<SlotInfo>>> layouts_;
    // The first user of each map row and of each long-value fragment, kept across all tables so
    // that a second user can be reported together with the first.
    std::map<RowPointer, std::string> mapRowUsers_;
    std::map<RowPointer, std::string> fragmentUsers_;
    std::set<std::uint32_t> tablePages_;
};

// Strips the file name the pager puts in front of its messages; the report is about a single file,
// and its lines name the table or page instead.
std::string Checker::plain(const Status& status) const {
    const std::string prefix = pager_.fileName() + ": ";
    const std::string& m = status.message();
    if (m.compare(0, prefix.size(), prefix) == 0)
        return m.substr(prefix.size());
    return m;
}

// A failed read becomes a problem and a null reference, so callers just skip what depended on the
// page. `who` says on whose behalf the page was wanted.
PageRef Checker::load(std::uint32_t number, const std::string& who) {
    auto page = pager_.page(number);
    if (!page) {
        problem(who + ": " + plain(page.status()));
        return nullptr;
    }
    return *page;
}

// Records what a page is used for. Claiming it again under the same role is accepted; under a
// different one the first role stays, the conflict is reported and false tells the caller to leave
// the page alone. If page 12 is a data page of one table and an index then claims it, the page
// remains the table's.
bool Checker::claim(std::uint32_t page, const std::string& role) {
    if (page >= pageCount_) {
        problem(role + ": page " + std::to_string(page) + " lies beyond the end of the file (" +
                std::to_string(pageCount_) + " pages)");
        return false;
    }
    std::string& current = claims_[page];
    if (current.empty() || current == role) {
        current = role;
        return true;
    }
    problem("page " + std::to_string(page) + " is claimed twice: as " + current + " and as " +
            role);
    return false;
}

// The slot table of a data page, checked once per page: offsets inside the page, each row ending
// where the one before it starts (4.3), and the free-space field equal to the formula of 2.2.
const std::vector<SlotInfo>* Checker::layout(std::uint32_t number, const PageData& page,
                                             const std::string& who) {
    auto cached = layouts_.find(number);
    if (cached != layouts_.end())
        return cached->second ? &*cached->second : nullptr;
    // Creates the cache entry without a value before anything is tested, so an early return below
    // leaves the page marked as damaged. The pointers handed out stay valid while other pages are
    // added, because a std::map does not move its elements.
    auto& entry = layouts_[number];
    const std::string where = who + ", page " + std::to_string(number);
    const std::size_t count = u16(page.data() + kDataRowCount);
    const std::size_t tableEnd = kDataSlotTable + 2 * count;
    if (tableEnd > kPageSize) {
        problem(where + ": claims " + std::to_string(count) +
                " row slots, more than fit on a page");
        return nullptr;
    }
    // Not fatal: the offsets can still be read, so the page stays usable, and the loops that turn
    // slot numbers into row pointers stop at 0xFF by themselves.
    if (count > kMaxSlotsPerPage)
        problem(where + ": has " + std::to_string(count) +
                " row slots; row numbers are one byte, so at most 255 are addressable");
    std::vector<SlotInfo> slots;
    // Starts at the page size so that a page without rows is expected to be free from the end of
    // its slot table to the end of the page.
    std::size_t lowest = kPageSize;
    for (std::size_t i = 0; i < count; ++i) {
        SlotInfo s;
        s.raw = u16(page.data() + kDataSlotTable + 2 * i);
        s.start = s.raw & kSlotOffsetMask;
        // Rows are stacked downwards from the end of the page. With 4096-byte pages and starts of
        // 4000 and 3900, row 0 takes bytes 4000 to 4095 and row 1 bytes 3900 to 3999. Two equal
        // starts are allowed and make the later row empty; a start above its end or inside the
        // slot table makes the whole page unusable, since later rows are measured from it.
        s.end = i == 0 ? kPageSize : slots.back().start;
        if (s.start > kPageSize || s.start > s.end || s.start < tableEnd) {
            problem(where + ": row " + std::to_string(i) + " starts at " + std::to_string(s.start) +
                    ", outside " + std::to_string(tableEnd) + ".." + std::to_string(s.end) +
                    " (slot value " + hex16(s.raw) + ")");
            return nullptr;
        }
        lowest = std::min(lowest, s.start);
        slots.push_back(s);
    }
    // The gap between the slot table and the lowest row: a table ending at 20 and a lowest start
    // of 3900 leave 3880 bytes. A wrong field is reported, but the rows remain readable, so the
    // layout is still kept.
    const std::size_t expected = lowest - tableEnd;
    const std::size_t stored = u16(page.data() + kDataFreeSpace);
    if (stored != expected)
        problem(where + ": the free-space field says " + std::to_string(stored) +
                " bytes, the rows leave " + std::to_string(expected));
    entry = std::move(slots);
    return &*entry;
}

// Reads a usage map into a page list. No value means that the map could not be read, and callers
// then skip their comparisons; a null pointer instead gives a valid map that lists and covers
// nothing. `global` marks the database-wide map, which may list pages beyond the end of the file.
std::optional<MapData> Checker::readMap(RowPointer where, const std::string& owner, bool global) {
    MapData out;
    out.covered.assign(pageCount_, false);
    if (where.isNull())
        return out; // "no map" (3.10): an empty one
    const std::string mapName = "the usage map of " + owner;
    if (where.page >= pageCount_) {
        problem(mapName + " is said to be on page " + std::to_string(where.page) +
                ", beyond the end of the file");
        return std::nullopt;
    }
    // Page 1 holds the database-wide map and one more map row; it is accounted for already.
    if (where.page != 1)
        claim(where.page, kHolderRole);
    PageRef page = load(where.page, mapName);
    if (!page)
        return std::nullopt;
    const std::string holder = "page " + std::to_string(where.page);
    if ((*page)[0] != kPageData) {
        problem(mapName + " is said to be on " + holder + ", which is not a data page (type " +
                std::to_string((*page)[0]) + ")");
        return std::nullopt;
    }
    // Page 1 names itself as owner, while other pages with map rows are expected to have 0 there.
    // A different value is reported without giving up on the map.
    const std::uint32_t expectedOwner = where.page == 1 ? 1 : 0;
    const std::uint32_t ownerField = u32(page->data() + kDataOwner);
    if (ownerField != expectedOwner)
        problem(holder + " holds " + mapName + " but its owner field is " +
                std::to_string(ownerField) + ", not " + std::to_string(expectedOwner));
    const auto* slots = layout(where.page, *page, "usage-map rows");
    if (!slots)
        return std::nullopt;
    if (where.row >= slots->size()) {
        problem(mapName + " is said to be " + rowText(where) + ", which does not exist");
        return std::nullopt;
    }
    // The two top bits of a slot value are flags, and a map must be in a row that has neither of
    // them set.
    const SlotInfo& slot = (*slots)[where.row];
    if ((slot.raw & 0xC000) != 0) {
        problem(mapName + " is said to be " + rowText(where) + ", which is not a live row (slot " +
                hex16(slot.raw) + ")");
        return std::nullopt;
    }
    // The owner text includes the purpose of the map. A table whose owned map and free-space map
    // are the same row is therefore reported as well, not just two tables sharing one.
    auto [user, fresh] = mapRowUsers_.emplace(where, owner);
    if (!fresh && user->second != owner)
        problem(rowText(where) + " is the usage map of both " + user->second + " and " + owner);
    std::span<const std::uint8_t> row(page->data() + slot.start, slot.end - slot.start);
    if (row.empty()) {
        problem(mapName + " (" + rowText(where) + ") is an empty row");
        return std::nullopt;
    }

    std::uint64_t beyondEnd = 0;
    // Bit k of byte b stands for page first + 8 * b + k, lowest bit first: with a first page of
    // 100, bit 3 of byte 2 is page 119. The sum is formed in 64 bits because a damaged start page
    // near the 32-bit limit would otherwise wrap round to small page numbers. Clear bits count as
    // covered too, and beyond the end of the file set bits are counted but not listed.
    auto addBits = [&](std::uint64_t first, std::span<const std::uint8_t> bitmap) {
        for (std::size_t byte = 0; byte < bitmap.size(); ++byte) {
            for (unsigned bit = 0; bit < 8; ++bit) {
                const std::uint64_t p = first + byte * 8 + bit;
                const bool set = (bitmap[byte] >> bit) & 1u;
                if (p < pageCount_) {
                    out.covered[p] = true;
                    if (set)
                        out.pages.push_back(static_cast<std::uint32_t>(p));
                } else if (set) {
                    ++beyondEnd;
                }
            }
        }
    };
    if (row[0] == kUsageMapInline) {
        // An inline map is a type byte, a four-byte first page and then the bitmap. Exactly five
        // bytes are accepted and cover no page.
        if (row.size() < 5) {
            problem(mapName + " (" + rowText(where) + ") is too short for an inline map");
            return std::nullopt;
        }
        addBits(u32(row.data() + 1), row.subspan(5));
    } else if (row[0] == kUsageMapReference) {
        // After the type byte come four-byte page numbers, so a row of 69 bytes has 17 of them; a
        // remainder of fewer than four bytes is ignored.
        const std::size_t count = (row.size() - 1) / 4;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t bitmapPage = u32(row.data() + 1 + 4 * i);
            // A zero means there is no bitmap page for this stretch, whose pages stay uncovered.
            // The position i still counts, because it determines the first page of each later
            // bitmap.
            if (bitmapPage == 0)
                continue;
            const std::string role = "usage-map bitmap page of " + owner;
            if (!claim(bitmapPage, role))
                continue;
            PageRef bits = load(bitmapPage, role);
            if (!bits)
                continue;
            if ((*bits)[0] != kPageUsageBitmap) {
                problem(role + ", page " + std::to_string(bitmapPage) +
                        ": not a usage-map bitmap page (type " + std::to_string((*bits)[0]) + ")");
                continue;
            }
            // The bitmap begins after the four-byte head of the page. The cast keeps the product
            // in 64 bits.
            addBits(static_cast<std::uint64_t>(i) * kUsageBitmapPageBits,
                    std::span<const std::uint8_t>(bits->data() + 4, kPageSize - 4));
        }
    } else {
        problem(mapName + " (" + rowText(where) + ") has the unknown map type " +
                std::to_string(row[0]));
        return std::nullopt;
    }
    // The database-wide map marks pages beyond the end as free (6.4); any other map that lists
    // one points at nothing.
    if (beyondEnd > 0 && !global)
        problem(mapName + " lists " + std::to_string(beyondEnd) +
                " page(s) beyond the end of the file");
    std::sort(out.pages.begin(), out.pages.end());
    out.pages.erase(std::unique(out.pages.begin(), out.pages.end()), out.pages.end());
    return out;
}

// Works out how many bytes of the definition each page of its chain should hold and compares the
// free-space fields with that. The first page is filled up to the page size, later ones after
// their continuation header.
void Checker::checkDefinitionPages(const TableState& t) {
    // The free field of a TDEF page is 8 less than the real free space (3.1).
    std::size_t remaining = u32(t.def.definition.data() + kTdefLength);
    for (std::size_t k = 0; k < t.def.pageChain.size(); ++k) {
        const std::uint32_t number = t.def.pageChain[k];
        claim(number, "definition of " + t.label);
        PageRef page = load(number, t.label);
        if (!page)
            continue;
        const std::size_t capacity = k == 0 ? kPageSize : kPageSize - kTdefContinuationHeader;
        const std::size_t used = std::min(remaining, capacity);
        remaining -= used;
        const std::size_t onPage = k == 0 ? used : kTdefContinuationHeader + used;
        // With 4096-byte pages and an 8-byte continuation header, a length of 5000 fills the first
        // page, whose field must be 0. The second holds 904 bytes, 912 with its header, so 4096 -
        // 912 - 8 = 3176 is expected. The comparison comes first because the unsigned subtraction
        // would wrap on a nearly full page.
        const std::size_t expected = onPage + 8 >= kPageSize ? 0 : kPageSize - onPage - 8;
        const std::size_t stored = u16(page->data() + kDataFreeSpace);
        if (stored != expected)
            problem("definition of " + t.label + ", page " + std::to_string(number) +
                    ": the free-space field says " + std::to_string(stored) + ", expected " +
                    std::to_string(expected));
        if (k > 0 && used == 0)
            note("definition of " + t.label + ", page " + std::to_string(number) +
                 ": a continuation page that holds none of the definition");
    }
}

// Collects the pages that hold each column's memo and OLE data. It has to run before the rows are
// scanned, since fragment() looks up the page of each long value in these sets.
void Checker::checkLongValueMaps(TableState& t) {
    for (const auto& maps : t.def.longValueMaps) {
        const Column* column = t.def.columnByNumber(maps.columnNumber);
        const std::string name =
            column ? toUtf8(column->name) : "number " + std::to_string(maps.columnNumber);
        const std::string owner = "column " + name + " of " + t.label;
        if (!column || !column->isLongValue())
            note(t.label + ": long-value maps for column " + name +
                 ", which is not a memo or OLE column");
        auto owned = readMap(maps.owned, owner + " (long-value pages)", false);
        auto free = readMap(maps.free, owner + " (long-value pages with free space)", false);
        if (!owned)
            continue;
        auto& pages = t.longValuePages[maps.columnNumber];
        for (std::uint32_t p : owned->pages) {
            const std::string role = "long-value page of " + owner;
            if (!claim(p, role))
                continue;
            // Entered before the page is inspected: if it turns out to be of the wrong type,
            // values on it are reported for that but not for missing from the map as well.
            pages.insert(p);
            PageRef page = load(p, role);
            if (!page)
                continue;
            // Long-value pages have a signature where a table's data page names its table, so the
            // owner field alone tells the two apart.
            if ((*page)[0] != kPageData || u32(page->data() + kDataOwner) != kLvalSignature) {
                problem(role + ", page " + std::to_string(p) + ": not a long-value page (type " +
                        std::to_string((*page)[0]) + ", owner field " +
                        std::to_string(u32(page->data() + kDataOwner)) + ")");
                continue;
            }
            // Called for the problems it reports and for the cached slots, which
            // noteUnusedFragments reads later.
            layout(p, *page, role);
        }
        if (free)
            for (std::uint32_t p : free->pages)
                if (!std::binary_search(owned->pages.begin(), owned->pages.end(), p))
                    problem(owner + ": page " + std::to_string(p) +
                            " is in the long-value free-space map but not in the long-value map");
    }
}

// Finds the bytes of one piece of a long value and records who uses it. On success `bytes` points
// into the page that `page` refers to, so the caller must hold on to `page` while it reads them. A
// page missing from the column's map is reported but still followed; the other faults return
// false.
bool Checker::fragment(TableState& t, const Column& c, RowPointer at, const std::string& where,
                       PageRef& page, std::span<const std::uint8_t>& bytes) {
    if (at.page >= pageCount_) {
        problem(where + ": the long value points at page " + std::to_string(at.page) +
                ", beyond the end of the file");
        return false;
    }
    const auto& pages = t.longValuePages[c.number];
    if (!pages.count(at.page))
        problem(where + ": the long value uses " + rowText(at) +
                ", on a page that is not in the column's long-value map");
    page = load(at.page, where);
    if (!page)
        return false;
    if ((*page)[0] != kPageData || u32(page->data() + kDataOwner) != kLvalSignature) {
        problem(where + ": the long value uses " + rowText(at) +
                ", but that page is not a long-value page");
        return false;
    }
    const auto* slots = layout(at.page, *page, "long-value page of " + t.label);
    if (!slots)
        return false;
    if (at.row >= slots->size()) {
        problem(where + ": the long value uses " + rowText(at) + ", which does not exist");
        return false;
    }
    const SlotInfo& slot = (*slots)[at.row];
    if ((slot.raw & 0xC000) != 0) {
        problem(where + ": the long value uses " + rowText(at) +
                ", which is not a live row (slot " + hex16(slot.raw) + ")");
        return false;
    }
    bytes = std::span<const std::uint8_t>(page->data() + slot.start, slot.end - slot.start);
    // The first value to use a fragment keeps it. A second one is reported under both names and
    // counts as unreadable, even if its own lengths would add up.
    auto [user, fresh] = fragmentUsers_.emplace(at, where);
    if (!fresh) {
        problem(rowText(at) + " is part of two long values: " + user->second + " and " + where);
        return false;
    }
    return true;
}

// Memo and OLE values (5.8): inline exactly 12 + L bytes; one LVAL row of exactly L bytes; or a
// chain of rows whose chunks add up to L and whose last link is 0.
bool Checker::checkLongValue(TableState& t, const Column& c, std::span<const std::uint8_t> field,
                             const std::string& where) {
    // A field without bytes has nothing to check and passes.
    if (field.empty())
        return true;
    if (field.size() < kLongValueHeader) {
        problem(where + ": the long-value field is " + std::to_string(field.size()) +
                " bytes, shorter than its 12-byte header");
        return false;
    }
    // The header starts with a 24-bit length and a kind byte; the pointer to the first row follows
    // at byte 4. An inline value has its data right after the whole header instead.
    const std::size_t length = u24(field.data());
    const std::uint8_t kind = field[3];
    if (kind != kLongValueInline)
        ++report_.counts.longValues;
    if (kind == kLongValueInline) {
        if (kLongValueHeader + length != field.size()) {
            problem(where + ": an inline long value of " + std::to_string(length) +
                    " bytes in a field of " + std::to_string(field.size()));
            return false;
        }
        return true;
    }
    if (kind != kLongValueSingle && kind != kLongValueChain) {
        problem(where + ": unknown long-value kind " + std::to_string(kind));
        return false;
    }
    RowPointer at = rowPointer(field.data() + 4);
    if (at.isNull()) {
        problem(where + ": the long value of " + std::to_string(length) + " bytes points nowhere");
        return false;
    }
    PageRef page;
    std::span<const std::uint8_t> bytes;
    if (kind == kLongValueSingle) {
        if (!fragment(t, c, at, where, page, bytes))
            return false;
        if (bytes.size() != length) {
            problem(where + ": the long value in " + rowText(at) + " is " +
                    std::to_string(bytes.size()) + " bytes, its header says " +
                    std::to_string(length));
            return false;
        }
        return true;
    }
    // Each fragment begins with a four-byte link that does not count as data. A length of 5000 is
    // met, for example, by fragments of 4004 and 1004 bytes, the first linking to the second and
    // the second having link 0.
    std::size_t total = 0;
    std::set<RowPointer> visited;
    while (true) {
        // Tested before fragment(), which would otherwise report a loop as a row shared by two
        // values. The set also guarantees that the walk ends.
        if (!visited.insert(at).second) {
            problem(where + ": the long-value chain loops back to " + rowText(at));
            return false;
        }
        if (!fragment(t, c, at, where, page, bytes))
            return false;
        if (bytes.size() < 4) {
            problem(where + ": chain fragment " + rowText(at) + " is shorter than its 4-byte link");
            return false;
        }
        total += bytes.size() - 4;
        // Tested per fragment, so a chain that is too long is dropped at the first excess byte
        // count instead of being followed to its end.
        if (total > length) {
            problem(where + ": the long-value chain holds more than the " + std::to_string(length) +
                    " bytes its header says");
            return false;
        }
        at = rowPointer(bytes.data());
        if (at.isNull())
            break;
        if (total == length) {
            problem(where + ": the long-value chain goes on after its " + std::to_string(length) +
                    " bytes, to " + rowText(at));
            return false;
        }
    }
    if (total != length) {
        problem(where + ": the long-value chain ends after " + std::to_string(total) + " of " +
                std::to_string(length) + " bytes");
        return false;
    }
    return true;
}

// Decodes one row and keeps what the index checks need. For a moved row `id` is the position of
// the header while `bytes` come from the target. The last two parameters carry the largest
// autonumber from row to row.
void Checker::decodeRow(TableState& t, RowPointer id, std::span<const std::uint8_t> bytes,
                        std::int64_t& maxAutoNumber, bool& haveAutoNumber) {
    // The record is created before anything can fail. An unreadable row thus still exists for the
    // index checks, which count its entries but do not compare their keys.
    RowRecord& record = t.rows[id];
    const std::string context = t.label + ", " + rowText(id);
    auto raw = splitRow(t.def, bytes, context);
    if (!raw) {
        problem(plain(raw.status()));
        return;
    }
    record.values.assign(t.def.columns.size(), Value{Null{}});
    record.keyValuesOk = true;
    for (std::size_t i = 0; i < t.def.columns.size(); ++i) {
        const Column& c = t.def.columns[i];
        const RawField& f = (*raw)[i];
        const bool indexed = t.indexedColumns.count(c.number) != 0;
        const std::string where = context + ", column " + toUtf8(c.name);
        if (c.isLongValue() && f.present && !checkLongValue(t, c, f.data, where)) {
            // A damaged field spoils the keys only if its column is indexed; damage elsewhere in
            // the row leaves them comparable. A long value that fails its check is not passed on
            // to decodeField.
            record.keyValuesOk = record.keyValuesOk && !indexed;
            continue;
        }
        auto value = decodeField(pager_, c, f, context);
        if (!value) {
            problem(plain(value.status()));
            record.keyValuesOk = record.keyValuesOk && !indexed;
            continue;
        }
        if (c.autoNumber() && c.type == ColumnType::Long) {
            if (auto* n = std::get_if<std::int64_t>(&*value)) {
                // The flag distinguishes "none seen yet" from a maximum of 0. Without it a table
                // that holds just -5 would appear to hold 0.
                maxAutoNumber = haveAutoNumber ? std::max(maxAutoNumber, *n) : *n;
                haveAutoNumber = true;
            }
        }
        // Only values of indexed columns are kept, which limits the memory a large table needs.
        // The index i is the position in the definition's column list, the same one
        // checkIndexEntries uses.
        if (indexed)
            record.values[i] = std::move(*value);
    }
}

// Reads every slot of the table's pages: live rows decode, each moved-row header points at one
// 0x8000 slot of the same table and each such slot is pointed at by exactly one header (4.2, 4.7).
void Checker::scanRows(TableState& t) {
    // Headers are collected first and followed after the loop, when the moved-data slots of all
    // pages have been registered; a target may lie on a page that comes later than its header.
    std::vector<std::pair<RowPointer, RowPointer>> headers; // header, target
    std::map<RowPointer, int> targets;
    std::size_t liveRows = 0;
    std::int64_t maxAutoNumber = 0;
    bool haveAutoNumber = false;
    const std::string role = "data page of " + t.label;

    for (std::uint32_t number : t.ownedPages) {
        PageRef page = load(number, t.label);
        if (!page)
            continue;
        const auto* slots = layout(number, *page, role);
        if (!slots)
            continue;
        for (std::size_t s = 0; s < slots->size() && s <= 0xFF; ++s) {
            const SlotInfo& slot = (*slots)[s];
            const RowPointer here{number, static_cast<std::uint8_t>(s)};
            std::span<const std::uint8_t> bytes(page->data() + slot.start, slot.end - slot.start);
            if (slot.deleted())
                continue;
            if (slot.movedTarget()) {
                targets.emplace(here, 0);
                continue;
            }
            // Counted at the header and not at its target, so a moved row adds one to the number
            // of live rows.
            ++liveRows;
            if (slot.movedHeader()) {
                // Creates an empty record. If the target proves unusable, index entries for this
                // header still find a row and are not reported as pointing at nothing.
                t.rows[here];
                if (bytes.size() < 4)
                    problem(t.label + ", " + rowText(here) +
                            ": a moved-row header too short for its forwarding address");
                else
                    headers.emplace_back(here, rowPointer(bytes.data()));
                continue;
            }
            decodeRow(t, here, bytes, maxAutoNumber, haveAutoNumber);
        }
    }

    for (const auto& [header, target] : headers) {
        const std::string where = t.label + ", moved " + rowText(header);
        if (!t.ownedPages.count(target.page)) {
            problem(where + ": points at " + rowText(target) + ", not on a data page of the table");
            continue;
        }
        PageRef page = load(target.page, where);
        if (!page)
            continue;
        const auto* slots = layout(target.page, *page, role);
        if (!slots)
            continue;
        if (target.row >= slots->size()) {
            problem(where + ": points at " + rowText(target) + ", which does not exist");
            continue;
        }
        const SlotInfo& slot = (*slots)[target.row];
        if (!slot.movedTarget()) {
            problem(where + ": points at " + rowText(target) +
                    ", which is not marked as moved data (slot " + hex16(slot.raw) + ")");
            continue;
        }
        // The slot was registered with 0 in the first pass. After this loop 1 is the proper count,
        // 0 means that the data has been orphaned, and a higher number that several headers share
        // it.
        ++targets[target];
        decodeRow(t, header,
                  std::span<const std::uint8_t>(page->data() + slot.start, slot.end - slot.start),
                  maxAutoNumber, haveAutoNumber);
    }
    for (const auto& [target, count] : targets) {
        if (count == 0)
            problem(t.label + ", " + rowText(target) +
                    ": marked as moved data, but no moved-row header points at it");
        else if (count > 1)
            problem(t.label + ", " + rowText(target) + ": the target of " + std::to_string(count) +
                    " moved-row headers");
    }

    report_.counts.rows += liveRows;
    if (t.def.rowCount != liveRows) {
        // 3.2: Access left a wrong count in a system table of a sound file.
        std::string text = t.label + ": the definition says " + std::to_string(t.def.rowCount) +
                           " rows, the pages hold " + std::to_string(liveRows) + " live rows";
        if (t.system)
            note(text + " (system table; Access does not keep this count exact)");
        else
            problem(text);
    }
    // Only a stored number that is too small is reported; one above the largest value present is
    // normal after rows were deleted. The cast reads the counter as signed, like the values it is
    // compared with.
    if (haveAutoNumber && maxAutoNumber > static_cast<std::int32_t>(t.def.lastAutoNumber))
        problem(t.label + ": the last autonumber handed out is " +
                std::to_string(static_cast<std::int32_t>(t.def.lastAutoNumber)) +
                ", but the table holds " + std::to_string(maxAutoNumber));
}

// Must run after scanRows, which records the fragments in use. Pages without a usable slot table
// are left out, as their damage is in the report already.
void Checker::noteUnusedFragments(const TableState& t) {
    // Jackcess never frees long values (5.8.6), so unused live fragments are waste, not damage.
    for (const auto& [column, pages] : t.longValuePages) {
        for (std::uint32_t number : pages) {
            auto it = layouts_.find(number);
            if (it == layouts_.end() || !it->second)
                continue;
            std::size_t unused = 0;
            for (std::size_t s = 0; s < it->second->size() && s <= 0xFF; ++s)
                if ((*it->second)[s].live() &&
                    !fragmentUsers_.count(RowPointer{number, static_cast<std::uint8_t>(s)}))
                    ++unused;
            if (unused > 0) {
                const Column* c = t.def.columnByNumber(column);
                note(t.label + ", column " + (c ? toUtf8(c->name) : std::to_string(column)) +
                     ", page " + std::to_string(number) + ": " + std::to_string(unused) +
                     " live long-value row(s) that no value uses");
            }
        }
    }
}

// Keeps one index from filling the report. With 25 problems the first 20 are listed, and
// checkIndex adds a line for the remaining 5.
void Checker::indexProblem(IndexWalk& w, std::string text) {
    if (++w.problems <= kMaxProblemsPerIndex)
        problem(w.label + ": " + text);
}

// Returns the last entry of the subtree at `page`, which its parent's entry must repeat (7.4).
std::optional<IndexEntry> Checker::walk(IndexWalk& w, std::uint32_t page, int depth, bool root) {
    // The root has depth 0. This limit, the test for existing pages and the set of reached pages
    // together bound the recursion on a damaged tree.
    if (depth > kMaxIndexDepth) {
        indexProblem(w, "the tree is deeper than " + std::to_string(kMaxIndexDepth) + " levels");
        return std::nullopt;
    }
    if (page == 0 || page >= pageCount_) {
        indexProblem(w,
                     "the tree points at page " + std::to_string(page) + ", which does not exist");
        return std::nullopt;
    }
    if (!w.reached.insert(page).second) {
        indexProblem(w, "page " + std::to_string(page) + " is reached twice in the tree");
        return std::nullopt;
    }
    PageRef ref = load(page, w.label);
    if (!ref)
        return std::nullopt;
    const std::string pageName = "page " + std::to_string(page);
    const std::uint8_t type = (*ref)[0];
    if (type != kPageIndexLeaf && type != kPageIndexNode) {
        indexProblem(w, pageName + " in the tree is not an index page (type " +
                            std::to_string(type) + ")");
        return std::nullopt;
    }
    const std::uint32_t owner = u32(ref->data() + kIndexOwner);
    // A page that names another table ends the walk of this branch, because its entries would be
    // decoded with the wrong definition.
    if (owner != w.table->def.page) {
        indexProblem(w, pageName + " names page " + std::to_string(owner) + " as its table, not " +
                            std::to_string(w.table->def.page));
        return std::nullopt;
    }
    if (u32(ref->data() + 8) != 0)
        indexProblem(w, pageName + ": the reserved bytes 8..11 are not zero");
    auto decoded = decodeIndexPage(*ref, page, w.table->def, pager_.fileName());
    if (!decoded) {
        indexProblem(w, plain(decoded.status()));
        return std::nullopt;
    }
    // The highest bit set in the entry bitmap gives the end of the stored entries. With a capacity
    // of 3600 and bits 20 and 45 set, 3555 bytes must be free; with no bit set it is the whole
    // capacity.
    std::size_t storedEnd = 0;
    for (std::size_t bit = 0; bit <= kIndexEntryCapacity; ++bit)
        if ((*ref)[kIndexBitmap + bit / 8] & (1u << (bit % 8)))
            storedEnd = bit;
    const std::size_t expectedFree = kIndexEntryCapacity - storedEnd;
    const std::size_t storedFree = u16(ref->data() + kIndexFreeSpace);
    if (storedFree != expectedFree)
        indexProblem(w, pageName + ": the free-space field says " + std::to_string(storedFree) +
                            ", the entries leave " + std::to_string(expectedFree));
    const IndexPage& p = *decoded;
    if (p.entries.empty() && !root)
        indexProblem(w, pageName + " is empty but is not the root");

    if (p.type == kPageIndexLeaf) {
        // The first leaf met sets the depth; in a balanced tree the others must match it.
        if (w.leafDepth < 0)
            w.leafDepth = depth;
        else if (w.leafDepth != depth)
            indexProblem(w, "leaf " + pageName + " is at depth " + std::to_string(depth) +
                                ", other leaves at depth " + std::to_string(w.leafDepth));
        w.leaves.push_back({page, p.prev, p.next});
        for (const auto& e : p.entries)
            w.entries.emplace_back(page, e);
        // An empty leaf has no last entry to return, and the parent then skips its comparison.
        if (p.entries.empty())
            return std::nullopt;
        return p.entries.back();
    }

    if (w.nodeLevels.size() <= static_cast<std::size_t>(depth))
        w.nodeLevels.resize(static_cast<std::size_t>(depth) + 1);
    // Recorded before the children are visited and from left to right, so each level ends up in
    // tree order, as the link check requires.
    w.nodeLevels[static_cast<std::size_t>(depth)].push_back({page, p.prev, p.next});
    // Tail rule (7.4): with two or more children the last one is in the tail field; a single
    // child is a normal entry.
    if (p.entries.empty() && p.tail == 0)
        indexProblem(w, "node " + pageName + " has no children");
    else if (p.entries.empty())
        indexProblem(w, "node " + pageName +
                            " keeps its only child in the tail field instead of an entry");
    else if (p.entries.size() >= 2 && p.tail == 0)
        indexProblem(w, "node " + pageName + " has " + std::to_string(p.entries.size()) +
                            " children but no tail page");
    std::optional<IndexEntry> last;
    for (const auto& e : p.entries) {
        // The entry for a child has to repeat the key and row that the child's subtree ends with.
        // A subtree that could not be read returns nothing and is not compared, which avoids a
        // second report of the same damage.
        auto sub = walk(w, e.child, depth + 1, false);
        if (sub && (sub->key != e.key || sub->row != e.row))
            indexProblem(w, "node " + pageName + ": the entry for child page " +
                                std::to_string(e.child) + " is " + hexText(e.key) + " / " +
                                rowText(e.row) + ", but that subtree ends with " +
                                hexText(sub->key) + " / " + rowText(sub->row));
        last = e;
        last->child = 0;
    }
    // The tail child is visited last because it holds the highest keys; visiting it earlier would
    // put leaves and entries out of order. The node has no entry of its own for it, so nothing is
    // compared here, and the end of that subtree becomes the end of this one.
    if (p.tail != 0)
        last = walk(w, p.tail, depth + 1, false);
    return last;
}

void Checker::checkIndexLinks(IndexWalk& w) {
    // All leaves form one list in key order (7.4).
    for (std::size_t i = 0; i < w.leaves.size(); ++i) {
        // With leaves 7, 9 and 12 in tree order, page 9 must link back to 7 and on to 12, page 7
        // back to 0 and page 12 on to 0.
        const PageLinks& l = w.leaves[i];
        const std::uint32_t prev = i == 0 ? 0 : w.leaves[i - 1].page;
        const std::uint32_t next = i + 1 < w.leaves.size() ? w.leaves[i + 1].page : 0;
        if (l.prev != prev)
            indexProblem(w, "leaf page " + std::to_string(l.page) + " links back to page " +
                                std::to_string(l.prev) + ", expected " + std::to_string(prev));
        if (l.next != next)
            indexProblem(w, "leaf page " + std::to_string(l.page) + " links on to page " +
                                std::to_string(l.next) + ", expected " + std::to_string(next));
    }
    // Node pages: Jackcess links only children of one parent, so a 0 link between neighbours is
    // allowed; a link that names another page, or goes one way only, is not.
    for (const auto& level : w.nodeLevels) {
        if (level.empty())
            continue;
        if (level.front().prev != 0)
            indexProblem(w, "node page " + std::to_string(level.front().page) +
                                " is the first of its level but links back to page " +
                                std::to_string(level.front().prev));
        if (level.back().next != 0)
            indexProblem(w, "node page " + std::to_string(level.back().page) +
                                " is the last of its level but links on to page " +
                                std::to_string(level.back().next));
        for (std::size_t i = 0; i + 1 < level.size(); ++i) {
            const PageLinks& a = level[i];
            const PageLinks& b = level[i + 1];
            // For neighbours 20 and 21, a forward link 21 with a back link 20 passes, and so do
            // two zeros. A forward link 21 with a back link 0 is reported, as is any link to a
            // third page.
            const bool forward = a.next == b.page, backward = b.prev == a.page;
            if ((a.next != 0 && !forward) || (b.prev != 0 && !backward) || forward != backward)
                indexProblem(w, "node pages " + std::to_string(a.page) + " and " +
                                    std::to_string(b.page) + " are linked inconsistently (" +
                                    std::to_string(a.next) + " / " + std::to_string(b.prev) + ")");
        }
    }
}

// Explains why an entry's row is not among the rows read. It relies on the owned pages and cached
// slot tables the scan left behind. The tests go from page to slot, since a later one is
// meaningless when an earlier one fails.
std::string Checker::whyNotARow(const TableState& t, RowPointer row) {
    if (!t.ownedPages.count(row.page))
        return "not on a data page of the table";
    auto it = layouts_.find(row.page);
    if (it == layouts_.end() || !it->second)
        return "on a page whose row table is damaged";
    if (row.row >= it->second->size())
        return "a row that does not exist";
    const SlotInfo& slot = (*it->second)[row.row];
    if (slot.deleted())
        return "a deleted row";
    if (slot.movedTarget())
        return "the moved data of a row (entries name the row's header)";
    return "a row that could not be read";
}

// Compares the entries with the rows in three passes: neighbouring entries for order and
// uniqueness, then each entry against the row it names, then each row for its number of entries.
// The last pass finds rows the index lacks, which the entries alone cannot show.
void Checker::checkIndexEntries(IndexWalk& w) {
    const TableState& t = *w.table;
    const RealIndex& index = *w.index;
    Bytes allNullKey;
    std::vector<KeyColumn> keyColumns;
    std::vector<std::size_t> columnPositions;
    for (const auto& ic : index.columns) {
        // The key of a row whose indexed columns are all null has one marker byte per column, and
        // the marker depends on the sort direction.
        allNullKey.push_back(ic.ascending ? keyformat::kNullAscending : keyformat::kNullDescending);
        for (std::size_t i = 0; i < t.def.columns.size(); ++i)
            if (t.def.columns[i].number == ic.columnNumber) {
                // Both lists grow together, so the values gathered by position later line up with
                // the types and directions passed to encodeKey.
                keyColumns.push_back({t.def.columns[i].type, ic.ascending});
                columnPositions.push_back(i);
            }
    }
    auto allNull = [&](const RowRecord& r) {
        return std::all_of(columnPositions.begin(), columnPositions.end(),
                           [&](std::size_t i) { return isNull(r.values[i]); });
    };

    // Strictly ascending by key, then page, then row (7.5); a unique index has no equal keys
    // except keys made only of NULL segments (7.8.1).
    for (std::size_t k = 1; k < w.entries.size(); ++k) {
        const auto& [prevPage, prev] = w.entries[k - 1];
        const auto& [page, cur] = w.entries[k];
        const int order = compareEntries(prev.key, prev.row, cur.key, cur.row);
        // Equality counts as disorder as well, which catches an entry stored twice. Since equal
        // keys are adjacent in a correctly ordered index, comparing neighbours is enough to find
        // duplicates in a unique one.
        if (order >= 0)
            indexProblem(w, "entries out of order: " + hexText(cur.key) + " / " + rowText(cur.row) +
                                " on page " + std::to_string(page) + " follows " +
                                hexText(prev.key) + " / " + rowText(prev.row) + " on page " +
                                std::to_string(prevPage));
        else if (index.unique() && prev.key == cur.key && cur.key != allNullKey)
            indexProblem(w, "a unique index with two entries of the key " + hexText(cur.key) +
                                " (" + rowText(prev.row) + " and " + rowText(cur.row) + ")");
    }

    std::map<RowPointer, int> entriesPerRow;
    for (const auto& [page, e] : w.entries) {
        ++entriesPerRow[e.row];
        auto it = t.rows.find(e.row);
        if (it == t.rows.end()) {
            indexProblem(w, "an entry on page " + std::to_string(page) + " points at " +
                                rowText(e.row) + ", " + whyNotARow(t, e.row));
            continue;
        }
        const RowRecord& r = it->second;
        // Must come before the null test: the values of a row that could not be split are an empty
        // list, and allNull would read past its end.
        if (!r.keyValuesOk)
            continue;
        if (index.ignoreNulls() && allNull(r)) {
            indexProblem(w, "holds an entry for " + rowText(e.row) +
                                ", whose key columns are all NULL, which an ignore-nulls index "
                                "leaves out");
            continue;
        }
        std::vector<Value> values;
        for (std::size_t i : columnPositions)
            values.push_back(r.values[i]);
        auto key = encodeKey(keyColumns, values);
        // A key that cannot be computed proves nothing about the index, hence a note; the entry is
        // not counted as verified either.
        if (!key) {
            note(w.label + ": the key of " + rowText(e.row) + " is not verifiable (" +
                 key.status().message() + ")");
            continue;
        }
        ++report_.counts.keysVerified;
        if (*key != e.key)
            indexProblem(w, "the entry for " + rowText(e.row) + " on page " + std::to_string(page) +
                                " has the stored key " + hexText(e.key) +
                                ", but the row's values give " + hexText(*key));
    }
    for (const auto& [row, record] : t.rows) {
        // An ignore-nulls index may rightly leave out a row, and for an unreadable row that cannot
        // be decided, so both are skipped. In other indexes even an unreadable row must have its
        // entry. The order of the two tests matters here too, as allNull needs values.
        if (index.ignoreNulls() && (!record.keyValuesOk || allNull(record)))
            continue;
        const int count = entriesPerRow.count(row) ? entriesPerRow[row] : 0;
        if (count == 0)
            indexProblem(w, "no entry for " + rowText(row));
        else if (count > 1)
            indexProblem(w, std::to_string(count) + " entries for " + rowText(row));
    }
}

// Checks one stored index: its usage map, tree, page links and entries. It needs the rows of the
// table, so it runs after scanRows.
void Checker::checkIndex(TableState& t, std::size_t number) {
    const RealIndex& index = t.def.realIndexes[number];
    std::string names;
    // Several logical indexes can share one stored index, and the label then joins their names
    // with a slash. Without a name the position is shown, such as `#2`.
    for (const auto& logical : t.def.logicalIndexes)
        if (logical.realIndex == static_cast<std::int32_t>(number))
            names += (names.empty() ? "" : "/") + toUtf8(logical.name);
    IndexWalk w;
    w.table = &t;
    w.index = &index;
    w.label = "index " + (names.empty() ? "#" + std::to_string(number) : names) + " of " + t.label;

    auto map = readMap(index.usageMap, w.label, false);
    walk(w, index.rootPage, 0, true);
    const std::string role = "page of " + w.label;
    // The union of tree and map pages is claimed below. A page found in only one of them has been
    // reported by then, and the claim prevents a second report as a page nobody uses.
    std::set<std::uint32_t> pages(w.reached.begin(), w.reached.end());
    if (map) {
        for (std::uint32_t p : w.reached)
            if (!std::binary_search(map->pages.begin(), map->pages.end(), p))
                indexProblem(w, "page " + std::to_string(p) +
                                    " is in the tree but not in the index's usage map");
        for (std::uint32_t p : map->pages) {
            if (!w.reached.count(p))
                indexProblem(w, "page " + std::to_string(p) +
                                    " is in the index's usage map but not reachable from its root");
            pages.insert(p);
        }
    }
    for (std::uint32_t p : pages)
        claim(p, role);
    ++report_.counts.indexes;
    report_.counts.indexEntries += w.entries.size();
    checkIndexLinks(w);
    checkIndexEntries(w);
    if (w.problems > kMaxProblemsPerIndex)
        problem(w.label + ": " + std::to_string(w.problems - kMaxProblemsPerIndex) +
                " more problem(s) not listed");
}

void Checker::checkTable(const CatalogEntry& entry) {
    const std::uint32_t tablePage = entry.tablePage();
    const std::string label = "table " + toUtf8(entry.name);
    if (tablePage == 0 || tablePage >= pageCount_) {
        problem(label + ": the catalog puts its definition on page " + std::to_string(tablePage) +
                ", which does not exist");
        return;
    }
    // Two catalog entries with the same definition would have every page and row of the table
    // checked and claimed twice, so the second one is dropped after one message.
    if (!tablePages_.insert(tablePage).second) {
        problem(label + ": the catalog gives it the definition on page " +
                std::to_string(tablePage) + ", which another table has already");
        return;
    }
    auto def = readTableDef(pager_, tablePage, entry.name);
    if (!def) {
        // The definition cannot be followed any further, but its first page is known to be in use
        // and must not be reported as unused too. The table's maps, rows and indexes remain
        // unchecked.
        claim(tablePage, "definition of " + label);
        problem(label + ": " + plain(def.status()));
        return;
    }
    TableState t;
    t.def = std::move(*def);
    t.label = label;
    t.system = entry.isSystem() || tablePage == kCatalogPage;
    // Has to be complete before the rows are scanned, because decodeRow keeps just the values of
    // these columns.
    for (const auto& index : t.def.realIndexes)
        for (const auto& ic : index.columns)
            t.indexedColumns.insert(ic.columnNumber);

    ++report_.counts.tables;
    checkDefinitionPages(t);
    auto owned = readMap(t.def.ownedMap, label + " (owned pages)", false);
    auto free = readMap(t.def.freeMap, label + " (pages with free space)", false);
    if (owned) {
        const std::string role = "data page of " + label;
        for (std::uint32_t p : owned->pages) {
            if (!claim(p, role))
                continue;
            PageRef page = load(p, role);
            if (!page)
                continue;
            // Only pages that are data pages and name this table as their owner reach
            // `ownedPages`. The others are not scanned, and moved rows or index entries that point
            // to them are reported.
            const std::uint32_t ownerField = u32(page->data() + kDataOwner);
            if ((*page)[0] != kPageData || ownerField != t.def.page) {
                problem(role + ", page " + std::to_string(p) +
                        ": not a data page of the table (type " + std::to_string((*page)[0]) +
                        ", owner field " + std::to_string(ownerField) + ")");
                continue;
            }
            t.ownedPages.insert(p);
        }
        if (free)
            for (std::uint32_t p : free->pages)
                if (!std::binary_search(owned->pages.begin(), owned->pages.end(), p))
                    problem(label + ": page " + std::to_string(p) +
                            " is in the free-space map but not in the owned map");
    }
    // The order of these steps matters: the scan needs the long-value pages, the search for unused
    // fragments needs the scan, and the indexes need the rows.
    checkLongValueMaps(t);
    scanRows(t);
    noteUnusedFragments(t);
    for (std::size_t i = 0; i < t.def.realIndexes.size(); ++i)
        checkIndex(t, i);
}

// Every page is used exactly once or free (6.4: bit 1 = free). Access leaves all-zero pages that
// its map marks in use (DateTestDatabase.mdb, pages 53-63); those are notes.
void Checker::checkPageAccounting(const std::optional<MapData>& global) {
    std::vector<bool> free(pageCount_, false);
    std::vector<bool> covered(pageCount_, false);
    if (global) {
        for (std::uint32_t p : global->pages)
            free[p] = true;
        covered = global->covered;
    }
    for (std::uint32_t p = 0; p < pageCount_; ++p) {
        const std::string& role = claims_[p];
        const std::string name = "page " + std::to_string(p);
        if (!role.empty()) {
            // Every page but the header repeats the constant 0x01 in its second byte (1.1).
            if (p != 0) {
                PageRef page = load(p, name);
                if (page && (*page)[1] != 0x01)
                    problem(name + " (" + role + "): its second byte is " +
                            std::to_string((*page)[1]) + ", not the constant 1");
            }
            // An inline global map covers a window of pages from its start page on (another
            // writer moves the window forward as the file grows): a page outside it is simply
            // not free, which is right for a page in use.
            if (free[p])
                problem(name + " (" + role +
                        ") is in use, but the database-wide map marks it free");
            continue;
        }
        // Free pages are counted without being read, as their old content has no meaning.
        if (free[p]) {
            ++report_.counts.freePages;
            continue;
        }
        PageRef page = load(p, name);
        if (!page)
            continue;
        const bool zero =
            std::all_of(page->begin(), page->end(), [](std::uint8_t b) { return b == 0; });
        // Distinguishes a page the map has no bit for from one whose bit is clear; both are absent
        // from the list of free pages.
        const std::string state =
            global && !covered[p] ? "outside the range of the database-wide map" : "marked in use";
        if (zero)
            note(name + " is all zeros and " + state + ", but nothing uses it");
        else
            problem(name + " (type " + std::to_string((*page)[0]) + ") is " + state +
                    ", but nothing uses it");
    }
}

// Runs the whole check. A failed status is returned for a file too short to be examined; damage
// found after that point goes into the report, and the result itself is then a success.
Result<CheckReport> Checker::run() {
    JET_ASSIGN(std::vector<CatalogEntry> catalog, db_.catalog());
    if (pageCount_ < 3)
        return Status::corrupt(pager_.fileName() + ": too short for a Jet 4 database");

    report_.counts.pages = pageCount_;
    // The fixed pages are claimed before anything else, so a table or index that points at one of
    // them shows up as the conflicting user.
    claim(0, kHeaderRole);
    claim(1, kGlobalMapRole);
    auto header = load(0, kHeaderRole);
    if (header && (*header)[0] != kPageHeader)
        problem("page 0 is not a database header (type " + std::to_string((*header)[0]) + ")");
    auto global = readMap(RowPointer{1, 0}, "the database", true);

    bool catalogListed = false;
    for (const auto& entry : catalog)
        if (entry.isTable() && entry.tablePage() == kCatalogPage)
            catalogListed = true;
    // If the catalog does not list its own table, an entry is made up for it. Otherwise its pages
    // would remain unclaimed and be reported as unused.
    if (!catalogListed) {
        CatalogEntry self;
        self.name = u"MSysObjects";
        self.id = static_cast<std::int32_t>(kCatalogPage);
        self.type = kObjectTypeTable;
        self.flags = kObjectFlagsSystem;
        checkTable(self);
    }
    for (const auto& entry : catalog)
        if (entry.isTable())
            checkTable(entry);

    checkPageAccounting(global);
    return std::move(report_);
}

} // namespace

// Success means that the check ran, not that the file is sound: callers have to look at the
// problems in the report. The database is used by reference for the duration of the call.
Result<CheckReport> checkDatabase(Database& db) {
    Checker checker(db);
    return checker.run();
}

} // namespace jet
