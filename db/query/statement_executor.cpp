/*
 * Runs parsed Select and Delete statements against one table. Rows are reached through a
 * single-column index where the statement allows it and by a full scan otherwise, and RowFilter
 * tests each against the whole condition before it goes to a sink. Collecting, sorting and
 * deleting are built on that one stream, so they agree on which rows match. The run functions wrap
 * the work in a read or write callback of the database, and an error inside ends the callback and
 * becomes the result.
 */
#include "db/query/statement_executor.h"

#include "db/jet/data_page.h"
#include "db/jet/index_key.h"
#include "db/jet/index_reader.h"
#include "db/jet/row.h"
#include "db/sql/evaluate.h"
#include "db/sql/index_probe.h"

#include <algorithm>
#include <optional>
#include <set>
#include <span>

namespace tavorin::db {
namespace {

// One row being selected: its values in column order, decoded column by column as the condition
// and then the result need them.
class RowValues : public sql::RowAccess {
public:
    // Keeps references only, so the table and the vector of values must outlive the object and
    // stay where they are.
    RowValues(const jet::TableDef& table, const std::vector<jet::Value>& values)
        : table_(table), values_(values) {}
    // Null for a name the table lacks. While a row is being filtered, columns outside the
    // condition are not decoded yet, so only those the condition names hold this row's values.
    const jet::Value* column(std::u16string_view name) const override {
        for (std::size_t i = 0; i < table_.columns.size() && i < values_.size(); ++i)
            if (jet::equalsIgnoreCase(table_.columns[i].name, name))
                return &values_[i];
        return nullptr;
    }

private:
    const jet::TableDef& table_;
    const std::vector<jet::Value>& values_;
};

bool isIntegerColumn(jet::ColumnType type) {
    return type == jet::ColumnType::Long || type == jet::ColumnType::Integer ||
           type == jet::ColumnType::Byte;
}

// Columns that an index covers alone, with integer or text keys.
std::vector<sql::IndexedColumn> probeableColumns(const jet::TableDef& table) {
    std::vector<sql::IndexedColumn> columns;
    for (const auto& index : table.realIndexes) {
        // A probe supplies values for one column only, so an index over several is passed over.
        if (index.columns.size() != 1)
            continue;
        const jet::Column* column = table.columnByNumber(index.columns[0].columnNumber);
        if (!column)
            continue;
        // Columns of other types get no entry, so the planner is never offered an index on them.
        if (isIntegerColumn(column->type))
            columns.push_back({column->name, sql::IndexedColumn::Keys::Integer});
        else if (column->type == jet::ColumnType::Text)
            columns.push_back({column->name, sql::IndexedColumn::Keys::Text});
    }
    return columns;
}

// Marks the columns at the leaves of the condition tree; a node with operands only passes the call
// on, and its own `column` is not looked at. A node with two leaves on columns A and B thus sets
// both flags. `needed` must already hold one entry for each table column. Marks are only ever
// added, and a name that matches no column adds none.
void collectConditionColumns(const sql::Condition& condition, const jet::TableDef& table,
                             std::vector<bool>& needed) {
    for (const sql::Condition& operand : condition.operands)
        collectConditionColumns(operand, table, needed);
    if (condition.operands.empty())
        for (std::size_t i = 0; i < table.columns.size(); ++i)
            if (jet::equalsIgnoreCase(table.columns[i].name, condition.column))
                needed[i] = true;
}

// Row messages are built only when something is wrong, as the table reader builds them.
std::string rowContext(jet::PageSource& pages, const jet::TableDef& table,
                       jet::format::RowPointer place) {
    return pages.fileName() + ": " + table.displayName() + ", row " + std::to_string(place.row) +
           " of " + jet::pageText(place.page);
}

// Decodes the columns of `raw` for which `wanted` holds and that are not decoded yet.
jet::Status decodeColumns(jet::PageSource& pages, const jet::TableDef& table,
                          const std::vector<jet::RawField>& raw, jet::format::RowPointer place,
                          const std::vector<bool>& wanted, std::vector<bool>& decoded,
                          jet::LongValueBuffer& buffer, std::vector<jet::Value>& values) {
    // The vectors run in parallel: `wanted`, `decoded` and `values` need an entry for each raw
    // field.
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // A qualifying row passes here twice, first for the condition's columns and then for all.
        // The `decoded` flag keeps the second pass from fetching the same memo again.
        if (!wanted[i] || decoded[i])
            continue;
        jet::Status value =
            jet::decodeField(pages, table.columns[i], raw[i], {}, buffer, values[i]);
        if (!value)
            return jet::Status(value.kind(), rowContext(pages, table, place) + value.message());
        decoded[i] = true;
    }
    return jet::Status::ok();
}

// Tests rows against a statement's condition, decoding first only the columns it names: a memo
// that the condition does not need is fetched only for the rows that qualify.
class RowFilter {
public:
    // The pages, table and statement are held by reference and must outlive the filter. Without a
    // Where clause `needed_` stays all false and is not consulted.
    RowFilter(jet::PageSource& pages, const jet::TableDef& table, const sql::Statement& statement)
        : pages_(pages), table_(table), statement_(statement), needed_(table.columns.size(), false),
          all_(table.columns.size(), true) {
        if (statement.where)
            collectConditionColumns(*statement.where, table, needed_);
    }

