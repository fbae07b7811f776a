#pragma once

#include "db/jet/table_def.h"
#include "db/jet/transaction.h"
#include "db/jet/value.h"

#include <map>
#include <optional>
#include <vector>

namespace jet {

// Column values for an insert or an update, by column number. Columns that an insert leaves out
// stay NULL; an update changes exactly the columns it names.
using ColumnValues = std::map<std::uint16_t, Value>;

// Row operations inside a write transaction. Each checks every value against its column before
// it changes anything; a failure leaves the transaction's pages as they were, and the caller
// rolls the transaction back.
class TableWriter {
public:
    // System tables (MSys*) hold the catalog and its rights: a row changed there by hand can make
    // the whole file unreadable, so a writer refuses them unless the engine itself adds a table.
    enum class SystemTables { Refuse, Allow };

    TableWriter(Transaction& txn, TableDef& def, SystemTables system = SystemTables::Refuse)
        : txn_(txn), def_(def), system_(system) {}

    // Inserts a row; an autonumber column gets the next number (a value given for it is
    // refused). Returns where the row was placed and, through `autoNumber`, its number.
    Result<format::RowPointer> insert(const ColumnValues& values,
                                      std::optional<std::int64_t>* autoNumber = nullptr);
    // Changes the named columns of the row at `where`; the row keeps its identity.
    Status update(format::RowPointer where, const ColumnValues& values);
    Status remove(format::RowPointer where);

    // Whether this writer may change the table's rows at all: callers that look rows up first
    // ask before, so that a refused table gets its own message and not one about the rows.
    Status checkWritable() const;

    // The table definition pages carry the row count and autonumber: written at the end of each
    // operation, and `def` is kept in step.
private:
    Transaction& txn_;
    TableDef& def_;
    SystemTables system_;
};

// Whether a table name is one of the reserved system tables (MSysObjects, MSysACEs, ...).
bool isSystemTableName(std::u16string_view name);

} // namespace jet
