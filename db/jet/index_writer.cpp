#include "db/jet/index_writer.h"

#include "db/jet/data_page.h"
#include "db/jet/index_key.h"
#include "db/jet/page_allocator.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_set>

namespace jet {

using namespace format;

namespace {

constexpr std::size_t kLeafPointerBytes = 4; // data page (3 bytes, big-endian) and row
constexpr std::size_t kNodePointerBytes = 8; // and the child page (4 bytes, big-endian)
constexpr std::uint32_t kMaxDataPage = 0xFFFFFF;
constexpr std::uint16_t kGeneralSortOrder = 1033;
constexpr int kMaxDepth = 32;

void putBe24(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 16);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v);
}

void putBe32(std::uint8_t* p, std::uint32_t v) {
    putBe24(p, v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// The stored order: key bytes, then data page, then row (a shorter key that is a prefix of a
// longer one comes first).
int compareEntry(const Bytes& aKey, RowPointer aRow, const Bytes& bKey, RowPointer bRow) {
    auto order =
        std::lexicographical_compare_three_way(aKey.begin(), aKey.end(), bKey.begin(), bKey.end());
    if (order != 0)
        return order < 0 ? -1 : 1;
    if (aRow == bRow)
        return 0;
    return aRow < bRow ? -1 : 1;
}

bool sameEntry(const IndexEntry& a, const IndexEntry& b) {
    return a.key == b.key && a.row == b.row;
}

// Position of the real index in its table, or none when `index` is not one of `def`'s.
std::optional<std::size_t> indexPosition(const TableDef& def, const RealIndex& index) {
    for (std::size_t i = 0; i < def.realIndexes.size(); ++i)
        if (&def.realIndexes[i] == &index)
            return i;
    return std::nullopt;
}

bool isPrimaryKey(const TableDef& def, const RealIndex& index) {
    auto position = indexPosition(def, index);
    if (!position)
        return false;
    for (const auto& logical : def.logicalIndexes)
        if (logical.primaryKey() && static_cast<std::size_t>(logical.realIndex) == *position)
            return true;
    return false;
}

// "index PrimaryKey of table X": the names of the logical indexes that share this real index.
std::string indexName(const TableDef& def, const RealIndex& index) {
    std::string names;
    if (auto position = indexPosition(def, index)) {
        for (const auto& logical : def.logicalIndexes) {
            if (static_cast<std::size_t>(logical.realIndex) != *position)
                continue;
            if (!names.empty())
                names += "/";
            names += toUtf8(logical.name);
        }
    }
    if (names.empty())
        return "an index of " + def.displayName();
    return "index " + names + " of " + def.displayName();
}

// One child of a node page and a copy of the last entry of its subtree. The copy is unknown
// only for a child referenced by the tail field that no change has reached (its entry is not
// stored on the page); only the last child of a node can be in that state.
struct Child {
    std::uint32_t page = 0;
    std::optional<IndexEntry> last;
};

// The content of a page being rewritten: leaf entries, or node children in order.
struct Draft {
    bool leaf = true;
    std::vector<IndexEntry> entries;
    std::vector<Child> children;
    std::uint32_t prev = 0, next = 0;

    std::size_t size() const { return leaf ? entries.size() : children.size(); }
};

Draft draftOf(const IndexPage& page) {
    Draft d;
    d.leaf = page.type == kPageIndexLeaf;
    d.prev = page.prev;
    d.next = page.next;
    if (d.leaf) {
        d.entries = page.entries;
        return d;
    }
    for (const auto& e : page.entries)
        d.children.push_back(Child{e.child, IndexEntry{e.key, e.row, 0}});
    if (page.tail != 0)
        d.children.push_back(Child{page.tail, std::nullopt});
    return d;
}

// One page on the way from the root down: which entry (leaf) or child (node) the search
// reached.
struct Step {
    std::uint32_t page = 0;
    IndexPage content;
    std::size_t position = 0;
};

// The B-tree operations on staged pages of one transaction.
class Tree {
public:
    Tree(Transaction& txn, const TableDef& def, const RealIndex& index)
        : txn_(txn), def_(def), index_(index) {}

    Result<IndexPage> load(std::uint32_t page) {
        JET_ASSIGN(PageRef data, txn_.page(page));
        return decodeIndexPage(*data, page, def_, txn_.fileName());
    }

    // The path to the leaf position of (key, row), by the search rule of node pages: the first
    // child whose entry is at or after the one sought, else the tail page.
    Result<std::vector<Step>> descend(const Bytes& key, RowPointer row) {
        std::vector<Step> path;
        std::unordered_set<std::uint32_t> seen;
        std::uint32_t current = index_.rootPage;
        for (int depth = 0; depth < kMaxDepth; ++depth) {
            if (!seen.insert(current).second)
                return corrupt("loops back to " + pageText(current));
            Step step;
            step.page = current;
            JET_ASSIGN(step.content, load(current));
            const auto& entries = step.content.entries;
            auto at = std::find_if(entries.begin(), entries.end(), [&](const IndexEntry& e) {
                return compareEntry(e.key, e.row, key, row) >= 0;
            });
            step.position = static_cast<std::size_t>(at - entries.begin());
            if (step.content.type == kPageIndexLeaf) {
                path.push_back(std::move(step));
                return path;
            }
            if (at != entries.end()) {
                current = at->child;
            } else if (step.content.tail != 0) {
                current = step.content.tail;
            } else if (!entries.empty()) {
                // Beyond the last entry of a node without tail: the last child takes it.
                step.position = entries.size() - 1;
                current = entries.back().child;
            } else {
                return corrupt("has an empty node " + pageText(current));
            }
            path.push_back(std::move(step));
        }
        return corrupt("is deeper than any real index");
    }

    // Writes the changed leaf of `path` and carries the consequences up to the root: new
    // copies of last entries, pages split in two, pages emptied and freed. `atEnd`: the change
    // appended to the last leaf, so that a split keeps the old entries together.
    Status apply(const std::vector<Step>& path, Draft draft, bool atEnd) {
        // The last entry of the page being placed as it was before the change, where known.
        std::optional<IndexEntry> before = lastOf(draftOf(path.back().content));
        for (std::size_t depth = path.size(); depth-- > 0;) {
            const Step& step = path[depth];
            if (depth == 0)
                return placeRoot(step.page, std::move(draft), atEnd);
            JET_ASSIGN(std::vector<Child> replacement, place(step.page, std::move(draft), atEnd));

            const Step& parent = path[depth - 1];
            Draft up = draftOf(parent.content);
            const std::size_t position = parent.position;
            const Child original = up.children[position];
            for (auto& c : replacement)
                if (!c.last && c.page == original.page)
                    c.last = original.last;
            // Nothing above changes when the page stays and so does its last entry (compared
            // with the parent's copy, or for a tail child that has none, with the old one).
            if (replacement.size() == 1 && replacement[0].page == original.page) {
                const auto& now = replacement[0].last;
                const auto& known = original.last ? original.last : before;
                if (!now || (known && sameEntry(*now, *known)))
                    return Status::ok();
            }
            before = lastOf(up);
            atEnd = atEnd && position + 1 == up.children.size() && up.next == 0;
            up.children.erase(up.children.begin() + static_cast<long>(position));
            up.children.insert(up.children.begin() + static_cast<long>(position),
                               replacement.begin(), replacement.end());
            draft = std::move(up);
        }
        return Status::ok();
    }

private:
    Status corrupt(const std::string& what) const {
        return Status::corrupt(txn_.fileName() + ": " + indexName(def_, index_) + " " + what);
    }

    // The last entry of a subtree, found along the last children.
    Result<IndexEntry> subtreeLast(std::uint32_t page) {
        std::unordered_set<std::uint32_t> seen;
        for (int depth = 0; depth < kMaxDepth; ++depth) {
            if (!seen.insert(page).second)
                return corrupt("loops back to " + pageText(page));
            JET_ASSIGN(IndexPage content, load(page));
            if (content.type == kPageIndexLeaf) {
                if (content.entries.empty())
                    return corrupt("has an empty leaf " + pageText(page) + " below a node");
                const auto& e = content.entries.back();
                return IndexEntry{e.key, e.row, 0};
            }
            if (content.tail != 0)
                page = content.tail;
            else if (!content.entries.empty())
                page = content.entries.back().child;
            else
                return corrupt("has an empty node " + pageText(page));
        }
        return corrupt("is deeper than any real index");
    }

    // Fills in the copies a page of `draft` may have to store: every child but the last, and
    // the last too when it is the only one.
    Status resolve(Draft& draft) {
        for (std::size_t i = 0; i < draft.children.size(); ++i) {
            auto& c = draft.children[i];
            if (c.last || (i + 1 == draft.children.size() && i != 0))
                continue;
            JET_ASSIGN(IndexEntry last, subtreeLast(c.page));
            c.last = std::move(last);
        }
        return Status::ok();
    }

    // Bytes that items [from, to) of `draft` take on one page (no prefix compression). A node
    // stores an entry for each child but the last, which goes into the tail field; a single
    // child is stored as an entry.
    static std::size_t storedBytes(const Draft& draft, std::size_t from, std::size_t to) {
        std::size_t bytes = 0;
        if (draft.leaf) {
            for (std::size_t i = from; i < to; ++i)
                bytes += draft.entries[i].key.size() + kLeafPointerBytes;
            return bytes;
        }
        const std::size_t stored = to - from >= 2 ? to - 1 : to;
        for (std::size_t i = from; i < stored; ++i)
            bytes += draft.children[i].last->key.size() + kNodePointerBytes;
        return bytes;
    }

    static std::optional<IndexEntry> lastOf(const Draft& draft) {
        if (draft.size() == 0)
            return std::nullopt;
        if (draft.leaf)
            return IndexEntry{draft.entries.back().key, draft.entries.back().row, 0};
        return draft.children.back().last;
    }

    static IndexPage pageOf(const Draft& draft) {
        IndexPage page;
        page.type = draft.leaf ? kPageIndexLeaf : kPageIndexNode;
        page.prev = draft.prev;
        page.next = draft.next;
        if (draft.leaf) {
            page.entries = draft.entries;
            return page;
        }
        const std::size_t n = draft.children.size();
        const std::size_t stored = n >= 2 ? n - 1 : n;
        for (std::size_t i = 0; i < stored; ++i) {
            const auto& c = draft.children[i];
            page.entries.push_back(IndexEntry{c.last->key, c.last->row, c.page});
        }
        if (n >= 2)
            page.tail = draft.children.back().page;
        return page;
    }

    Status write(std::uint32_t page, const Draft& draft) {
        JET_ASSIGN(PageData bytes, encodeIndexPage(pageOf(draft), def_.page));
        JET_ASSIGN(PageData * target, txn_.modify(page));
        *target = bytes;
        return Status::ok();
    }

    // Changes the prev or next field of a neighbour at the same level.
    Status relink(std::uint32_t page, std::size_t field, std::uint32_t value) {
        JET_ASSIGN(PageRef current, txn_.page(page));
        if (((*current)[0] != kPageIndexLeaf && (*current)[0] != kPageIndexNode) ||
            u32(current->data() + kIndexOwner) != def_.page)
            return corrupt("links to " + pageText(page) + ", which is not one of its pages");
        JET_ASSIGN(PageData * target, txn_.modify(page));
        putU32(target->data() + field, value);
        return Status::ok();
    }

    Status release(std::uint32_t page, const Draft& draft) {
        if (draft.prev != 0)
            JET_TRY(relink(draft.prev, kIndexNextPage, draft.next));
        if (draft.next != 0)
            JET_TRY(relink(draft.next, kIndexPrevPage, draft.prev));
        return freePage(txn_, page, index_.usageMap);
    }

    // Writes a page that is not the root; returns the pages that now stand in its place in the
    // parent (none when it was emptied and freed, two when it was split).
    Result<std::vector<Child>> place(std::uint32_t page, Draft draft, bool atEnd) {
        if (draft.size() == 0) {
            JET_TRY(release(page, draft));
            return std::vector<Child>{};
        }
        JET_TRY(resolve(draft));
        if (storedBytes(draft, 0, draft.size()) <= kIndexEntryCapacity) {
            JET_TRY(write(page, draft));
            return std::vector<Child>{Child{page, lastOf(draft)}};
        }
        return split(page, std::move(draft), atEnd);
    }

    // The root page never moves: when it overflows its content goes down into a new page,
    // which is split, and the root becomes a node above the two halves. A root left with one
    // child takes that child's content, so the tree shrinks again as it empties.
    Status placeRoot(std::uint32_t root, Draft draft, bool atEnd) {
        draft.prev = draft.next = 0;
        if (draft.size() == 0)
            draft.leaf = true; // an empty index is an empty leaf root
        while (!draft.leaf && draft.children.size() == 1) {
            const std::uint32_t only = draft.children.front().page;
            JET_ASSIGN(IndexPage child, load(only));
            Draft below = draftOf(child);
            JET_TRY(release(only, below));
            draft = std::move(below);
            draft.prev = draft.next = 0;
        }
        JET_TRY(resolve(draft));
        if (storedBytes(draft, 0, draft.size()) <= kIndexEntryCapacity)
            return write(root, draft);
        JET_ASSIGN(std::uint32_t moved, allocatePage(txn_, index_.usageMap));
        JET_ASSIGN(std::vector<Child> halves, split(moved, std::move(draft), atEnd));
        Draft top;
        top.leaf = false;
        top.children = std::move(halves);
        return write(root, top);
    }

    // Moves the first part of an overfull page into a new page linked in before it.
    Result<std::vector<Child>> split(std::uint32_t page, Draft draft, bool atEnd) {
        const std::size_t n = draft.size();
        auto fits = [&](std::size_t from, std::size_t to) {
            return storedBytes(draft, from, to) <= kIndexEntryCapacity;
        };
        std::size_t cut = 0;
        // Appending in key order (autonumbers) leaves full pages behind instead of half-full
        // ones.
        if (atEnd && n >= 2 && fits(0, n - 1) && fits(n - 1, n)) {
            cut = n - 1;
        } else {
            std::size_t best = kPageSize * 2;
            for (std::size_t k = 1; k < n; ++k) {
                const std::size_t larger =
                    std::max(storedBytes(draft, 0, k), storedBytes(draft, k, n));
                if (larger < best) {
                    best = larger;
                    cut = k;
                }
            }
            if (cut == 0 || best > kIndexEntryCapacity)
                return Status::badValue(txn_.fileName() + ": the entries of " +
                                        indexName(def_, index_) + " are too long to split " +
                                        pageText(page));
        }

        JET_ASSIGN(std::uint32_t fresh, allocatePage(txn_, index_.usageMap));
        Draft left, right;
        left.leaf = right.leaf = draft.leaf;
        if (draft.leaf) {
            left.entries.assign(draft.entries.begin(),
                                draft.entries.begin() + static_cast<long>(cut));
            right.entries.assign(draft.entries.begin() + static_cast<long>(cut),
                                 draft.entries.end());
        } else {
            left.children.assign(draft.children.begin(),
                                 draft.children.begin() + static_cast<long>(cut));
            right.children.assign(draft.children.begin() + static_cast<long>(cut),
                                  draft.children.end());
        }
        left.prev = draft.prev;
        left.next = page;
        right.prev = fresh;
        right.next = draft.next;
        if (draft.prev != 0)
            JET_TRY(relink(draft.prev, kIndexNextPage, fresh));
        JET_TRY(write(fresh, left));
        JET_TRY(write(page, right));
        return std::vector<Child>{Child{fresh, lastOf(left)}, Child{page, lastOf(right)}};
    }

    Transaction& txn_;
    const TableDef& def_;
    const RealIndex& index_;
};

// The way down to the leaf position of (key, row), read in place: one view, reused level by
// level, ends up holding the leaf.
struct InPlacePath {
    std::unique_ptr<IndexPageView> leaf;
    std::uint32_t leafPage = 0;
    std::size_t position = 0;
    // No page above stores a copy of the leaf's last entry (the leaf is the root, or every step
    // went through a node's tail field), so that entry may change without touching them.
    bool lastEntryFree = true;
};

Status corruptIndex(const Transaction& txn, const TableDef& def, const RealIndex& index,
                    const std::string& what) {
    return Status::corrupt(txn.fileName() + ": " + indexName(def, index) + " " + what);
}

Result<InPlacePath> descendInPlace(Transaction& txn, const TableDef& def, const RealIndex& index,
                                   std::span<const std::uint8_t> key, RowPointer row) {
    InPlacePath path;
    path.leaf = std::make_unique<IndexPageView>();
    std::array<std::uint32_t, kMaxDepth> seen{};
    std::uint32_t current = index.rootPage;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        if (std::find(seen.begin(), seen.begin() + depth, current) != seen.begin() + depth)
            return corruptIndex(txn, def, index, "loops back to " + pageText(current));
        seen[static_cast<std::size_t>(depth)] = current;
        JET_ASSIGN(PageRef data, txn.page(current));
        IndexPageView& view = *path.leaf;
        JET_TRY(view.reset(std::move(data), current, def, txn.fileName()));
        const std::size_t at = view.lowerBound(key, row);
        if (view.leaf()) {
            path.leafPage = current;
            path.position = at;
            return path;
        }
        if (at < view.size()) {
            current = view.child(at);
            path.lastEntryFree = false;
        } else if (view.tail() != 0) {
            current = view.tail();
        } else if (view.size() > 0) {
            current = view.child(view.size() - 1);
            path.lastEntryFree = false;
        } else {
            return corruptIndex(txn, def, index, "has an empty node " + pageText(current));
        }
    }
    return corruptIndex(txn, def, index, "is deeper than any real index");
}

// How the entry beside the leaf position compares with (key, row): on this leaf, or on the
// neighbouring one. `after` chooses the entry at the position, else the one before it.
struct Beside {
    bool sameKey = false;
    bool sameEntry = false;
};

Result<Beside> besideInPlace(Transaction& txn, const TableDef& def, const InPlacePath& path,
                             bool after, std::span<const std::uint8_t> key, RowPointer row) {
    const IndexPageView& leaf = *path.leaf;
    auto judge = [&](const IndexPageView& view, std::size_t i) {
        Beside b;
        b.sameKey = view.keyEquals(i, key);
        b.sameEntry = b.sameKey && view.row(i) == row;
        return b;
    };
    if (after && path.position < leaf.size())
        return judge(leaf, path.position);
    if (!after && path.position > 0)
        return judge(leaf, path.position - 1);
    const std::uint32_t other = after ? leaf.next() : leaf.prev();
    if (other == 0)
        return Beside{};
    JET_ASSIGN(PageRef data, txn.page(other));
    JET_ASSIGN(auto view, IndexPageView::open(std::move(data), other, def, txn.fileName()));
    if (view->size() == 0)
        return Beside{};
    return judge(*view, after ? 0 : view->size() - 1);
}

// Rewrites the entry bitmap and the free-space field of a page whose entry area changed: entry
// i of `before` now ends at before.storedEnd(i) + shift(i).
template <typename EndOf>
void rewriteBitmap(PageData& page, std::size_t count, std::size_t used, EndOf endOf) {
    std::memset(page.data() + kIndexBitmap, 0, kIndexEntries - kIndexBitmap);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t end = endOf(i);
        page[kIndexBitmap + end / 8] |= static_cast<std::uint8_t>(1u << (end % 8));
    }
    putU16(page.data() + kIndexFreeSpace, static_cast<std::uint16_t>(kIndexEntryCapacity - used));
}

