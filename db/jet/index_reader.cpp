/*
 * Reads the pages of a table's index: unpacks the prefix-compressed entries of a page, walks from
 * the root to a leaf, and then follows the leaf chain to list entries or find rows by key. A page
 * view must pass its reset checks before its accessors are used, because they do unchecked
 * arithmetic on the offsets gathered there. Searches compare encoded key bytes in place, with the
 * row pointer as tie-breaker, and rely on the entries being stored in that order. Page number 0
 * means "no page" throughout and ends both descent and chain.
 */
#include "db/jet/index_reader.h"

#include "db/jet/data_page.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_set>

namespace jet {

using namespace format;

// Unpacks a whole page into entries that own their bytes, so the result does not depend on the
// page buffer. IndexPageView::reset applies the same format checks without copying, so a change to
// the entry layout has to be made in both.
Result<IndexPage> decodeIndexPage(const PageData& page, std::uint32_t pageNumber,
                                  const TableDef& def, const std::string& fileName) {
    const std::string context =
        fileName + ": index " + pageText(pageNumber) + " of " + def.displayName();
    IndexPage out;
    out.type = page[0];
    if (out.type != kPageIndexLeaf && out.type != kPageIndexNode)
        return Status::corrupt(context + " is not an index page");
    if (u32(page.data() + kIndexOwner) != def.page)
        return Status::corrupt(context + " belongs to another table");
    out.prev = u32(page.data() + kIndexPrevPage);
    out.next = u32(page.data() + kIndexNextPage);
    out.tail = out.type == kPageIndexNode ? u32(page.data() + kIndexTailPage) : 0;
    const std::size_t prefixLength = u16(page.data() + kIndexPrefixLength);
    // A leaf entry ends in a 4-byte row pointer; a node entry has a 4-byte child page number after
    // that.
    const std::size_t pointerBytes = out.type == kPageIndexNode ? 8 : 4;

    Bytes first;
    std::size_t start = 0;
    for (std::size_t bit = 0; bit < kIndexEntryCapacity + 1 && kIndexEntries + bit <= kPageSize;
         ++bit) {
        if (!(page[kIndexBitmap + bit / 8] & (1u << (bit % 8))))
            continue;
        // A set bit gives the offset just past an entry, which is also where the next one starts.
        // With bits 9 and 14 set, the entries store bytes 0..8 and 9..13. A set bit 0 would mean
        // an entry of no bytes and is refused.
        std::size_t end = bit;
        if (end <= start)
            return Status::corrupt(context + ": an empty index entry");
        const std::uint8_t* stored = page.data() + kIndexEntries + start;
        Bytes entry;
        if (out.entries.empty()) {
            entry.assign(stored, stored + (end - start));
            // The first entry is stored whole and kept, because later entries leave out the
            // leading bytes they share with it.
            first = entry;
        } else {
            if (prefixLength > first.size())
                return Status::corrupt(context + ": prefix longer than the first entry");
            entry.assign(first.begin(), first.begin() + static_cast<long>(prefixLength));
            entry.insert(entry.end(), stored, stored + (end - start));
        }
        // Without this check the subtraction below would point before the start of the entry. The
        // length is tested after the prefix is added, since the prefix may supply part of the
        // pointer bytes.
        if (entry.size() < pointerBytes)
            return Status::corrupt(context + ": an index entry is too short");
        IndexEntry e;
        const std::uint8_t* tail = entry.data() + entry.size() - pointerBytes;
        e.row = RowPointer{be24(tail), tail[3]};
        if (out.type == kPageIndexNode)
            e.child = be32(tail + 4);
        e.key.assign(entry.begin(), entry.end() - static_cast<long>(pointerBytes));
        out.entries.push_back(std::move(e));
        start = end;
    }
    return out;
}

Result<std::unique_ptr<IndexPageView>> IndexPageView::open(PageRef page, std::uint32_t pageNumber,
                                                           const TableDef& def,
                                                           const std::string& fileName) {
    auto view = std::make_unique<IndexPageView>();
    JET_TRY(view->reset(std::move(page), pageNumber, def, fileName));
    return view;
}

// Points the view at another page, so one view can serve many pages in turn. The fields are filled
// while the checks run, so after an error the view must not be read until a later reset succeeds.
// Key spans taken earlier must not be used after a reset.
Status IndexPageView::reset(PageRef page, std::uint32_t pageNumber, const TableDef& def,
                            const std::string& fileName) {
    page_ = std::move(page);
    count_ = 0;
    const PageData& p = *page_;
    auto corrupt = [&](const std::string& what) {
        return Status::corrupt(fileName + ": index " + pageText(pageNumber) + " of " +
                               def.displayName() + what);
    };
    type_ = p[0];
    if (type_ != kPageIndexLeaf && type_ != kPageIndexNode)
        return corrupt(" is not an index page");
    if (u32(p.data() + kIndexOwner) != def.page)
        return corrupt(" belongs to another table");
    prev_ = u32(p.data() + kIndexPrevPage);
    next_ = u32(p.data() + kIndexNextPage);
    tail_ = type_ == kPageIndexNode ? u32(p.data() + kIndexTailPage) : 0;
    prefix_ = u16(p.data() + kIndexPrefixLength);
    pointerBytes_ = type_ == kPageIndexNode ? 8 : 4;

    // Bit b of the entry bitmap marks an entry that ends b bytes into the entry area. The bitmap
    // is taken eight bytes at a time; the bytes after its end are masked off.
    constexpr std::size_t kBitmapBytes = kIndexEntryCapacity / 8 + 1;
    std::size_t start = 0;
    for (std::size_t byte = 0; byte < kBitmapBytes; byte += 8) {
        std::uint64_t bits = u64(p.data() + kIndexBitmap + byte);
        // The mask is built only when fewer than 8 bytes remain, as shifting a 64-bit value by 64
        // is undefined. With 5 bytes left it keeps the low 40 bits.
        if (kBitmapBytes - byte < 8)
            bits &= (std::uint64_t{1} << (8 * (kBitmapBytes - byte))) - 1;
        while (bits != 0) {
            // The lowest set bit comes first, so ends are met in ascending order. This needs u64
            // to put the first bitmap byte in the lowest bits.
            const std::size_t end = byte * 8 + static_cast<std::size_t>(std::countr_zero(bits));
            bits &= bits - 1;
            // Bits come in ascending order, so the rest of this word lies beyond the entry area
            // too.
            if (end > kIndexEntryCapacity)
                break;
            if (end <= start)
                return corrupt(": an empty index entry");
            ends_[count_++] = static_cast<std::uint16_t>(end);
            start = end;
        }
    }
    // byteOf and key take the prefix straight from the start of the entry area, so a longer prefix
    // would pick up bytes of the second entry.
    if (count_ > 0 && prefix_ > ends_[0])
        return corrupt(": prefix longer than the first entry");
    // key, row and child subtract the pointer size from the entry length; a shorter entry would
    // make that unsigned result wrap around.
    for (std::size_t i = 0; i < count_; ++i)
        if (entryLength(i) < pointerBytes_)
            return corrupt(": an index entry is too short");
    return Status::ok();
}

// Length of the entry as if uncompressed, pointer bytes included.
std::size_t IndexPageView::entryLength(std::size_t i) const {
    const std::size_t stored = storedEnd(i) - storedStart(i);
    return i == 0 ? stored : prefix_ + stored;
}

// Reads one byte of the uncompressed entry without building it. With a prefix of 6 and a second
// entry stored at 9..13, byte 7 of that entry is area[9 + 7 - 6], which is area[10].
std::uint8_t IndexPageView::byteOf(std::size_t i, std::size_t at) const {
    const std::uint8_t* area = page_->data() + kIndexEntries;
    if (i == 0)
        return area[at];
    if (at < prefix_)
        return area[at];
    return area[storedStart(i) + at - prefix_];
}

IndexPageView::Key IndexPageView::key(std::size_t i) const {
    const std::uint8_t* area = page_->data() + kIndexEntries;
    const std::size_t keyLength = entryLength(i) - pointerBytes_;
    if (i == 0)
        return Key{{area, keyLength}, {}};
    // The shared prefix can reach into the pointer bytes, so the head is cut at the key's end. The
    // tail is then empty.
    const std::size_t head = std::min(prefix_, keyLength);
    return Key{{area, head}, {area + storedStart(i), keyLength - head}};
}

// Goes through byteOf because the pointer may lie partly in the shared prefix and partly in the
// entry's own bytes.
RowPointer IndexPageView::row(std::size_t i) const {
    const std::size_t at = entryLength(i) - pointerBytes_;
    const std::uint32_t page = (std::uint32_t{byteOf(i, at)} << 16) |
                               (std::uint32_t{byteOf(i, at + 1)} << 8) | byteOf(i, at + 2);
    return RowPointer{page, byteOf(i, at + 3)};
}

std::uint32_t IndexPageView::child(std::size_t i) const {
    if (type_ != kPageIndexNode)
        return 0;
    const std::size_t at = entryLength(i) - 4;
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < 4; ++k)
        value = (value << 8) | byteOf(i, at + k);
    return value;
}

