/*
 * Loads the rows of a statement into memory, lets callers walk through them and writes changes
 * back one row at a time. After open(), reads are served from memory, with lookup and calculated
 * fields worked out on demand. A change starts with edit() or append(), goes through
 * setFieldValue() into the current row and reaches the store in post(). Edits and deletes find
 * their row by its ID, and look for it afresh because other programs share the table. Moving the
 * cursor posts a pending row, while close() drops it.
 */
#include "db/dataset.h"

#include "db/colour_text.h"
#include "db/connection.h"
#include "db/database_error.h"
#include "db/messages.h"
#include "db/query/statement_executor.h"
#include "db/regional_formats.h"

#include <QLocale>

#include <limits>

namespace tavorin::db {
namespace {

// Types must match without conversion. Integer looks at the column type alone, so it also accepts
// an autonumber column, whereas AutoNumber insists on one.
bool columnFits(FieldType type, const jet::Column& column) {
    switch (type) {
    case FieldType::AutoNumber:
        return column.type == jet::ColumnType::Long && column.autoNumber();
    case FieldType::Integer:
        return column.type == jet::ColumnType::Long;
    case FieldType::Text:
        return column.type == jet::ColumnType::Text;
    case FieldType::Memo:
        return column.type == jet::ColumnType::Memo;
    case FieldType::Boolean:
        return column.type == jet::ColumnType::Boolean;
    case FieldType::DateTime:
        return column.type == jet::ColumnType::DateTime;
    }
    return false;
}

QString typeName(FieldType type) {
    switch (type) {
    case FieldType::AutoNumber:
        return QStringLiteral("AutoInc");
    case FieldType::Integer:
        return QStringLiteral("Integer");
    case FieldType::Text:
        return QStringLiteral("WideString");
    case FieldType::Memo:
        return QStringLiteral("WideMemo");
    case FieldType::Boolean:
        return QStringLiteral("Boolean");
    case FieldType::DateTime:
        return QStringLiteral("DateTime");
    }
    return {};
}

QString columnTypeText(const jet::Column& column) {
    QString text = QString::fromLatin1(jet::columnTypeName(column.type));
    if (column.autoNumber())
        text += QStringLiteral(" (AutoInc)");
    return text;
}

std::u16string u16(const QString& text) {
    return text.toStdU16String();
}

// Kept strict because QVariant::toLongLong() also converts other types: true would become 1 and a
// double would be rounded. Those types are refused for integer fields instead.
bool isIntegerVariant(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

[[noreturn]] void fail(const QString& text, jet::Status::Kind kind = jet::Status::Kind::BadValue) {
    throw DatabaseError(text, kind);
}

QString dateTimeText(jet::DateTime value) {
    const QLocale locale;
    const QDateTime moment = toLocalDateTime(value);
    QString text = locale.toString(moment.date(), shortDateFormat(locale));
    // As the regional settings write a moment: midnight shows the date alone.
    if (moment.time() != QTime(0, 0))
        text += u' ' + locale.toString(moment.time(), longTimeFormat(locale));
    return text;
}

// Null becomes an invalid QVariant, which setFieldValue() turns back into null. The other results
// have the types that setFieldValue() expects for the matching field.
QVariant toVariant(const jet::Value& value) {
    if (const auto* text = std::get_if<std::u16string>(&value))
        return QString::fromStdU16String(*text);
    if (const auto* number = std::get_if<std::int64_t>(&value))
        return QVariant::fromValue(static_cast<qint32>(*number));
    if (const auto* flag = std::get_if<bool>(&value))
        return *flag;
    if (const auto* moment = std::get_if<jet::DateTime>(&value))
        return toLocalDateTime(*moment);
    return {};
}

// The Delete statement that names the row whose ID is `id`: the store's update and remove take
// that form.
sql::Statement rowWithId(const QString& tableName, std::int64_t id) {
    // For id 7 this amounts to "Delete From table Where ID = 7".
    sql::Statement statement;
    statement.kind = sql::Statement::Kind::Delete;
    statement.table = u16(tableName);
    sql::Condition condition;
    condition.kind = sql::Condition::Kind::Equal;
    condition.column = u"ID";
    condition.literals.push_back(id);
    statement.where = std::move(condition);
    return statement;
}

// How many rows of the table hold `id`: none when another program deleted it. A table without
// ID, or an ID held twice, is a problem whose German text goes into `problem`.
jet::Result<std::size_t> rowsWithId(store::Session& session, const jet::TableDef& table,
                                    const QString& dataset, const QString& tableName,
                                    std::int64_t id, QString& problem) {
    // Tested before the select so that the caller can name the missing column in its message.
    if (!table.column(u"ID")) {
        problem = messages::columnMissing(dataset, tableName, QStringLiteral("ID"));
        return jet::Status::notFound(problem.toStdString());
    }
    sql::Statement select = rowWithId(tableName, id);
    // The same condition as the later update or remove, turned into a Select, so the count covers
    // the rows that statement would touch.
    select.kind = sql::Statement::Kind::Select;
    std::size_t found = 0;
    JET_TRY(session.select(select, [&found](const jet::TableDef&, store::Row&&) {
        ++found;
        return jet::Status::ok();
    }));
    // An update or delete by ID would hit all rows sharing it, so the caller stops before writing
    // anything.
    if (found > 1) {
        problem = messages::rowNotUnique(tableName, id);
        return jet::Status::conflict(problem.toStdString());
    }
    return found;
}

} // namespace

// A `size` above 0 limits what setFieldValue() accepts; otherwise the length is not checked.
FieldDef storedField(const QString& name, FieldType type, int size) {
    FieldDef field;
    field.name = name;
    field.type = type;
    field.size = size;
    return field;
}

// --- Field -----------------------------------------------------------------------------------

const FieldDef& Field::definition() const {
    return dataset_->fields_[index_];
}

namespace {
// With no current row each field reads as null. On an open but empty dataset asInteger() therefore
// gives 0 and asString() an empty string instead of an error.
jet::Value currentValue(const Dataset& dataset, std::size_t index) {
    if (dataset.currentIndex() < 0)
        return jet::Null{};
    return dataset.valueAt(static_cast<std::size_t>(dataset.currentIndex()), index);
}
} // namespace

bool Field::isNull() const {
    dataset_->requireActive();
    return jet::isNull(currentValue(*dataset_, index_));
}

// Null gives an empty string, the same as empty text; isNull() tells them apart. Booleans read
// "True" or "False" in any locale, while dates follow the regional settings.
QString Field::asString() const {
    dataset_->requireActive();
    const jet::Value value = currentValue(*dataset_, index_);
    if (const auto* text = std::get_if<std::u16string>(&value))
        return QString::fromStdU16String(*text);
    if (const auto* number = std::get_if<std::int64_t>(&value))
        return QString::number(*number);
    if (const auto* flag = std::get_if<bool>(&value))
        return *flag ? QStringLiteral("True") : QStringLiteral("False");
    if (const auto* moment = std::get_if<jet::DateTime>(&value))
        return dateTimeText(*moment);
    if (jet::isNull(value))
        return {};
    fail(messages::cannotRead(name(), QStringLiteral("Text")));
}

// Null counts as 0, and text is parsed, so "12" gives 12. Booleans and dates reach the failure at
// the end.
qint32 Field::asInteger() const {
    dataset_->requireActive();
    const jet::Value value = currentValue(*dataset_, index_);
    if (jet::isNull(value))
        return 0;
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
        // A number outside 32 bits is not cut down but drops through to the failure below:
        // 2147483647 is returned, 2147483648 is refused.
        if (*number >= std::numeric_limits<qint32>::min() &&
            *number <= std::numeric_limits<qint32>::max())
            return static_cast<qint32>(*number);
    } else if (const auto* text = std::get_if<std::u16string>(&value)) {
        bool ok = false;
        const QString shown = QString::fromStdU16String(*text);
        const qint32 parsed = shown.toInt(&ok);
        if (!ok)
            fail(invalidIntegerMessage(shown));
        return parsed;
    }
    fail(messages::cannotRead(name(), QStringLiteral("Integer")));
}

// Null is false and a number other than 0 is true. Text is not interpreted, so even "True" fails.
bool Field::asBoolean() const {
    dataset_->requireActive();
    const jet::Value value = currentValue(*dataset_, index_);
    if (jet::isNull(value))
        return false;
    if (const auto* flag = std::get_if<bool>(&value))
        return *flag;
    if (const auto* number = std::get_if<std::int64_t>(&value))
        return *number != 0;
    fail(messages::cannotRead(name(), QStringLiteral("Boolean")));
}

// Null gives the zero date, so a caller that must know whether a moment was set has to ask
// isNull().
QDateTime Field::asDateTime() const {
    dataset_->requireActive();
    const jet::Value value = currentValue(*dataset_, index_);
    if (jet::isNull(value))
        return zeroDate();
    if (const auto* moment = std::get_if<jet::DateTime>(&value))
        return toLocalDateTime(*moment);
    fail(messages::cannotRead(name(), QStringLiteral("DateTime")));
}

QVariant Field::value() const {
    dataset_->requireActive();
    return toVariant(currentValue(*dataset_, index_));
}

void Field::setValue(const QVariant& value) {
    dataset_->setFieldValue(index_, value);
}

// --- Dataset ---------------------------------------------------------------------------------

Dataset::Dataset(Connection& connection, const QString& name, std::vector<FieldDef> fields,
                 QObject* parent)
    : QObject(parent), connection_(connection), name_(name), fields_(std::move(fields)) {
    setObjectName(name);
}

Dataset::~Dataset() = default;

void Dataset::requireActive() const {
    if (!active())
        fail(messages::closedDataset(name_), jet::Status::Kind::NotFound);
}

// The cursor moves and append() pass through here, so a pending row is written before the cursor
// leaves it. If post() throws, the move does not happen and the row stays pending with its values.
void Dataset::requireBrowseMode() {
    requireActive();
    if (state_ == DatasetState::Edit || state_ == DatasetState::Insert)
        post();
}

// The new state is in place before the signal goes out, and setting the same state again is
// silent.
void Dataset::setState(DatasetState state) {
    if (state_ == state)
        return;
    state_ = state;
    emit stateChanged(state);
}

// Signals even when the index is unchanged, because a different row may now stand there: after
// deleting row 1 of three, index 1 holds the former row 2.
void Dataset::setCurrent(int index) {
    current_ = index;
    emit currentChanged(index);
}

int Dataset::recordCount() const {
    requireActive();
    return static_cast<int>(rows_.size());
}

// Ignores case, so "id" finds "ID". If two fields share a name, the first one declared is found.
std::optional<std::size_t> Dataset::fieldIndex(const QString& name) const {
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return std::nullopt;
}

// Works on a closed dataset too, since the fields are declared up front; reading or setting the
// value is what needs an open one.
Field Dataset::fieldByName(const QString& name) {
    const auto index = fieldIndex(name);
    if (!index)
        fail(messages::fieldNotFound(name_, name), jet::Status::Kind::NotFound);
    return Field(*this, *index);
}

// Stops at the first misfit and leaves `problem` untouched when all stored fields fit, so an empty
// `problem` means success. Table columns that no field declares are ignored.
void Dataset::checkDeclaredColumns(const jet::TableDef& table, QString& problem) const {
    const QString tableName = QString::fromStdU16String(table.name);
    for (const FieldDef& field : fields_) {
        if (field.kind != FieldKind::Stored)
            continue;
        const jet::Column* column = table.column(u16(field.name));
        if (!column) {
            problem = messages::columnMissing(name_, tableName, field.name);
            return;
        }
        if (!columnFits(field.type, *column)) {
            problem = messages::columnTypeMismatch(name_, field.name, typeName(field.type),
                                                   columnTypeText(*column));
            return;
        }
    }
}

void Dataset::open() {
    if (active())
        return;
    // The statement is refused, if at all, before anything is read.
    const sql::Statement statement = statementToOpen();
    // Throws when the connection is closed, before the select is counted.
    store::Store& store = connection_.store();
    connection_.countSelect();

    QString problem;
    QString tableName;
    // Maps a field's index to its column's position in the table. If ID is field 0 but the third
    // column, columnOf[0] is 2. Entries of lookup and calculated fields stay 0 and are not used.
    std::vector<std::size_t> columnOf(fields_.size(), 0);
    std::vector<store::Row> selected;
    const jet::Status status = store.read(
        [&](store::Session& session) -> jet::Status {
            JET_ASSIGN(auto table, session.table(statement.table));
            // The status returned for a problem serves to end the read; the text for the user
            // travels in `problem`.
            checkDeclaredColumns(*table, problem);
            if (!problem.isEmpty())
                return jet::Status::notFound(problem.toStdString());
            for (std::size_t i = 0; i < fields_.size(); ++i) {
                if (fields_[i].kind != FieldKind::Stored)
                    continue;
                const jet::Column* column = table->column(u16(fields_[i].name));
                // The distance from the first column is the position, and rows are read by that
                // position below. `column` cannot be null here, as the check above has found each
                // stored field.
                columnOf[i] = static_cast<std::size_t>(column - table->columns.data());
            }
            tableName = QString::fromStdU16String(table->name);
            return session.select(statement, [&](const jet::TableDef&, store::Row&& row) {
                selected.push_back(std::move(row));
                return jet::Status::ok();
            });
        },
        connection_.lockTimeout());
    // Looked at before the status because it holds the more exact message; the status would add
    // just the general text that opening failed.
    if (!problem.isEmpty())
        fail(problem, jet::Status::Kind::NotFound);
    if (!status)
        fail(messages::withDetail(messages::openFailed(name_), status), status.kind());

    // The new rows are built aside and put in place once nothing can be refused any more, so a
    // failed open leaves the dataset closed and unchanged.
    std::vector<Row> rows;
    rows.reserve(selected.size());
    for (auto& source : selected) {
        Row row;
        row.values.resize(fields_.size());
        // The values are moved out of the source row, so two stored fields must not name the same
        // column.
        for (std::size_t i = 0; i < fields_.size(); ++i)
            if (fields_[i].kind == FieldKind::Stored)
                row.values[i] = std::move(source[columnOf[i]]);
        rows.push_back(std::move(row));
    }
    rows_ = std::move(rows);
    tableName_ = tableName;
    // With three rows the cursor is at 0, with bof set and eof clear. With none it is -1 and both
    // are set, so a loop that runs until eof does not start.
    bof_ = true;
    eof_ = rows_.empty();
    current_ = rows_.empty() ? -1 : 0;
    // The state has to change before rowsReset goes out: DataSource counts no rows while the
    // dataset is inactive, and views asking during the reset would find it empty.
    setState(DatasetState::Browse);
    emit rowsReset();
    emit currentChanged(current_);
}

void Dataset::close() {
    if (!active())
        return;
    // A pending row is dropped, never written: closing is not saving.
    rows_.clear();
    original_ = {};
    current_ = -1;
    bof_ = eof_ = true;
    // Listeners to rowsReset already find the dataset inactive here, so they must test active()
    // before calling recordCount(), which would throw.
    setState(DatasetState::Inactive);
    emit rowsReset();
    emit currentChanged(current_);
}

void Dataset::first() {
    requireBrowseMode();
    bof_ = true;
    eof_ = rows_.empty();
    setCurrent(rows_.empty() ? -1 : 0);
}

// Sets eof while the cursor stands on the last row. On an empty dataset the index works out as 0 -
// 1 = -1, the mark for no current row.
void Dataset::last() {
    requireBrowseMode();
    eof_ = true;
    bof_ = rows_.empty();
    setCurrent(static_cast<int>(rows_.size()) - 1);
}

// Stepping past the end keeps the cursor on the last row and sets eof without currentChanged. With
// two rows, the first call goes to index 1 with eof clear and the second sets eof, so a loop until
// eof visits both.
void Dataset::next() {
    requireBrowseMode();
    if (current_ + 1 < static_cast<int>(rows_.size())) {
        bof_ = eof_ = false;
        setCurrent(current_ + 1);
    } else {
        eof_ = true;
        bof_ = rows_.empty();
    }
}

// Mirrors next(): at the first row the cursor stays, and bof tells that there is nothing before
// it.
void Dataset::prior() {
    requireBrowseMode();
    if (current_ > 0) {
        bof_ = eof_ = false;
        setCurrent(current_ - 1);
    } else {
        bof_ = true;
        eof_ = rows_.empty();
    }
}

// An index out of range goes to the nearest row: with three rows, 99 leads to 2 and -5 to 0. Both
// flags are cleared even when the cursor lands on the first or last row.
void Dataset::moveTo(int index) {
    requireBrowseMode();
    if (rows_.empty())
        return;
    index = std::clamp(index, 0, static_cast<int>(rows_.size()) - 1);
    bof_ = eof_ = false;
    setCurrent(index);
}

void Dataset::append() {
    requireBrowseMode();
    Row row;
    row.values.resize(fields_.size());
    rows_.push_back(std::move(row));
    // Remembered so that cancel() can return to the row that was current before.
    currentBeforeInsert_ = current_;
    bof_ = eof_ = false;
    const int index = static_cast<int>(rows_.size()) - 1;
    // Listeners to rowInserted still see the old cursor and state; both follow right after.
    emit rowInserted(index);
    setCurrent(index);
    setState(DatasetState::Insert);
}

void Dataset::edit() {
    requireActive();
    if (state_ == DatasetState::Edit || state_ == DatasetState::Insert)
        return;
    // An edit of nothing would have to become a new row; that is the caller's decision.
    if (current_ < 0)
        fail(messages::emptyDataset(), jet::Status::Kind::NotFound);
    // This copy is what cancel() restores and what postEdit() compares with. Repeated calls return
    // above, because a second copy would take changes already made for the loaded values.
    original_ = rows_[static_cast<std::size_t>(current_)];
    setState(DatasetState::Edit);
}

void Dataset::cancel() {
    requireActive();
    if (state_ == DatasetState::Edit) {
        rows_[static_cast<std::size_t>(current_)] = std::move(original_);
        original_ = {};
        setState(DatasetState::Browse);
        emit rowChanged(current_);
    } else if (state_ == DatasetState::Insert) {
        // The new row is still the current one, since moving away would have posted it. It was
        // never in the store, so removing it from memory is enough.
        const int removed = current_;
        rows_.erase(rows_.begin() + removed);
        setState(DatasetState::Browse);
        emit rowRemoved(removed);
        // After an append to an empty dataset this is min(-1, -1) = -1, with both flags set.
        // Coming back to row 0 sets bof as well.
        const int back = std::min(currentBeforeInsert_, static_cast<int>(rows_.size()) - 1);
        bof_ = back <= 0;
        eof_ = rows_.empty();
        setCurrent(back);
    }
}

// Finds nothing when the dataset declares no ID field or the row's ID is null. Such a row can be
// neither updated nor deleted.
std::optional<std::int64_t> Dataset::rowId(const Row& row) const {
    const auto index = fieldIndex(QStringLiteral("ID"));
    if (!index)
        return std::nullopt;
    if (const auto* id = std::get_if<std::int64_t>(&row.values[*index]))
        return *id;
    return std::nullopt;
}

// Throws when nothing is pending, whereas requireBrowseMode() passes over that case.
void Dataset::post() {
    requireActive();
    if (state_ == DatasetState::Edit)
        postEdit();
    else if (state_ == DatasetState::Insert)
        postInsert();
    else
        fail(messages::notEditing(name_));
}

void Dataset::postEdit() {
    Row& row = rows_[static_cast<std::size_t>(current_)];
    // Writing just the columns that differ spares what another program put into the others
    // meanwhile: if it changed Telefon and this edit changed Status, both survive. For a column
    // changed on both sides the later write wins.
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].kind == FieldKind::Stored && !(row.values[i] == original_.values[i]))
            changed.push_back(i);
    // An edit that changed nothing, or was changed back, ends without touching the store, so it
    // succeeds even if the row has since been deleted.
    if (changed.empty()) {
        original_ = {};
        setState(DatasetState::Browse);
        return;
    }
    // Taken from the copy, not from the edited row, so the row is found under the ID it was loaded
    // with.
    const auto id = rowId(original_);
    if (!id)
        fail(messages::rowHasNoId(tableName_), jet::Status::Kind::NotFound);

    QString problem;
    const jet::Status status = connection_.store().write(
        [&](store::Session& session) -> jet::Status {
            JET_ASSIGN(auto table, session.table(u16(tableName_)));
            JET_ASSIGN(std::size_t found,
                       rowsWithId(session, *table, name_, tableName_, *id, problem));
            // Another program deleted the row: writing nothing is the only safe outcome; an
            // insert here would bring back a row its owner removed.
            if (found == 0) {
                problem = messages::rowDeletedMeanwhile(tableName_, *id);
                return jet::Status::notFound(problem.toStdString());
            }
            NamedValues values;
            for (std::size_t i : changed) {
                // The table is looked up afresh within this write and may have lost a column since
                // open().
                if (!table->column(u16(fields_[i].name))) {
                    problem = messages::columnMissing(name_, tableName_, fields_[i].name);
                    return jet::Status::notFound(problem.toStdString());
                }
                values.emplace_back(u16(fields_[i].name), row.values[i]);
            }
            return session.update(rowWithId(tableName_, *id), values).status();
        },
        connection_.lockTimeout());
    // On failure the state stays Edit and the values stay in the row, so the caller can correct
    // them and post again, or cancel.
    if (!problem.isEmpty())
        fail(problem, status.kind());
    if (!status)
        fail(messages::withDetail(messages::postFailed(tableName_), status), status.kind());
    original_ = {};
    setState(DatasetState::Browse);
    emit rowChanged(current_);
}