    // The row's values when it qualifies, else nullopt.
    // What a row needs is kept for the next: most rows of a scan do not qualify, and only the
    // values of one that does leave the filter. The values a row that did not qualify leaves
    // behind are those of the condition's columns, which the next row decodes anew.
    jet::Result<std::optional<SelectedRow>> test(jet::format::RowPointer place,
                                                 std::span<const std::uint8_t> bytes) {
        if (jet::Status split = jet::splitRow(table_, bytes, {}, raw_); !split)
            return jet::Status(split.kind(), rowContext(pages_, table_, place) + split.message());
        // Old values may survive the resize, but every flag starts false again; a flag left set
        // would let the previous row's value pass for this one's.
        values_.resize(raw_.size());
        decoded_.assign(raw_.size(), false);
        if (statement_.where) {
            JET_TRY(
                decodeColumns(pages_, table_, raw_, place, needed_, decoded_, longValue_, values_));
            JET_ASSIGN(const bool qualifies, sql::matches(statement_, RowValues(table_, values_)));
            if (!qualifies)
                return std::optional<SelectedRow>();
        }
        // Reached by qualifying rows only, this fills in the columns the condition did not name.
        // Without a Where clause it decodes the whole row.
        JET_TRY(decodeColumns(pages_, table_, raw_, place, all_, decoded_, longValue_, values_));
        SelectedRow row{place, std::move(values_)};
        // A moved-from vector has an unspecified content; clearing it makes the next resize build
        // fresh values.
        values_.clear();
        return std::optional<SelectedRow>(std::move(row));
    }

private:
    jet::PageSource& pages_;
    const jet::TableDef& table_;
    const sql::Statement& statement_;
    std::vector<bool> needed_;
    std::vector<bool> all_;
    std::vector<jet::RawField> raw_;
    std::vector<jet::Value> values_;
    std::vector<bool> decoded_;
    jet::LongValueBuffer longValue_;
};

// The places an index probe names, in storage order, each once; nullopt when the probe cannot
// be made (a text without a key of ours), so that the table is scanned instead.
jet::Result<std::optional<std::vector<jet::format::RowPointer>>>
probedPlaces(jet::PageSource& pages, const jet::TableDef& table, const sql::IndexProbe& probe) {
    using Places = std::vector<jet::format::RowPointer>;
    const jet::Column* column = table.column(probe.column);
    if (!column)
        return jet::Status::notFound(table.displayName() + ": no column " +
                                     jet::toUtf8(probe.column));
    // No texts means an integer probe, whose numbers are in `keys`.
    if (probe.texts.empty()) {
        JET_ASSIGN(Places places, jet::findRowsByIntegers(pages, table, *column, probe.keys));
        return std::optional<Places>(std::move(places));
    }
    for (const auto& index : table.realIndexes) {
        if (index.columns.size() != 1 || index.columns[0].columnNumber != column->number)
            continue;
        // The set drops repeated keys, so `In ('a', 'a')` costs one lookup.
        std::set<jet::Bytes> keys;
        for (const std::u16string& text : probe.texts) {
            jet::Bytes key;
            // One text without a key gives up the whole probe, even when the others have keys:
            // looking up only those would silently lose the rows that match this text.
            if (!jet::appendKeySegment(key, column->type, jet::Value{text},
                                       index.columns[0].ascending))
                return std::optional<Places>();
            keys.insert(std::move(key));
        }
        jet::IndexReader reader(pages, table, index);
        // Ordering by place gives the storage order that callers rely on, and a place found under
        // two keys is handed on once.
        std::set<jet::format::RowPointer> found;
        for (const jet::Bytes& key : keys) {
            JET_ASSIGN(auto rows, reader.find(key));
            found.insert(rows.begin(), rows.end());
        }
        return std::optional<Places>(Places(found.begin(), found.end()));
    }
    // No index covers this column alone, which also leads to a scan.
    return std::optional<Places>();
}

// Every row that qualifies, in storage order, to `take`.
jet::Status streamInStorageOrder(jet::PageSource& pages, const jet::TableDef& table,
                                 const sql::Statement& statement, const RowSink& take) {
    RowFilter filter(pages, table, statement);
    if (auto probe = sql::planIndexProbe(statement, probeableColumns(table))) {
        JET_ASSIGN(auto places, probedPlaces(pages, table, *probe));
        // An empty optional falls through to the scan below. An empty list does not: the index was
        // asked and named no rows, so the select ends without reading the table.
        if (places) {
            for (const auto& place : *places) {
                JET_ASSIGN(jet::PointedRow stored, jet::readRowAt(pages, table, place));
                // The index only proposes candidates. With `ID In (1, 2) And B = 5` it may name
                // two rows, and the filter drops those where B differs.
                JET_ASSIGN(auto row, filter.test(place, stored.bytes));
                if (row)
                    JET_TRY(take(std::move(*row)));
            }
            return jet::Status::ok();
        }
    }
    jet::TableReader reader(pages, table);
    JET_TRY(reader.start());
    while (true) {
        // False is the ordinary end of the table; a read error leaves through the macro instead.
        JET_ASSIGN(bool more, reader.next());
        if (!more)
            return jet::Status::ok();
        JET_ASSIGN(auto row, filter.test(reader.rowId(), reader.rowBytes()));
        if (row)
            JET_TRY(take(std::move(*row)));
    }
}

// Any kind other than Select is named Delete.
std::string kindName(sql::Statement::Kind kind) {
    return kind == sql::Statement::Kind::Select ? "Select" : "Delete";
}

} // namespace