// Inserts the entry into its leaf without decoding it, when that changes nothing but the leaf:
// the entry fits, and either the leaf's last entry stays or nothing above copies it. Returns
// false when the general path must do it.
Result<bool> insertInPlace(Transaction& txn, const InPlacePath& path,
                           std::span<const std::uint8_t> key, RowPointer row) {
    const IndexPageView& leaf = *path.leaf;
    const std::size_t n = leaf.size();
    const std::size_t at = path.position;
    if (at == n && !path.lastEntryFree)
        return false;
    // With prefix compression only an entry between the first and the last can share the
    // stored prefix.
    const std::size_t prefix = leaf.prefixLength();
    if (prefix > 0) {
        const std::uint8_t* shared = leaf.bytes().data() + kIndexEntries;
        if (at == 0 || at == n || key.size() < prefix ||
            std::memcmp(key.data(), shared, prefix) != 0)
            return false;
    }
    const std::size_t length = key.size() - prefix + kLeafPointerBytes;
    const std::size_t used = leaf.usedBytes();
    if (used + length > kIndexEntryCapacity)
        return false;

    JET_ASSIGN(PageData * page, txn.modify(path.leafPage));
    std::uint8_t* area = page->data() + kIndexEntries;
    const std::size_t offset = leaf.storedStart(at);
    std::memmove(area + offset + length, area + offset, used - offset);
    std::copy(key.begin() + static_cast<long>(prefix), key.end(), area + offset);
    std::uint8_t* pointer = area + offset + (key.size() - prefix);
    putBe24(pointer, row.page);
    pointer[3] = row.row;
    rewriteBitmap(*page, n + 1, used + length, [&](std::size_t i) {
        if (i < at)
            return leaf.storedEnd(i);
        if (i == at)
            return offset + length;
        return leaf.storedEnd(i - 1) + length;
    });
    return true;
}