void IndexPageView::copyEntry(std::size_t i, IndexEntry& into) const {
    const Key k = key(i);
    into.key.assign(k.head.begin(), k.head.end());
    into.key.insert(into.key.end(), k.tail.begin(), k.tail.end());
    into.row = row(i);
    into.child = child(i);
}

IndexEntry IndexPageView::entry(std::size_t i) const {
    IndexEntry e;
    copyEntry(i, e);
    return e;
}

// Compares a key held in two pieces with a contiguous one, giving -1, 0 or 1. If one is a prefix
// of the other, the shorter sorts first.
int compareKeyBytes(const IndexPageView::Key& stored, std::span<const std::uint8_t> key) {
    auto part = [](std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
        const std::size_t n = std::min(a.size(), b.size());
        // An empty span may have a null data pointer, which memcmp must not be given.
        const int order = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
        return order < 0 ? -1 : order > 0 ? 1 : 0;
    };
    if (int order = part(stored.head, key); order != 0)
        return order;
    if (stored.head.size() > key.size())
        return 1;
    const auto rest = key.subspan(stored.head.size());
    if (int order = part(stored.tail, rest); order != 0)
        return order;
    if (stored.tail.size() == rest.size())
        return 0;
    return stored.tail.size() < rest.size() ? -1 : 1;
}