jet::Result<sql::Statement> prepareStatement(std::u16string_view text,
                                             sql::Statement::Kind expected) {
    JET_ASSIGN(sql::Statement statement, sql::parseStatement(text));
    // A Delete given where a Select is wanted yields "a Delete statement where a Select statement
    // is expected".
    if (statement.kind != expected)
        return jet::Status::syntax("a " + kindName(statement.kind) + " statement where a " +
                                   kindName(expected) + " statement is expected");
    return statement;
}

jet::Status checkAgainstTable(const sql::Statement& statement, const jet::TableDef& table) {
    std::vector<sql::ColumnInfo> columns;
    columns.reserve(table.columns.size());
    for (const auto& column : table.columns)
        columns.push_back({column.name, column.type});
    return sql::checkStatement(statement, columns);
}

jet::Result<std::vector<jet::Value>>
readRowValues(jet::PageSource& pages, const jet::TableDef& table, jet::format::RowPointer place) {
    JET_ASSIGN(jet::PointedRow row, jet::readRowAt(pages, table, place));
    // With a single row to read, the context is built up front, unlike in RowFilter. Row 3 on page
    // 120 appears as "120:3".
    const std::string context = table.displayName() + ", row " + std::to_string(place.page) + ":" +
                                std::to_string(place.row);
    JET_ASSIGN(std::vector<jet::RawField> raw, jet::splitRow(table, row.bytes, context));
    std::vector<jet::Value> values;
    values.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // Every column is decoded, memos included, so position i in the result belongs to column i
        // of the table.
        JET_ASSIGN(jet::Value value, jet::decodeField(pages, table.columns[i], raw[i], context));
        values.push_back(std::move(value));
    }
    return values;
}