void Dataset::postInsert() {
    Row& row = rows_[static_cast<std::size_t>(current_)];
    QString problem;
    // Stays empty when insert() returns 0, which is taken to mean that the store reported no
    // number.
    std::optional<std::int64_t> newId;
    const jet::Status status = connection_.store().write(
        [&](store::Session& session) -> jet::Status {
            JET_ASSIGN(auto table, session.table(u16(tableName_)));
            NamedValues values;
            for (std::size_t i = 0; i < fields_.size(); ++i) {
                const FieldDef& field = fields_[i];
                // Columns the row leaves unset stay null; the autonumber is the store's to give.
                if (field.kind != FieldKind::Stored || field.type == FieldType::AutoNumber ||
                    jet::isNull(row.values[i]))
                    continue;
                if (!table->column(u16(field.name))) {
                    problem = messages::columnMissing(name_, tableName_, field.name);
                    return jet::Status::notFound(problem.toStdString());
                }
                values.emplace_back(u16(field.name), row.values[i]);
            }
            // Null fields are left out of `values`, unlike in postEdit(), where a change to null
            // must be written to clear the column.
            JET_ASSIGN(std::int64_t given, session.insert(u16(tableName_), values));
            if (given != 0)
                newId = given;
            return jet::Status::ok();
        },
        connection_.lockTimeout());
    if (!problem.isEmpty())
        fail(problem, status.kind());
    if (!status)
        fail(messages::withDetail(messages::postFailed(tableName_), status), status.kind());
    // The row in memory needs its new ID, since a later edit or delete finds the row by it;
    // without it the next post would fail for want of an ID. The row keeps its place at the end
    // until the dataset is opened again, whatever order the statement asks for.
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].kind == FieldKind::Stored && fields_[i].type == FieldType::AutoNumber &&
            newId)
            row.values[i] = *newId;
    setState(DatasetState::Browse);
    emit rowChanged(current_);
}

