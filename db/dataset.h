#pragma once

#include "db/jet/table_def.h"
#include "db/jet/value.h"
#include "db/sql/statement.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

namespace tavorin::db {

class Connection;
class Dataset;

enum class FieldType { AutoNumber, Integer, Text, Memo, Boolean, DateTime };

enum class FieldKind {
    Stored,     // a column of the table
    Lookup,     // a value of another dataset's row, found by key
    Calculated, // computed from the row whenever it is read
};

// One field a dataset declares. Stored fields must exist in the table with a matching type.
struct FieldDef {
    QString name;
    FieldType type = FieldType::Integer;
    FieldKind kind = FieldKind::Stored;
    int size = 0; // characters of a text field (0: no limit)

    // Lookup: `resultField` of the row of `lookupDataset` whose `lookupKeyField` equals this
    // row's `keyField`, among the rows that dataset holds when the value is read.
    const Dataset* lookupDataset = nullptr;
    QString keyField;
    QString lookupKeyField;
    QString resultField;

    // Calculated: the value for row `row` of the dataset.
    std::function<jet::Value(const Dataset&, std::size_t row)> calculate;
};

FieldDef storedField(const QString& name, FieldType type, int size = 0);

enum class DatasetState { Inactive, Browse, Edit, Insert };

// A handle on one field of a dataset's current row. A null value reads as 0, false, an empty
// text or the zero date (1899-12-30 00:00).
class Field {
public:
    Field(Dataset& dataset, std::size_t index) : dataset_(&dataset), index_(index) {}

    const FieldDef& definition() const;
    const QString& name() const { return definition().name; }

    bool isNull() const;
    QString asString() const;
    qint32 asInteger() const;
    bool asBoolean() const;
    QDateTime asDateTime() const;
    // The value as Qt holds it; an invalid QVariant for null.
    QVariant value() const;

    // Changes the pending row (Edit or Insert state); an invalid QVariant sets null. Refuses a
    // value that does not fit the field, changing nothing.
    void setValue(const QVariant& value);

private:
    Dataset* dataset_;
    std::size_t index_;
};

// A snapshot of rows with a current row, as the windows use it: open reads all rows now,
// under the engine's read lock; other programs' changes appear at the next open. Rows are
// written back (optimistically, nothing is locked meanwhile) when they are posted. Every
// failure throws DatabaseError with the German text.
class Dataset : public QObject {
    Q_OBJECT
public:
    Dataset(Connection& connection, const QString& name, std::vector<FieldDef> fields,
            QObject* parent = nullptr);
    ~Dataset() override;

    void open();
    void close();
    bool active() const { return state_ != DatasetState::Inactive; }
    DatasetState state() const { return state_; }
    // The connection it reads and writes through, for work on the same file beside the datasets.
    Connection& connection() const { return connection_; }

    // Moving while a row is pending posts it first.
    void first();
    void next();
    void prior();
    void last();
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    int recordCount() const;
    // 1-based number of the current row, 0 when there is none.
    int recNo() const { return current_ + 1; }
    void setRecNo(int number) { moveTo(number - 1); }
    // 0-based row index.
    int currentIndex() const { return current_; }
    void moveTo(int index);

    const std::vector<FieldDef>& fields() const { return fields_; }
    std::optional<std::size_t> fieldIndex(const QString& name) const;
    Field fieldByName(const QString& name);

    void append();
    void edit();
    // Writes the pending row: an edit only the columns whose values changed, located by `ID`;
    // an append as a new row, whose new `ID` it takes. A failure keeps the row pending.
    void post();
    void cancel();
    // Deletes the current row from the table.
    void deleteRecord();

    // The value of field `field` in row `row`, derived fields computed now.
    jet::Value valueAt(std::size_t row, std::size_t field) const;
    // The same as Qt holds it: an invalid QVariant for null, qint32, bool, QString, QDateTime.
    QVariant variantAt(std::size_t row, std::size_t field) const;
    // The name of the table the open rows come from.
    const QString& tableName() const { return tableName_; }

signals:
    void stateChanged(tavorin::db::DatasetState state);
    void currentChanged(int index);
    void rowsReset();
    void rowChanged(int index);
    void rowInserted(int index);
    void rowRemoved(int index);

protected:
    // The Select that fills the dataset; throws DatabaseError for a statement it refuses.
    virtual sql::Statement statementToOpen() const = 0;
    const QString& name() const { return name_; }

private:
    friend class Field;
    struct Row {
        std::vector<jet::Value> values; // by field index; derived fields stay null
    };

    void requireActive() const;
    void requireBrowseMode();
    void setState(DatasetState state);
    void setCurrent(int index);
    void checkDeclaredColumns(const jet::TableDef& table, QString& problem) const;
    jet::Value lookup(const FieldDef& field, std::size_t row) const;
    std::optional<std::int64_t> rowId(const Row& row) const;
    void postEdit();
    void postInsert();
    void setFieldValue(std::size_t index, const QVariant& value);

    Connection& connection_;
    QString name_;
    std::vector<FieldDef> fields_;
    QString tableName_;
    std::vector<Row> rows_;
    int current_ = -1;
    bool bof_ = true;
    bool eof_ = true;
    DatasetState state_ = DatasetState::Inactive;
    Row original_; // the current row as read, while it is edited
    int currentBeforeInsert_ = -1;
};

// A dataset filled by a Select statement; also runs the Delete statements of its owner.
class QueryDataset : public Dataset {
    Q_OBJECT
public:
    QueryDataset(Connection& connection, const QString& name, std::vector<FieldDef> fields,
                 const QString& sql, QObject* parent = nullptr);

    const QString& sql() const { return sql_; }
    // A new text closes the dataset; the next open runs it.
    void setSql(const QString& text);
    // Runs the Delete statement of sql() (all matching rows or none) and returns how many rows
    // it removed; the dataset's own rows are not touched.
    int execSql();

protected:
    sql::Statement statementToOpen() const override;

private:
    QString sql_;
};

// A whole table, sorted by `ID`.
class TableDataset : public Dataset {
    Q_OBJECT
public:
    TableDataset(Connection& connection, const QString& name, std::vector<FieldDef> fields,
                 const QString& table, QObject* parent = nullptr);

    const QString& table() const { return table_; }

protected:
    sql::Statement statementToOpen() const override;

private:
    QString table_;
};

} // namespace tavorin::db
