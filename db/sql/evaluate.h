#pragma once

#include "db/jet/status.h"
#include "db/jet/value.h"
#include "db/sql/statement.h"

#include <string>
#include <string_view>
#include <vector>

namespace sql {

// The executor's view of one row.
class RowAccess {
public:
    virtual ~RowAccess() = default;
    // The value of the column whose name equals `name` ignoring letter case, or nullptr when
    // the row has no such column. The pointer stays valid while the row does.
    virtual const jet::Value* column(std::u16string_view name) const = 0;
};

struct ColumnInfo {
    std::u16string name;
    jet::ColumnType type = jet::ColumnType::Long;
};

// Checks, before any row is read, that every column the statement names exists in the table
// (NotFound otherwise) and that each literal fits its column (BadValue otherwise). A number is
// never compared with a text: Jet refuses that as a data type mismatch, and so do we. Date/Time,
// GUID and binary columns take only Is Null and Is Not Null.
jet::Status checkStatement(const Statement& statement, const std::vector<ColumnInfo>& columns);

// Whether the row qualifies: the condition must be true. A null column makes =, <> and In
// unknown, which does not qualify, and unknown spreads through And and Or the SQL way.
// The same errors as checkStatement() are raised from the row's values, so a row can never be
// taken by a condition that does not fit it.
jet::Result<bool> matches(const Condition& condition, const RowAccess& row);
jet::Result<bool> matches(const Statement& statement, const RowAccess& row);

// Ascending order of two values of one column: nulls first, numbers by value (Yes/No as -1 and
// 0, like Jet), texts by compareText(), dates by moment. Negative, zero or positive.
int compareForOrder(const jet::Value& a, const jet::Value& b);

// Sorts by the keys; equal rows keep the order they came in (storage order). Fails with
// NotFound, leaving `rows` untouched, when a row lacks a key column.
jet::Status sortRows(std::vector<const RowAccess*>& rows, const std::vector<OrderKey>& keys);

} // namespace sql