// Removes the entry at the path's position in place, under the same conditions; a leaf that
// would be emptied goes the general way (it is freed).
Result<bool> removeInPlace(Transaction& txn, const InPlacePath& path) {
    const IndexPageView& leaf = *path.leaf;
    const std::size_t n = leaf.size();
    const std::size_t at = path.position;
    if (n < 2 || (at + 1 == n && !path.lastEntryFree))
        return false;
    if (leaf.prefixLength() > 0 && (at == 0 || at + 1 == n))
        return false;
    const std::size_t start = leaf.storedStart(at), end = leaf.storedEnd(at);
    const std::size_t length = end - start;
    const std::size_t used = leaf.usedBytes();

    JET_ASSIGN(PageData * page, txn.modify(path.leafPage));
    std::uint8_t* area = page->data() + kIndexEntries;
    std::memmove(area + start, area + end, used - end);
    std::memset(area + used - length, 0, length);
    rewriteBitmap(*page, n - 1, used - length, [&](std::size_t i) {
        return i < at ? leaf.storedEnd(i) : leaf.storedEnd(i + 1) - length;
    });
    return true;
}

} // namespace

Result<PageData> encodeIndexPage(const IndexPage& page, std::uint32_t tableDefPage) {
    if (page.type != kPageIndexLeaf && page.type != kPageIndexNode)
        return Status::badValue("index page of unknown type " + std::to_string(page.type));
    const bool node = page.type == kPageIndexNode;
    if (!node && page.tail != 0)
        return Status::badValue("a leaf index page cannot have a tail page");
    PageData out{};
    out[0] = page.type;
    out[1] = 0x01;
    putU32(out.data() + kIndexOwner, tableDefPage);
    putU32(out.data() + kIndexPrevPage, page.prev);
    putU32(out.data() + kIndexNextPage, page.next);
    putU32(out.data() + kIndexTailPage, page.tail);
    const std::size_t pointerBytes = node ? kNodePointerBytes : kLeafPointerBytes;
    std::size_t whole = 0;
    for (const auto& e : page.entries)
        whole += e.key.size() + pointerBytes;
    // Entries are stored whole where they fit; otherwise (Access fills some pages only with
    // prefix compression) the leading key bytes common to the first and the last entry, which
    // every entry between them shares, are stored once.
    std::size_t prefix = 0;
    if (whole > kIndexEntryCapacity && page.entries.size() >= 2) {
        const Bytes& first = page.entries.front().key;
        const Bytes& last = page.entries.back().key;
        while (prefix < first.size() && prefix < last.size() && first[prefix] == last[prefix])
            ++prefix;
        for (const auto& e : page.entries)
            if (e.key.size() < prefix ||
                !std::equal(first.begin(), first.begin() + static_cast<long>(prefix),
                            e.key.begin()))
                return Status::badValue("index entries out of order");
    }
    putU16(out.data() + kIndexPrefixLength, static_cast<std::uint16_t>(prefix));
    std::size_t end = 0;
    for (const auto& e : page.entries) {
        const std::size_t skip = end == 0 ? 0 : prefix;
        const std::size_t size = e.key.size() - skip + pointerBytes;
        if (size > kIndexEntryCapacity - end)
            return Status::badValue("index entries do not fit one page");
        if (e.row.page > kMaxDataPage)
            return Status::badValue("index entry names data page " + std::to_string(e.row.page) +
                                    ", beyond what an entry can hold");
        std::uint8_t* at = out.data() + kIndexEntries + end;
        std::copy(e.key.begin() + static_cast<long>(skip), e.key.end(), at);
        at += e.key.size() - skip;
        putBe24(at, e.row.page);
        at[3] = e.row.row;
        if (node)
            putBe32(at + 4, e.child);
        end += size;
        out[kIndexBitmap + end / 8] |= static_cast<std::uint8_t>(1u << (end % 8));
    }
    putU16(out.data() + kIndexFreeSpace, static_cast<std::uint16_t>(kIndexEntryCapacity - end));
    return out;
}