void Dataset::deleteRecord() {
    requireActive();
    if (state_ == DatasetState::Insert) {
        // The row exists only here: deleting it is discarding it.
        cancel();
        return;
    }
    // Puts the loaded values back first, so the ID is the one the store knows. The edit is lost
    // even if the delete then fails.
    if (state_ == DatasetState::Edit)
        cancel();
    if (current_ < 0)
        fail(messages::emptyDataset(), jet::Status::Kind::NotFound);
    const auto id = rowId(rows_[static_cast<std::size_t>(current_)]);
    if (!id)
        fail(messages::rowHasNoId(tableName_), jet::Status::Kind::NotFound);

    QString problem;
    const jet::Status status = connection_.store().write(
        [&](store::Session& session) -> jet::Status {
            JET_ASSIGN(auto table, session.table(u16(tableName_)));
            JET_ASSIGN(std::size_t found,
                       rowsWithId(session, *table, name_, tableName_, *id, problem));
            // A row another program deleted already is gone as asked.
            if (found == 0)
                return jet::Status::ok();
            return session.remove(rowWithId(tableName_, *id)).status();
        },
        connection_.lockTimeout());
    // A failure throws before the row leaves memory, so the dataset goes on showing it.
    if (!problem.isEmpty())
        fail(problem, status.kind());
    if (!status)
        fail(messages::withDetail(messages::deleteFailed(tableName_), status), status.kind());

    const int removed = current_;
    rows_.erase(rows_.begin() + removed);
    // Until setCurrent() runs, the cursor may point one past the end; valueAt() answers null for
    // such a row.
    emit rowRemoved(removed);
    bof_ = false;
    eof_ = rows_.empty();
    if (rows_.empty())
        bof_ = true;
    // The row that followed moves into the gap. Of three rows, deleting index 1 keeps 1, deleting
    // index 2 leads to 1, and deleting a sole remaining row gives -1.
    setCurrent(std::min(removed, static_cast<int>(rows_.size()) - 1));
}

