#include "db/query/statement_executor.h"

#include "db/jet/row.h"
#include "db/sql/evaluate.h"
#include "db/sql/index_probe.h"

#include <algorithm>
#include <set>

namespace tavorin::db {
namespace {

class RowValues : public sql::RowAccess {
public:
    RowValues(const jet::TableDef& table, const std::vector<jet::Value>& values)
        : table_(table), values_(values) {}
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

// Columns that an index covers alone; only integer keys are probed.
std::vector<std::u16string> probeableColumns(const jet::TableDef& table) {
    std::vector<std::u16string> names;
    for (const auto& index : table.realIndexes) {
        if (index.columns.size() != 1)
            continue;
        const jet::Column* column = table.columnByNumber(index.columns[0].columnNumber);
        if (column && isIntegerColumn(column->type))
            names.push_back(column->name);
    }
    return names;
}

std::string kindName(sql::Statement::Kind kind) {
    return kind == sql::Statement::Kind::Select ? "Select" : "Delete";
}

} // namespace

jet::Result<sql::Statement> prepareStatement(std::u16string_view text,
                                             sql::Statement::Kind expected) {
    JET_ASSIGN(sql::Statement statement, sql::parseStatement(text));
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
    const std::string context = table.displayName() + ", row " + std::to_string(place.page) + ":" +
                                std::to_string(place.row);
    JET_ASSIGN(std::vector<jet::RawField> raw, jet::splitRow(table, row.bytes, context));
    std::vector<jet::Value> values;
    values.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        JET_ASSIGN(jet::Value value, jet::decodeField(pages, table.columns[i], raw[i], context));
        values.push_back(std::move(value));
    }
    return values;
}

jet::Result<std::vector<SelectedRow>> selectRows(jet::PageSource& pages, const jet::TableDef& table,
                                                 const sql::Statement& statement) {
    std::vector<SelectedRow> candidates;
    if (auto probe = sql::planIndexProbe(statement, probeableColumns(table))) {
        const jet::Column* column = table.column(probe->column);
        if (!column)
            return jet::Status::notFound(table.displayName() + ": no column " +
                                         jet::toUtf8(probe->column));
        // Storage order, as a scan would give: a probe narrows what is read, nothing else.
        JET_ASSIGN(auto places, jet::findRowsByIntegers(pages, table, *column, probe->keys));
        for (const auto& place : places) {
            JET_ASSIGN(auto values, readRowValues(pages, table, place));
            candidates.push_back({place, std::move(values)});
        }
    } else {
        jet::TableReader reader(pages, table);
        JET_TRY(reader.start());
        while (true) {
            JET_ASSIGN(bool more, reader.next());
            if (!more)
                break;
            JET_ASSIGN(auto values, reader.values());
            candidates.push_back({reader.rowId(), std::move(values)});
        }
    }

    std::vector<SelectedRow> rows;
    for (auto& candidate : candidates) {
        JET_ASSIGN(bool qualifies, sql::matches(statement, RowValues(table, candidate.values)));
        if (qualifies)
            rows.push_back(std::move(candidate));
    }
    if (statement.orderBy.empty())
        return rows;

    std::vector<RowValues> access;
    access.reserve(rows.size());
    for (const auto& row : rows)
        access.emplace_back(table, row.values);
    std::vector<const sql::RowAccess*> order;
    order.reserve(access.size());
    for (const auto& row : access)
        order.push_back(&row);
    JET_TRY(sql::sortRows(order, statement.orderBy));
    std::vector<SelectedRow> sorted;
    sorted.reserve(rows.size());
    for (const sql::RowAccess* row : order) {
        auto position =
            static_cast<std::size_t>(static_cast<const RowValues*>(row) - access.data());
        sorted.push_back(std::move(rows[position]));
    }
    return sorted;
}

jet::Result<SelectResult> runSelect(jet::Database& db, const sql::Statement& statement,
                                    std::chrono::milliseconds lockTimeout) {
    if (statement.kind != sql::Statement::Kind::Select)
        return jet::Status::syntax("a Delete statement returns no rows");
    SelectResult result;
    JET_TRY(db.read(
        [&]() -> jet::Status {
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
    JET_ASSIGN(sql::Statement statement, prepareStatement(text, sql::Statement::Kind::Select));
    return runSelect(db, statement, lockTimeout);
}

namespace {

jet::Status checkDelete(const sql::Statement& statement) {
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
    return rows.size();
}

jet::Result<jet::ColumnValues> byColumnNumber(const jet::TableDef& table, const NamedValues& row) {
    jet::ColumnValues values;
    for (const auto& [name, value] : row) {
        const jet::Column* column = table.column(name);
        if (!column)
            return jet::Status::notFound("no column " + jet::toUtf8(name) + " in table " +
                                         jet::toUtf8(table.name));
        values[column->number] = value;
    }
    return values;
}

} // namespace

jet::Result<std::size_t> runDelete(jet::Database& db, const sql::Statement& statement,
                                   std::chrono::milliseconds lockTimeout) {
    JET_TRY(checkDelete(statement));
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
                JET_ASSIGN(jet::ColumnValues values, byColumnNumber(*table, row));
                inserts.push_back(std::move(values));
            }
            JET_ASSIGN(deleted, deleteSelected(context, *table, deleteStatement));
            jet::TableWriter writer(context.transaction(), *table);
            std::size_t inserted = 0;
            for (const jet::ColumnValues& values : inserts) {
                JET_TRY(writer.insert(values).status());
                ++inserted;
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
    JET_ASSIGN(sql::Statement statement, prepareStatement(text, sql::Statement::Kind::Delete));
    return runDelete(db, statement, lockTimeout);
}

} // namespace tavorin::db
