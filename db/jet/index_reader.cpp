#include "db/jet/index_reader.h"

#include "db/jet/data_page.h"

#include <algorithm>
#include <unordered_set>

namespace jet {

using namespace format;

Result<IndexPage> decodeIndexPage(const PageData& page, std::uint32_t pageNumber,
                                  const TableDef& def, const std::string& fileName) {
    const std::string context = fileName + ": index " + pageText(pageNumber) + " of " +
                                def.displayName();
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
    const std::size_t pointerBytes = out.type == kPageIndexNode ? 8 : 4;

    Bytes first;
    std::size_t start = 0;
    for (std::size_t bit = 0; bit < kIndexEntryCapacity + 1 && kIndexEntries + bit <= kPageSize;
         ++bit) {
        if (!(page[kIndexBitmap + bit / 8] & (1u << (bit % 8))))
            continue;
        std::size_t end = bit;
        if (end <= start)
            return Status::corrupt(context + ": an empty index entry");
        const std::uint8_t* stored = page.data() + kIndexEntries + start;
        Bytes entry;
        if (out.entries.empty()) {
            entry.assign(stored, stored + (end - start));
            first = entry;
        } else {
            if (prefixLength > first.size())
                return Status::corrupt(context + ": prefix longer than the first entry");
            entry.assign(first.begin(), first.begin() + static_cast<long>(prefixLength));
            entry.insert(entry.end(), stored, stored + (end - start));
        }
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

Result<const IndexPage*> IndexReader::load(std::uint32_t number, bool keep) {
    auto it = decoded_.find(number);
    if (it != decoded_.end())
        return &it->second;
    JET_ASSIGN(PageRef page, pager_.page(number));
    JET_ASSIGN(IndexPage decoded, decodeIndexPage(*page, number, def_, pager_.fileName()));
    if (!keep) {
        scratch_ = std::move(decoded);
        return &scratch_;
    }
    return &decoded_.emplace(number, std::move(decoded)).first->second;
}

namespace {

// Entries compare as key bytes, then row pointer (the stored byte order).
int compareEntry(const IndexEntry& e, const Bytes& key, RowPointer row) {
    auto order = std::lexicographical_compare_three_way(e.key.begin(), e.key.end(), key.begin(),
                                                        key.end());
    if (order < 0)
        return -1;
    if (order > 0)
        return 1;
    if (e.row == row)
        return 0;
    return e.row < row ? -1 : 1;
}

constexpr int kMaxDepth = 32;

} // namespace

Result<std::uint32_t> IndexReader::firstLeaf(const Bytes* key) {
    std::uint32_t current = index_.rootPage;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        JET_ASSIGN(const IndexPage* loaded, load(current));
        const IndexPage& page = *loaded;
        if (page.type == kPageIndexLeaf)
            return current;
        std::uint32_t child = 0;
        for (const auto& e : page.entries) {
            // The first child whose last entry is at or after the smallest entry of `key`.
            if (!key || compareEntry(e, *key, RowPointer{}) >= 0) {
                child = e.child;
                break;
            }
        }
        if (child == 0)
            child = page.tail;
        if (child == 0 && !page.entries.empty() && !key)
            child = page.entries.front().child;
        if (child == 0)
            return std::uint32_t{0}; // every key is smaller than the one sought
        current = child;
    }
    return Status::corrupt(pager_.fileName() + ": index of " + def_.displayName() +
                           " is deeper than any real index");
}

Status IndexReader::scan(const std::function<bool(const IndexEntry&)>& visit) {
    JET_ASSIGN(std::uint32_t leaf, firstLeaf(nullptr));
    std::unordered_set<std::uint32_t> seen;
    while (leaf != 0) {
        if (!seen.insert(leaf).second)
            return Status::corrupt(pager_.fileName() + ": leaf pages of an index of " +
                                   def_.displayName() + " loop at " + pageText(leaf));
        JET_ASSIGN(const IndexPage* loaded, load(leaf, false));
        const IndexPage& page = *loaded;
        if (page.type != kPageIndexLeaf)
            return Status::corrupt(pager_.fileName() + ": " + pageText(leaf) +
                                   " is linked as an index leaf but is not one");
        for (const auto& e : page.entries)
            if (!visit(e))
                return Status::ok();
        leaf = page.next;
    }
    return Status::ok();
}

Result<std::vector<RowPointer>> IndexReader::find(const Bytes& key) {
    std::vector<RowPointer> rows;
    JET_ASSIGN(std::uint32_t leaf, firstLeaf(&key));
    std::unordered_set<std::uint32_t> seen;
    while (leaf != 0) {
        if (!seen.insert(leaf).second)
            return Status::corrupt(pager_.fileName() + ": leaf pages of an index of " +
                                   def_.displayName() + " loop at " + pageText(leaf));
        JET_ASSIGN(const IndexPage* loaded, load(leaf));
        for (const auto& e : loaded->entries) {
            if (e.key == key)
                rows.push_back(e.row);
            else if (compareEntry(e, key, RowPointer{0xFFFFFF, 0xFF}) > 0)
                return rows;
        }
        leaf = loaded->next;
    }
    return rows;
}

} // namespace jet