jet::Status streamRows(jet::PageSource& pages, const jet::TableDef& table,
                       const sql::Statement& statement, const RowSink& take) {
    // Here `take` runs between reads, so an error from it stops the reading. With an Order By it
    // first runs after all rows are read and sorted.
    if (statement.orderBy.empty())
        return streamInStorageOrder(pages, table, statement, take);

    std::vector<SelectedRow> rows;
    JET_TRY(streamInStorageOrder(pages, table, statement, [&rows](SelectedRow&& row) {
        rows.push_back(std::move(row));
        return jet::Status::ok();
    }));
    // `access` refers to the vectors inside `rows`, so `rows` must not grow from here on.
    std::vector<RowValues> access;
    access.reserve(rows.size());
    for (const auto& row : rows)
        access.emplace_back(table, row.values);
    // Pointers into `access` are collected only once it is complete, since growing it could move
    // its elements.
    std::vector<const sql::RowAccess*> order;
    order.reserve(access.size());
    for (const auto& row : access)
        order.push_back(&row);
    JET_TRY(sql::sortRows(order, statement.orderBy));
    for (const sql::RowAccess* row : order) {
        // Sorting rearranged only the pointers, so the offset of an element within `access` is
        // still the index of its row: if `order` starts with &access[2], rows[2] goes out first.
        // The downcast holds because every pointer in `order` came from a RowValues.
        auto position =
            static_cast<std::size_t>(static_cast<const RowValues*>(row) - access.data());
        // Each row is moved out once, after the sort has finished comparing, so no emptied values
        // are looked at again.
        JET_TRY(take(std::move(rows[position])));
    }
    return jet::Status::ok();
}

// Makes the same planning call as streamInStorageOrder with the same inputs, without reading a
// row.
std::u16string probedColumn(const jet::TableDef& table, const sql::Statement& statement) {
    const auto probe = sql::planIndexProbe(statement, probeableColumns(table));
    return probe ? probe->column : std::u16string();
}

jet::Result<std::vector<SelectedRow>> selectRows(jet::PageSource& pages, const jet::TableDef& table,
                                                 const sql::Statement& statement) {
    std::vector<SelectedRow> rows;
    // If the stream fails part-way, the rows gathered so far are dropped and only the error is
    // returned.
    JET_TRY(streamRows(pages, table, statement, [&rows](SelectedRow&& row) {
        rows.push_back(std::move(row));
        return jet::Status::ok();
    }));
    return rows;
}

jet::Result<SelectResult> runSelect(jet::Database& db, const sql::Statement& statement,
                                    std::chrono::milliseconds lockTimeout) {
    // Callers may pass a statement that did not go through prepareStatement, so the kind is tested
    // here too, before the read begins.
    if (statement.kind != sql::Statement::Kind::Select)
        return jet::Status::syntax("a Delete statement returns no rows");
    SelectResult result;
    JET_TRY(db.read(
        [&]() -> jet::Status {
            // Definition, check and rows share one read callback, so rows are decoded with the
            // very columns that were checked. The shared pointer keeps the definition alive for
            // callers that need the column names afterwards.
            JET_ASSIGN(result.table, db.table(statement.table));
            JET_TRY(checkAgainstTable(statement, *result.table));
            JET_ASSIGN(result.rows, selectRows(db.pager(), *result.table, statement));
            return jet::Status::ok();
        },
        lockTimeout));
    return result;
}

jet::Result<SelectResult> runSelect(jet::Database& db, std::u16string_view text,
                                    std::chrono::milliseconds lockTimeout) {
    // Parsing comes before the read, so a malformed text fails without waiting for a lock.
    JET_ASSIGN(sql::Statement statement, prepareStatement(text, sql::Statement::Kind::Select));
    return runSelect(db, statement, lockTimeout);
}

jet::Status checkDelete(const sql::Statement& statement) {
    // A Delete without a condition is refused rather than taken to mean every row.
    if (statement.kind != sql::Statement::Kind::Delete || !statement.where)
        return jet::Status::syntax("only a Delete statement with a Where clause deletes rows");
    return jet::Status::ok();
}

