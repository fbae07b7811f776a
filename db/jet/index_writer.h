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
    IndexWriter(Transaction& txn, const TableDef& def, const RealIndex& index)
        : txn_(txn), def_(def), index_(index) {}

    // The key of a row for this index, from the row's values by column number; no key (nullopt)
    // when the index ignores nulls and every key column is NULL. A value that cannot be encoded,
    // or a NULL where the index requires a value, is an error.
    static Result<std::optional<Bytes>> keyFor(const TableDef& def, const RealIndex& index,
                                               const ColumnValues& row);

    // Whether any entry has exactly this key (unique indexes refuse a second one).
    Result<bool> contains(const Bytes& key);
    // Adds an entry; returns whether its key was new to the index.
    Result<bool> insert(const Bytes& key, format::RowPointer row);
    // Removes the entry of this key and row; an entry that is not there is an error (the index
    // and the table disagree).
    Status remove(const Bytes& key, format::RowPointer row);

private:
    Transaction& txn_;
    const TableDef& def_;
    const RealIndex& index_;
};

// Writes the bytes of an index page (header, entry bitmap, entries without prefix compression);
// the inverse of decodeIndexPage. Fails when the entries do not fit.
Result<PageData> encodeIndexPage(const IndexPage& page, std::uint32_t tableDefPage);

} // namespace jet
