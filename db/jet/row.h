#pragma once

#include "db/jet/pager.h"
#include "db/jet/table_def.h"
#include "db/jet/value.h"

#include <span>
#include <vector>

namespace jet {

// Where one column's bytes sit in a row, before they are turned into a value.
struct RawField {
    bool present = false;             // null-mask bit: not NULL (for Yes/No: true)
    std::span<const std::uint8_t> data; // fixed bytes or the variable slot
};

// Splits a stored row into fields, one per column of `def.columns` (same order). Rows written
// before columns were added or after some were deleted are read as the format prescribes.
Result<std::vector<RawField>> splitRow(const TableDef& def, std::span<const std::uint8_t> row,
                                       const std::string& context);

// Turns a field into a value; memo and OLE values are fetched through `pager`.
Result<Value> decodeField(PageSource& pager, const Column& column, const RawField& field,
                          const std::string& context);

// Text as stored: UTF-16LE, or the compressed form that starts with FF FE.
Result<std::u16string> decodeText(std::span<const std::uint8_t> bytes, const std::string& context);

// The bytes of a memo or OLE value from its 12-byte header (and inline data).
Result<Bytes> readLongValue(PageSource& pager, std::span<const std::uint8_t> field,
                            const std::string& context);

} // namespace jet