Result<std::optional<Bytes>> IndexWriter::keyFor(const TableDef& def, const RealIndex& index,
                                                 const ColumnValues& row) {
    if (index.columns.empty())
        return Status::corrupt(indexName(def, index) + " has no key columns");
    const bool required = index.required() || isPrimaryKey(def, index);
    std::vector<KeyColumn> columns;
    std::vector<Value> values;
    bool allNull = true;
    for (const auto& keyColumn : index.columns) {
        const Column* column = def.columnByNumber(keyColumn.columnNumber);
        if (!column)
            return Status::corrupt(indexName(def, index) + " names column " +
                                   std::to_string(keyColumn.columnNumber) +
                                   ", which the table does not have");
        // Text keys of other sort orders use code tables unknown here; a guessed key would put
        // the entry where Access does not look for it.
        if ((column->type == ColumnType::Text || column->type == ColumnType::Memo) &&
            column->sortOrder != kGeneralSortOrder)
            return Status::unsupported(indexName(def, index) + ": column " + toUtf8(column->name) +
                                       " has sort order " + std::to_string(column->sortOrder) +
                                       ", whose index keys are unknown");
        auto found = row.find(keyColumn.columnNumber);
        Value value = found == row.end() ? Value{Null{}} : found->second;
        if (isNull(value)) {
            if (required)
                return Status::badValue(indexName(def, index) + " requires a value in column " +
                                        toUtf8(column->name));
        } else {
            allNull = false;
        }
        columns.push_back(KeyColumn{column->type, keyColumn.ascending});
        values.push_back(std::move(value));
    }
    if (allNull && index.ignoreNulls())
        return std::optional<Bytes>{};
    auto key = encodeKey(columns, values);
    if (!key)
        return Status(key.status().kind(), indexName(def, index) + ": " + key.status().message());
    if (key->size() > kMaxKeyBytes)
        return Status::badValue(indexName(def, index) + ": the key of this row takes " +
                                std::to_string(key->size()) + " bytes, more than the " +
                                std::to_string(kMaxKeyBytes) + " an index entry may hold");
    return std::optional<Bytes>(std::move(key).value());
}