// Removes the rows the Delete statement selects, inside the caller's transaction.
jet::Result<std::size_t> deleteSelected(jet::WriteContext& context, jet::TableDef& table,
                                        const sql::Statement& statement) {
    // A system table is refused even when no row matches: the statement itself is the fault.
    jet::TableWriter writer(context.transaction(), table);
    JET_TRY(writer.checkWritable());
    JET_TRY(checkAgainstTable(statement, table));
    // Every row is chosen before the first is removed, so that removing cannot change which rows
    // qualify.
    JET_ASSIGN(auto rows, selectRows(context.transaction(), table, statement));
    for (const auto& row : rows)
        JET_TRY(writer.remove(row.place));
    // Reached only when every removal succeeded, so the number chosen is also the number removed.
    return rows.size();
}

jet::Result<jet::ColumnValues> byColumnNumber(const jet::TableDef& table, const NamedValues& row) {
    jet::ColumnValues values;
    for (const auto& [name, value] : row) {
        const jet::Column* column = table.column(name);
        if (!column)
            return jet::Status::notFound("no column " + jet::toUtf8(name) + " in table " +
                                         jet::toUtf8(table.name));
        // A name given twice keeps its last value, and columns not named get no entry.
        values[column->number] = value;
    }
    return values;
}

jet::Result<std::size_t> runDelete(jet::Database& db, const sql::Statement& statement,
                                   std::chrono::milliseconds lockTimeout) {
    // Tested before the write begins, so a refused statement starts no transaction.
    JET_TRY(checkDelete(statement));
    // The callback can return only a Status, so the count leaves it through this variable.
    std::size_t deleted = 0;
    JET_TRY(db.write(
        [&](jet::WriteContext& context) -> jet::Status {
            JET_ASSIGN(jet::TableDef * table, context.table(statement.table));
            JET_ASSIGN(deleted, deleteSelected(context, *table, statement));
            return jet::Status::ok();
        },
        lockTimeout));
    return deleted;
}

jet::Result<std::size_t> runReplace(jet::Database& db, const sql::Statement& deleteStatement,
                                    const std::vector<NamedValues>& rows,
                                    const AfterInsert& afterInsert,
                                    std::chrono::milliseconds lockTimeout) {
    JET_TRY(checkDelete(deleteStatement));
    std::size_t deleted = 0;
    JET_TRY(db.write(
        [&](jet::WriteContext& context) -> jet::Status {
            JET_ASSIGN(jet::TableDef * table, context.table(deleteStatement.table));
            // Every name is resolved before anything is removed.
            std::vector<jet::ColumnValues> inserts;
            inserts.reserve(rows.size());
            for (const NamedValues& row : rows) {
                // An unknown column name ends the callback here, while the table is still
                // untouched.
                JET_ASSIGN(jet::ColumnValues values, byColumnNumber(*table, row));
                inserts.push_back(std::move(values));
            }
            // Removal is complete before the first insert, so a new row that itself matches the
            // Where clause stays.
            JET_ASSIGN(deleted, deleteSelected(context, *table, deleteStatement));
            jet::TableWriter writer(context.transaction(), *table);
            std::size_t inserted = 0;
            for (const jet::ColumnValues& values : inserts) {
                JET_TRY(writer.insert(values).status());
                ++inserted;
                // The default is an empty function, and calling one would throw. For three rows a
                // given callback receives 1, 2 and 3.
                if (afterInsert)
                    JET_TRY(afterInsert(inserted));
            }
            return jet::Status::ok();
        },
        lockTimeout));
    return deleted;
}

jet::Result<std::size_t> runDelete(jet::Database& db, std::u16string_view text,
                                   std::chrono::milliseconds lockTimeout) {
    // As with a Select given as text, parsing and the test of the kind come before the write
    // transaction.
    JET_ASSIGN(sql::Statement statement, prepareStatement(text, sql::Statement::Kind::Delete));
    return runDelete(db, statement, lockTimeout);
}

} // namespace tavorin::db
