#pragma once

#include "db/jet/pager.h"
#include "db/jet/table_def.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <vector>

namespace jet {

// One entry of an index page: the key bytes and the row it names. Node entries also name the
// child page that holds keys up to and including this one.
struct IndexEntry {
    Bytes key;
    format::RowPointer row;
    std::uint32_t child = 0; // node pages only
};

struct IndexPage {
    std::uint8_t type = 0; // leaf or node
    std::uint32_t prev = 0, next = 0, tail = 0;
    std::vector<IndexEntry> entries;
};

// Decodes an index page (entry bitmap and prefix compression); every offset is checked.
Result<IndexPage> decodeIndexPage(const PageData& page, std::uint32_t pageNumber,
                                  const TableDef& def, const std::string& fileName);

// An index page read in place: the entry boundaries come from its entry bitmap, keys are compared
// on the page's own bytes, and nothing is allocated per entry. Searches and small changes work
// on this; only page splits decode whole pages. It keeps the page it reads alive.
class IndexPageView {
public:
    // Checked like decodeIndexPage: type, owner, every boundary and the prefix. `reset` reads
    // another page into an existing view (a view is a few kilobytes: scans reuse one).
    static Result<std::unique_ptr<IndexPageView>>
    open(PageRef page, std::uint32_t pageNumber, const TableDef& def, const std::string& fileName);
    Status reset(PageRef page, std::uint32_t pageNumber, const TableDef& def,
                 const std::string& fileName);

    // A key as it is stored: the part shared with the first entry (prefix compression), then
    // the entry's own bytes.
    struct Key {
        std::span<const std::uint8_t> head, tail;
        std::size_t size() const { return head.size() + tail.size(); }
    };

    bool leaf() const { return type_ == format::kPageIndexLeaf; }
    std::uint32_t prev() const { return prev_; }
    std::uint32_t next() const { return next_; }
    std::uint32_t tail() const { return tail_; }
    std::size_t size() const { return count_; }
    std::size_t prefixLength() const { return prefix_; }
    // Bytes the stored entries take, and where entry `i`'s stored bytes start and end (offsets
    // from the start of the entry area).
    std::size_t usedBytes() const { return count_ == 0 ? 0 : ends_[count_ - 1]; }
    std::size_t storedStart(std::size_t i) const { return i == 0 ? 0 : ends_[i - 1]; }
    std::size_t storedEnd(std::size_t i) const { return ends_[i]; }
    const PageData& bytes() const { return *page_; }

    Key key(std::size_t i) const;
    format::RowPointer row(std::size_t i) const;
    std::uint32_t child(std::size_t i) const; // node pages only
    // A copy of the entry, for callers that keep it.
    IndexEntry entry(std::size_t i) const;
    void copyEntry(std::size_t i, IndexEntry& into) const;

    bool keyEquals(std::size_t i, std::span<const std::uint8_t> key) const;
    // Entry `i` against (key, row) in the stored order: key bytes, then the row pointer.
    int compare(std::size_t i, std::span<const std::uint8_t> key, format::RowPointer row) const;
    // The first entry at or after (key, row); size() when there is none.
    std::size_t lowerBound(std::span<const std::uint8_t> key, format::RowPointer row) const;

private:
    std::uint8_t byteOf(std::size_t i, std::size_t at) const; // byte `at` of entry i, whole
    std::size_t entryLength(std::size_t i) const;

    PageRef page_;
    std::uint8_t type_ = 0;
    std::uint32_t prev_ = 0, next_ = 0, tail_ = 0;
    std::size_t prefix_ = 0;
    std::size_t pointerBytes_ = 4;
    std::size_t count_ = 0;
    std::array<std::uint16_t, format::kIndexEntryCapacity + 1> ends_{};
};

// Three-way comparison of a stored key with key bytes.
int compareKeyBytes(const IndexPageView::Key& stored, std::span<const std::uint8_t> key);

// Reads one real index of a table: in key order, or only the entries of one key. Decoded pages
// are kept for the reader's life, so that many lookups through one reader (an "in" list) decode
// the upper levels once; a reader must not outlive the read it serves.
class IndexReader {
public:
    IndexReader(PageSource& pager, const TableDef& def, const RealIndex& index)
        : pager_(pager), def_(def), index_(index) {}

    // Calls `visit` for every leaf entry in key order; stop early by returning false.
    Status scan(const std::function<bool(const IndexEntry&)>& visit);
    // The rows whose complete key equals `key`, descending from the root; reads only the pages
    // on the way down and the leaves that hold the key.
    Result<std::vector<format::RowPointer>> find(const Bytes& key);

private:
    // `keep`: remember the page (lookups); a scan's leaves go through scratch space so that a
    // scan's memory does not grow with the index.
    Result<const IndexPageView*> load(std::uint32_t page, bool keep = true);
    Result<std::uint32_t> firstLeaf(const Bytes* key);

    PageSource& pager_;
    const TableDef& def_;
    const RealIndex& index_;
    std::map<std::uint32_t, std::unique_ptr<IndexPageView>> pages_;
    std::unique_ptr<IndexPageView> scratch_;
};

} // namespace jet