bool IndexWriter::isAllNullKey(const RealIndex& index, const Bytes& key) {
    // A NULL segment is one byte and every other segment starts with a different byte, so the
    // all-NULL key has exactly one spelling.
    if (key.size() != index.columns.size())
        return false;
    for (std::size_t i = 0; i < key.size(); ++i)
        if (key[i] !=
            (index.columns[i].ascending ? keyformat::kNullAscending : keyformat::kNullDescending))
            return false;
    return true;
}

Result<bool> IndexWriter::contains(const Bytes& key) {
    // The smallest entry of the key comes first among its duplicates.
    JET_ASSIGN(InPlacePath path, descendInPlace(txn_, def_, index_, key, RowPointer{}));
    JET_ASSIGN(Beside at, besideInPlace(txn_, def_, path, true, key, RowPointer{}));
    return at.sameKey;
}

Result<bool> IndexWriter::insert(const Bytes& key, RowPointer row) {
    if (key.size() > kMaxKeyBytes)
        return Status::badValue(indexName(def_, index_) + ": a key of " +
                                std::to_string(key.size()) + " bytes is too long for an entry");
    if (row.page > kMaxDataPage)
        return Status::badValue(indexName(def_, index_) + ": data page " +
                                std::to_string(row.page) + " cannot be named by an entry");
    bool isNew = false;
    {
        JET_ASSIGN(InPlacePath path, descendInPlace(txn_, def_, index_, key, row));
        JET_ASSIGN(Beside after, besideInPlace(txn_, def_, path, true, key, row));
        if (after.sameEntry)
            return Status::conflict(txn_.fileName() + ": " + indexName(def_, index_) +
                                    " already has an entry for row " + std::to_string(row.row) +
                                    " of " + pageText(row.page));
        JET_ASSIGN(Beside before, besideInPlace(txn_, def_, path, false, key, row));
        isNew = !after.sameKey && !before.sameKey;
        if (!isNew && index_.unique() && !isAllNullKey(index_, key))
            return Status::conflict(txn_.fileName() + ": " + indexName(def_, index_) +
                                    " is unique and already has this key");
        JET_ASSIGN(bool done, insertInPlace(txn_, path, key, row));
        if (done)
            return isNew;
    }

    // The leaf splits, or a copy of its last entry above it changes.
    Tree tree(txn_, def_, index_);
    JET_ASSIGN(std::vector<Step> path, tree.descend(key, row));
    const Step& leaf = path.back();
    Draft draft = draftOf(leaf.content);
    const bool atEnd = leaf.position == draft.entries.size() && leaf.content.next == 0;
    draft.entries.insert(draft.entries.begin() + static_cast<long>(leaf.position),
                         IndexEntry{key, row, 0});
    JET_TRY(tree.apply(path, std::move(draft), atEnd));
    return isNew;
}