jet::Value Dataset::lookup(const FieldDef& field, std::size_t row) const {
    const auto key = fieldIndex(field.keyField);
    // A closed lookup dataset gives null instead of an error, so rows can be shown before it is
    // opened.
    if (!key || !field.lookupDataset || !field.lookupDataset->active())
        return jet::Null{};
    const jet::Value wanted = valueAt(row, *key);
    if (jet::isNull(wanted))
        return jet::Null{};
    const Dataset& other = *field.lookupDataset;
    const auto otherKey = other.fieldIndex(field.lookupKeyField);
    const auto result = other.fieldIndex(field.resultField);
    if (!otherKey || !result)
        return jet::Null{};
    // Searches from the start on each read, so the cost grows with the other dataset's rows, and
    // the first match wins. Unposted changes there are visible, because edits are made in the
    // loaded rows themselves.
    for (std::size_t i = 0; i < other.rows_.size(); ++i)
        if (other.valueAt(i, *otherKey) == wanted)
            return other.valueAt(i, *result);
    return jet::Null{};
}

// A row or field out of range reads as null, so callers need not check an index that has just gone
// stale.
jet::Value Dataset::valueAt(std::size_t row, std::size_t field) const {
    if (row >= rows_.size() || field >= fields_.size())
        return jet::Null{};
    const FieldDef& def = fields_[field];
    jet::Value value;
    switch (def.kind) {
    case FieldKind::Stored:
        return rows_[row].values[field];
    case FieldKind::Lookup:
        value = lookup(def, row);
        break;
    case FieldKind::Calculated:
        // The function may read other fields of the row through valueAt(), derived ones included,
        // but must not lead back to its own field, which would recurse without end.
        if (def.calculate)
            value = def.calculate(*this, row);
        break;
    }
    // A derived text field holds no more than its size, as a field buffer would.
    if (auto* text = std::get_if<std::u16string>(&value);
        text && def.size > 0 && text->size() > static_cast<std::size_t>(def.size))
        text->resize(static_cast<std::size_t>(def.size));
    return value;
}

