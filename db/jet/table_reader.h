#pragma once

#include "db/jet/pager.h"
#include "db/jet/row.h"
#include "db/jet/table_def.h"

#include <memory>
#include <vector>

namespace jet {

// Streams the live rows of a table in storage order (page, slot). A moved row is reported at its
// original slot, which is where index entries point; the moved bytes themselves are not
// reported a second time. Memory does not grow with the table: one page is held at a time.
class TableReader {
public:
    TableReader(PageSource& pager, const TableDef& def);

    // Reads the table's page list; call once before next().
    Status start();
    // Moves to the next live row; false at the end.
    Result<bool> next();

    format::RowPointer rowId() const { return current_; }
    std::span<const std::uint8_t> rowBytes() const { return rowBytes_; }
    Result<std::vector<RawField>> fields() const;
    // fields() into `out`, whose storage the caller keeps from row to row.
    Status fields(std::vector<RawField>& out) const;
    Result<std::vector<Value>> values() const;
    Result<Value> value(const Column& column) const;
    std::string rowContext() const;
    // A failure met while reading the current row (made without a context), told with the row.
    Status inCurrentRow(const Status& status) const;
    PageSource& pager() const { return pager_; }
    const TableDef& table() const { return def_; }

private:
    PageSource& pager_;
    const TableDef& def_;
    std::vector<std::uint32_t> pages_;
    std::size_t pageIndex_ = 0;
    PageRef page_;
    PageRef rowPage_; // page that holds the current row's bytes (differs for moved rows)
    std::uint16_t slotCount_ = 0;
    std::uint16_t nextSlot_ = 0;
    format::RowPointer current_;
    std::span<const std::uint8_t> rowBytes_;
};

// Reads the row that an index entry or a moved-row header points at, following moves.
// Fails with NotFound if the slot is deleted.
struct PointedRow {
    PageRef page;
    std::span<const std::uint8_t> bytes;
};
Result<PointedRow> readRowAt(PageSource& pager, const TableDef& def, format::RowPointer where);

} // namespace jet
