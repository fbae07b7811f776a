#pragma once

#include "db/jet/index_reader.h"
#include "db/jet/table_def.h"
#include "db/jet/table_writer.h"
#include "db/jet/transaction.h"

#include <optional>

namespace jet {

// Keeps one real index (a B-tree) in step with row changes, inside a write transaction. The root
// page never moves: when it splits, its entries go down into new pages and it becomes a node.
class IndexWriter {
public:
    // Longest key an entry may have: a page that overflows by two entries must always split into
    // two pages that fit, which holds while a node entry takes at most a quarter of a page.
    static constexpr std::size_t kMaxKeyBytes = format::kIndexEntryCapacity / 4 - 8;

    IndexWriter(Transaction& txn, const TableDef& def, const RealIndex& index)
        : txn_(txn), def_(def), index_(index) {}

    // The key of a row for this index, from the row's values by column number; no key (nullopt)
    // when the index ignores nulls and every key column is NULL. A value that cannot be encoded,
    // or a NULL where the index requires a value, is an error.
    static Result<std::optional<Bytes>> keyFor(const TableDef& def, const RealIndex& index,
                                               const ColumnValues& row);

    // Whether every key column of `key` is NULL: such rows are exempt from uniqueness, so that
    // a unique index may hold that key several times (Access accepts them).
    static bool isAllNullKey(const RealIndex& index, const Bytes& key);

    // Whether any entry has exactly this key (unique indexes refuse a second one, unless
    // isAllNullKey).
    Result<bool> contains(const Bytes& key);
    // Adds an entry; returns whether its key was new to the index (the caller counts those in
    // the unique entry count). A unique index refuses (conflict) a key it already has, unless
    // every key column is NULL. An error part way through (a damaged page, a failed write)
    // leaves staged pages half changed: the caller rolls the transaction back.
    Result<bool> insert(const Bytes& key, format::RowPointer row);
    // Removes the entry of this key and row; an entry that is not there is an error (the index
    // and the table disagree).
    Status remove(const Bytes& key, format::RowPointer row);

private:
    Transaction& txn_;
    const TableDef& def_;
    const RealIndex& index_;
};

// Writes the bytes of an index page (header, entry bitmap, entries); the inverse of
// decodeIndexPage. Entries are stored whole (prefix length 0) unless only prefix compression
// makes them fit, as on some pages Access wrote. Fails when the entries do not fit.
Result<PageData> encodeIndexPage(const IndexPage& page, std::uint32_t tableDefPage);

} // namespace jet