QVariant Dataset::variantAt(std::size_t row, std::size_t field) const {
    return toVariant(valueAt(row, field));
}

void Dataset::setFieldValue(std::size_t index, const QVariant& value) {
    requireActive();
    if (state_ != DatasetState::Edit && state_ != DatasetState::Insert)
        fail(messages::notEditing(name_));
    const FieldDef& field = fields_[index];
    if (field.kind != FieldKind::Stored || field.type == FieldType::AutoNumber)
        fail(messages::fieldReadOnly(field.name));

    // An invalid QVariant skips the conversion, so the field becomes null.
    jet::Value stored = jet::Null{};
    if (value.isValid()) {
        switch (field.type) {
        case FieldType::AutoNumber:
        case FieldType::Integer: {
            if (value.metaType().id() == QMetaType::QString) {
                bool ok = false;
                const qint32 parsed = value.toString().toInt(&ok);
                if (!ok)
                    fail(invalidIntegerMessage(value.toString()));
                stored = std::int64_t{parsed};
                break;
            }
            bool ok = false;
            const qlonglong number = value.toLongLong(&ok);
            // An unsigned 64-bit value can turn negative in toLongLong(): 18446744073709551615
            // becomes -1, which would pass the range test below. The original unsigned value is
            // therefore compared with the 32-bit maximum.
            const bool negativeWrap =
                value.metaType().id() == QMetaType::ULongLong &&
                value.toULongLong() > static_cast<qulonglong>(std::numeric_limits<qint32>::max());
            if (!isIntegerVariant(value) || !ok || negativeWrap ||
                number < std::numeric_limits<qint32>::min() ||
                number > std::numeric_limits<qint32>::max())
                fail(messages::valueDoesNotFit(field.name, typeName(field.type)));
            stored = std::int64_t{number};
            break;
        }
        case FieldType::Text:
        case FieldType::Memo: {
            if (value.metaType().id() != QMetaType::QString)
                fail(messages::valueDoesNotFit(field.name, typeName(field.type)));
            const QString text = value.toString();
            // Too long a text is refused rather than cut, unlike a derived text in valueAt().
            // Length counts UTF-16 units, and a size of 0 sets no limit.
            if (field.size > 0 && text.size() > field.size)
                fail(messages::textTooLong(field.name, field.size));
            stored = text.toStdU16String();
            break;
        }
        case FieldType::Boolean:
            // Takes nothing but a real bool: the number 1 and the text "True" are refused,
            // although asBoolean() reads nonzero numbers as true.
            if (value.metaType().id() != QMetaType::Bool)
                fail(messages::valueDoesNotFit(field.name, typeName(field.type)));
            stored = value.toBool();
            break;
        case FieldType::DateTime:
            // A moment is stored as local time, and a date alone as the start of that day. An
            // invalid date or time is refused; clearing the field takes an invalid QVariant.
            if (value.metaType().id() == QMetaType::QDateTime && value.toDateTime().isValid())
                stored = fromLocalDateTime(value.toDateTime());
            else if (value.metaType().id() == QMetaType::QDate && value.toDate().isValid())
                stored = fromLocalDateTime(value.toDate().startOfDay());
            else
                fail(messages::valueDoesNotFit(field.name, typeName(field.type)));
            break;
        }
    }
    // Refusals throw before this point, so a bad value leaves the row as it was. The change stays
    // in memory until post().
    rows_[static_cast<std::size_t>(current_)].values[index] = std::move(stored);
    emit rowChanged(current_);
}