Status IndexWriter::remove(const Bytes& key, RowPointer row) {
    {
        JET_ASSIGN(InPlacePath path, descendInPlace(txn_, def_, index_, key, row));
        const IndexPageView& leaf = *path.leaf;
        if (path.position >= leaf.size() || leaf.compare(path.position, key, row) != 0)
            return Status::corrupt(txn_.fileName() + ": " + indexName(def_, index_) +
                                   " has no entry for row " + std::to_string(row.row) + " of " +
                                   pageText(row.page));
        JET_ASSIGN(bool done, removeInPlace(txn_, path));
        if (done)
            return Status::ok();
    }
    Tree tree(txn_, def_, index_);
    JET_ASSIGN(std::vector<Step> path, tree.descend(key, row));
    const Step& leaf = path.back();
    const auto& entries = leaf.content.entries;
    if (leaf.position >= entries.size() || entries[leaf.position].key != key ||
        entries[leaf.position].row != row)
        return Status::corrupt(txn_.fileName() + ": " + indexName(def_, index_) +
                               " has no entry for row " + std::to_string(row.row) + " of " +
                               pageText(row.page));
    Draft draft = draftOf(leaf.content);
    draft.entries.erase(draft.entries.begin() + static_cast<long>(leaf.position));
    return tree.apply(path, std::move(draft), false);
}

} // namespace jet