bool IndexPageView::keyEquals(std::size_t i, std::span<const std::uint8_t> k) const {
    const Key stored = key(i);
    return stored.size() == k.size() && compareKeyBytes(stored, k) == 0;
}

// Orders by key and then by row pointer, which gives entries with duplicate keys a definite order.
int IndexPageView::compare(std::size_t i, std::span<const std::uint8_t> k, RowPointer r) const {
    if (int order = compareKeyBytes(key(i), k); order != 0)
        return order;
    const RowPointer mine = row(i);
    if (mine == r)
        return 0;
    return mine < r ? -1 : 1;
}

// Binary search for the first entry not less than (k, r); returns size() if there is none. Entries
// before low are known to be smaller, and those from high on are not.
std::size_t IndexPageView::lowerBound(std::span<const std::uint8_t> k, RowPointer r) const {
    std::size_t low = 0, high = count_;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (compare(middle, k, r) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// With keep, the view is cached and its pointer stays good as the map grows, because the map holds
// unique_ptrs. Without it, a page not yet cached goes into the one scratch view, valid only until
// the next such load.
Result<const IndexPageView*> IndexReader::load(std::uint32_t number, bool keep) {
    auto it = pages_.find(number);
    if (it != pages_.end())
        return it->second.get();
    JET_ASSIGN(PageRef page, pager_.page(number));
    if (!keep) {
        if (!scratch_)
            scratch_ = std::make_unique<IndexPageView>();
        JET_TRY(scratch_->reset(std::move(page), number, def_, pager_.fileName()));
        return scratch_.get();
    }
    JET_ASSIGN(auto view, IndexPageView::open(std::move(page), number, def_, pager_.fileName()));
    return pages_.emplace(number, std::move(view)).first->second.get();
}

namespace {

// Bounds the descent, so child pointers that form a cycle end in an error instead of an endless
// loop.
constexpr int kMaxDepth = 32;

} // namespace

// Descends to the leaf where `key` would first appear, or to the leftmost leaf if it is null.
Result<std::uint32_t> IndexReader::firstLeaf(const Bytes* key) {
    std::uint32_t current = index_.rootPage;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        JET_ASSIGN(const IndexPageView* page, load(current));
        if (page->leaf())
            return current;
        std::uint32_t child = 0;
        // The first child whose last entry is at or after the smallest entry of `key`.
        if (page->size() > 0) {
            // In a node with keys 10, 20 and 30, seeking 20 gives index 1 and its child. Seeking
            // 35 gives index 3, past the end, so the tail page is taken below.
            const std::size_t at = key ? page->lowerBound(*key, RowPointer{}) : 0;
            if (at < page->size())
                child = page->child(at);
        }
        if (child == 0)
            child = page->tail();
        if (child == 0 && page->size() > 0 && !key)
            child = page->child(0);
        if (child == 0)
            return std::uint32_t{0}; // every key is smaller than the one sought
        current = child;
    }
    return Status::corrupt(pager_.fileName() + ": index of " + def_.displayName() +
                           " is deeper than any real index");
}

// Visits entries in leaf-chain order until the visitor returns false, which counts as success. The
// page may be the scratch view, so the visitor must not start another scan on this reader.
Status IndexReader::scan(const std::function<bool(const IndexEntry&)>& visit) {
    JET_ASSIGN(std::uint32_t leaf, firstLeaf(nullptr));
    std::unordered_set<std::uint32_t> seen;
    IndexEntry entry; // reused: its key keeps its capacity from one entry to the next
    while (leaf != 0) {
        if (!seen.insert(leaf).second)
            return Status::corrupt(pager_.fileName() + ": leaf pages of an index of " +
                                   def_.displayName() + " loop at " + pageText(leaf));
        JET_ASSIGN(const IndexPageView* page, load(leaf, false));
        if (!page->leaf())
            return Status::corrupt(pager_.fileName() + ": " + pageText(leaf) +
                                   " is linked as an index leaf but is not one");
        for (std::size_t i = 0; i < page->size(); ++i) {
            page->copyEntry(i, entry);
            if (!visit(entry))
                return Status::ok();
        }
        leaf = page->next();
    }
    return Status::ok();
}

// Collects the rows of every entry whose key equals `key`. Duplicates can run on over several
// leaves, so the walk follows the chain until a greater key or the end.
Result<std::vector<RowPointer>> IndexReader::find(const Bytes& key) {
    std::vector<RowPointer> rows;
    JET_ASSIGN(std::uint32_t leaf, firstLeaf(&key));
    std::unordered_set<std::uint32_t> seen;
    bool first = true;
    while (leaf != 0) {
        if (!seen.insert(leaf).second)
            return Status::corrupt(pager_.fileName() + ": leaf pages of an index of " +
                                   def_.displayName() + " loop at " + pageText(leaf));
        JET_ASSIGN(const IndexPageView* page, load(leaf));
        // Entries before the key's first one are skipped by a search on the first leaf.
        for (std::size_t i = first ? page->lowerBound(key, RowPointer{}) : 0; i < page->size();
             ++i) {
            // A smaller key matches neither branch and is passed over, so a later leaf that starts
            // below the key does not end the search.
            if (page->keyEquals(i, key))
                rows.push_back(page->row(i));
            else if (compareKeyBytes(page->key(i), key) > 0)
                return rows;
        }
        first = false;
        leaf = page->next();
    }
    return rows;
}

} // namespace jet