// --- QueryDataset and TableDataset -----------------------------------------------------------

QueryDataset::QueryDataset(Connection& connection, const QString& name,
                           std::vector<FieldDef> fields, const QString& sql, QObject* parent)
    : Dataset(connection, name, std::move(fields), parent), sql_(sql) {}

// Closes first, so the loaded rows cannot belong to a different statement; a pending row is
// dropped. The new text is not parsed until open() or execSql().
void QueryDataset::setSql(const QString& text) {
    close();
    sql_ = text;
}

sql::Statement QueryDataset::statementToOpen() const {
    auto parsed = sql::parseStatement(u16(sql_));
    if (!parsed)
        fail(messages::withDetail(messages::statementFailed(sql_), parsed.status()),
             parsed.status().kind());
    // A Delete is refused here and belongs to execSql(), so open() cannot change the store.
    if (parsed->kind != sql::Statement::Kind::Select)
        fail(messages::statementReturnsNoRows(), jet::Status::Kind::Syntax);
    return std::move(parsed).value();
}

// Runs a Delete and returns the number of rows removed. Rows already loaded in this dataset stay
// as they are, even if the statement deleted them, until it is closed and opened again.
int QueryDataset::execSql() {
    auto parsed = sql::parseStatement(u16(sql_));
    if (!parsed)
        fail(messages::withDetail(messages::statementFailed(sql_), parsed.status()),
             parsed.status().kind());
    if (parsed->kind != sql::Statement::Kind::Delete)
        fail(messages::statementReturnsRows(), jet::Status::Kind::Syntax);
    auto deleted = store::remove(connection().store(), *parsed, connection().lockTimeout());
    if (!deleted)
        fail(messages::withDetail(messages::statementFailed(sql_), deleted.status()),
             deleted.status().kind());
    return static_cast<int>(*deleted);
}

TableDataset::TableDataset(Connection& connection, const QString& name,
                           std::vector<FieldDef> fields, const QString& table, QObject* parent)
    : Dataset(connection, name, std::move(fields), parent), table_(table) {}

// Builds the statement directly, so the table name does not pass through the SQL parser. Naming ID
// in orderBy matters because a select without an order promises none.
sql::Statement TableDataset::statementToOpen() const {
    sql::Statement statement;
    statement.kind = sql::Statement::Kind::Select;
    statement.table = u16(table_);
    statement.orderBy.push_back({u"ID", false});
    return statement;
}

} // namespace tavorin::db
