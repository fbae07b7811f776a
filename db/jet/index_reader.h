#pragma once

#include "db/jet/pager.h"
#include "db/jet/table_def.h"

#include <functional>
#include <map>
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
    // `keep`: remember the decoded page (lookups); a scan's leaves are decoded into scratch space
    // so that a scan's memory does not grow with the index.
    Result<const IndexPage*> load(std::uint32_t page, bool keep = true);
    Result<std::uint32_t> firstLeaf(const Bytes* key);

    PageSource& pager_;
    const TableDef& def_;
    const RealIndex& index_;
    std::map<std::uint32_t, IndexPage> decoded_;
    IndexPage scratch_;
};

} // namespace jet
