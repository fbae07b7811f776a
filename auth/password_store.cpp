#include "auth/password_store.h"

#include "auth/stored_digest.h"
#include "db/jet/create.h"
#include "db/jet/table_reader.h"
#include "db/jet/table_writer.h"

#include <set>
#include <string>

namespace tavorin::passwords {
namespace {

using jet::Status;
using jet::Value;

// The office's settings live in a row of their own: no employee has the ID 0, since the file
// numbers them from 1.
constexpr std::int64_t kSettingsRowId = 0;
constexpr std::u16string_view kOlderVersionsSetting = u"AeltereVersionen";
constexpr std::u16string_view kNotAllowed = u"nein";
constexpr std::u16string_view kAllowed = u"ja";

constexpr char16_t kEmployeeTable[] = u"Mitarbeiter";

std::u16string textOf(const Value& value) {
    if (const auto* text = std::get_if<std::u16string>(&value))
        return *text;
    return {};
}

Value textValue(std::u16string_view text) {
    return Value{std::u16string(text)};
}

struct StoredRow {
    jet::format::RowPointer place;
    std::int64_t maid = 0;
    PasswordHash hash; // for the settings row: method = setting name, value = its value
};

struct Columns {
    const jet::Column* maid = nullptr;
    const jet::Column* method = nullptr;
    const jet::Column* salt = nullptr;
    const jet::Column* value = nullptr;
    const jet::Column* changed = nullptr;
};

jet::Result<Columns> columnsOf(const jet::TableDef& def) {
    Columns c{def.column(u"MAID"), def.column(u"Verfahren"), def.column(u"Salz"),
              def.column(u"Wert"), def.column(u"Geaendert")};
    if (!c.maid || !c.method || !c.salt || !c.value || !c.changed)
        return Status::corrupt(def.displayName() + " lacks one of its columns MAID, Verfahren, "
                                                   "Salz, Wert, Geaendert");
    return c;
}

// The table is small (a row per employee), so it is read whole rather than through its index.
jet::Result<std::vector<StoredRow>> readRows(jet::PageSource& pages, const jet::TableDef& def) {
    JET_ASSIGN(Columns columns, columnsOf(def));
    std::vector<StoredRow> rows;
    jet::TableReader reader(pages, def);
    JET_TRY(reader.start());
    while (true) {
        JET_ASSIGN(bool more, reader.next());
        if (!more)
            break;
        JET_ASSIGN(Value maid, reader.value(*columns.maid));
        const auto* id = std::get_if<std::int64_t>(&maid);
        if (!id)
            continue; // a row without a key belongs to nobody
        StoredRow row;
        row.place = reader.rowId();
        row.maid = *id;
        JET_ASSIGN(Value method, reader.value(*columns.method));
        JET_ASSIGN(Value salt, reader.value(*columns.salt));
        JET_ASSIGN(Value value, reader.value(*columns.value));
        row.hash = {textOf(method), textOf(salt), textOf(value)};
        rows.push_back(std::move(row));
    }
    return rows;
}

const StoredRow* rowFor(const std::vector<StoredRow>& rows, std::int64_t maid) {
    for (const StoredRow& row : rows)
        if (row.maid == maid)
            return &row;
    return nullptr;
}

bool olderAllowedIn(const std::vector<StoredRow>& rows) {
    const StoredRow* settings = rowFor(rows, kSettingsRowId);
    return !(settings && settings->hash.method == kOlderVersionsSetting &&
             settings->hash.value == kNotAllowed);
}

// What a read sees of the store: nothing when the file has no Kennwoerter.
struct Snapshot {
    bool tableExists = false;
    std::vector<StoredRow> rows;
};

jet::Result<Snapshot> readSnapshot(jet::Database& db) {
    Snapshot snapshot;
    JET_TRY(db.read([&]() -> Status {
        auto def = db.table(kTableName);
        if (!def) {
            if (def.status().kind() == Status::Kind::NotFound)
                return Status::ok();
            return def.status();
        }
        snapshot.tableExists = true;
        JET_ASSIGN(snapshot.rows, readRows(db.pager(), **def));
        return Status::ok();
    }));
    return snapshot;
}

// Inside a write: the table, or null when the file has none.
jet::Result<jet::TableDef*> storeTable(jet::WriteContext& context) {
    auto def = context.table(kTableName);
    if (!def) {
        if (def.status().kind() == Status::Kind::NotFound)
            return static_cast<jet::TableDef*>(nullptr);
        return def.status();
    }
    return *def;
}

// Writes `hash` as the row of `maid`, replacing the one it has.
Status putRow(jet::WriteContext& context, jet::TableDef& table, std::int64_t maid,
              const PasswordHash& hash, jet::DateTime now) {
    JET_ASSIGN(Columns columns, columnsOf(table));
    JET_ASSIGN(auto rows, readRows(context.transaction(), table));
    jet::ColumnValues values{{columns.method->number, textValue(hash.method)},
                             {columns.salt->number, textValue(hash.salt)},
                             {columns.value->number, textValue(hash.value)},
                             {columns.changed->number, Value{now}}};
    jet::TableWriter writer(context.transaction(), table);
    if (const StoredRow* existing = rowFor(rows, maid))
        return writer.update(existing->place, values);
    values[columns.maid->number] = Value{maid};
    return writer.insert(values).status();
}

// Sets Passwort of the employee's row.
Status putDigest(jet::WriteContext& context, std::int64_t employeeId, std::u16string_view digest) {
    JET_ASSIGN(jet::TableDef * employees, context.table(kEmployeeTable));
    const jet::Column* id = employees->column(u"ID");
    const jet::Column* password = employees->column(u"Passwort");
    if (!id || !password)
        return Status::corrupt(employees->displayName() + " lacks its column ID or Passwort");
    JET_ASSIGN(auto rows,
               jet::findRowsByInteger(context.transaction(), *employees, *id, employeeId));
    if (rows.empty())
        return Status::notFound(employees->displayName() + " has no employee with ID " +
                                std::to_string(employeeId));
    jet::TableWriter writer(context.transaction(), *employees);
    for (const auto& place : rows)
        JET_TRY(writer.update(place, {{password->number, textValue(digest)}}));
    return Status::ok();
}

bool oldDigestMatches(std::u16string_view password, std::u16string_view storedDigest) {
    // A cleared digest is empty, and no password has an empty digest.
    return !storedDigest.empty() && storedPasswordDigest(password) == storedDigest;
}

} // namespace

jet::TableSchema tableSchema() {
    jet::TableSchema t;
    t.name = kTableName;
    t.columns = {jet::longColumn(u"MAID"), jet::textColumn(u"Verfahren", 20),
                 jet::textColumn(u"Salz", 64), jet::textColumn(u"Wert", 128),
                 jet::columnOfType(u"Geaendert", jet::ColumnType::DateTime)};
    jet::IndexSchema key = jet::plainIndex(u"MAID", {u"MAID"});
    key.unique = true;
    t.indexes.push_back(key);
    return t;
}

jet::Result<StoreState> readState(jet::Database& db) {
    JET_ASSIGN(Snapshot snapshot, readSnapshot(db));
    return StoreState{snapshot.tableExists, olderAllowedIn(snapshot.rows)};
}

Status createTable(jet::Database& db, jet::DateTime now) {
    Status status = jet::addUserTable(db, tableSchema(), now);
    if (status.kind() == Status::Kind::Conflict) {
        // Another copy may have been quicker; only a table of that name that is not ours fails.
        JET_ASSIGN(StoreState state, readState(db));
        if (state.tableExists)
            return Status::ok();
    }
    return status;
}

jet::Result<bool> matches(jet::Database& db, std::int32_t employeeId, std::u16string_view password,
                          std::u16string_view storedDigest) {
    if (password.empty())
        return false;
    JET_ASSIGN(Snapshot snapshot, readSnapshot(db));
    if (const StoredRow* row = rowFor(snapshot.rows, employeeId); row && employeeId != 0)
        return passwordMatches(password, row->hash);
    return oldDigestMatches(password, storedDigest);
}

jet::Result<bool> signIn(jet::Database& db, std::int32_t employeeId, std::u16string_view password,
                         std::u16string_view storedDigest, jet::DateTime now) {
    if (password.empty() || employeeId == kSettingsRowId)
        return false;
    JET_ASSIGN(Snapshot snapshot, readSnapshot(db));
    const StoredRow* row = rowFor(snapshot.rows, employeeId);
    bool renew = false;
    if (row) {
        if (!passwordMatches(password, row->hash))
            return false;
        renew = iterationsOf(row->hash.method).value_or(0) < passwordIterations();
    } else {
        if (!oldDigestMatches(password, storedDigest))
            return false;
        renew = snapshot.tableExists;
    }
    const bool clearDigest = !olderAllowedIn(snapshot.rows) && !storedDigest.empty();
    if (!renew && !clearDigest)
        return true;

    // Hashed before the write lock is taken: the hash is what takes time.
    std::optional<PasswordHash> hash;
    if (renew) {
        JET_ASSIGN(hash, hashPassword(password));
    }
    JET_TRY(db.write([&](jet::WriteContext& context) -> Status {
        JET_ASSIGN(jet::TableDef * table, storeTable(context));
        if (!table)
            return Status::ok();
        JET_ASSIGN(auto rows, readRows(context.transaction(), *table));
        if (hash)
            JET_TRY(putRow(context, *table, employeeId, *hash, now));
        // The setting as it stands now, not as it stood before the hash.
        if (!olderAllowedIn(rows))
            JET_TRY(putDigest(context, employeeId, std::u16string()));
        return Status::ok();
    }));
    return true;
}

Status setPassword(jet::Database& db, std::int32_t employeeId, std::u16string_view password,
                   jet::DateTime now) {
    if (employeeId == kSettingsRowId)
        return Status::badValue("no employee has the ID 0");
    JET_ASSIGN(StoreState state, readState(db));
    std::optional<PasswordHash> hash;
    if (state.tableExists) {
        JET_ASSIGN(hash, hashPassword(password));
    }
    const std::u16string digest = storedPasswordDigest(password);
    return db.write([&](jet::WriteContext& context) -> Status {
        JET_ASSIGN(jet::TableDef * table, storeTable(context));
        bool olderAllowed = true;
        // A table another copy added after the hash was skipped leaves this password in the old
        // store only, to be moved at the next sign-in.
        if (table && hash) {
            JET_ASSIGN(auto rows, readRows(context.transaction(), *table));
            olderAllowed = olderAllowedIn(rows);
            JET_TRY(putRow(context, *table, employeeId, *hash, now));
        }
        // Where older versions are not allowed, a digest left in place would still give the
        // previous password away.
        return putDigest(context, employeeId, olderAllowed ? digest : std::u16string());
    });
}

jet::Result<int> setOlderVersionsAllowed(jet::Database& db, bool allowed, jet::DateTime now) {
    int cleared = 0;
    JET_TRY(db.write([&](jet::WriteContext& context) -> Status {
        cleared = 0;
        JET_ASSIGN(jet::TableDef * table, storeTable(context));
        if (!table)
            return Status::notFound(jet::toUtf8(kTableName) + " does not exist in " +
                                    context.transaction().fileName());
        JET_TRY(putRow(context, *table, kSettingsRowId,
                       {std::u16string(kOlderVersionsSetting), std::u16string(),
                        std::u16string(allowed ? kAllowed : kNotAllowed)},
                       now));
        if (allowed)
            return Status::ok();
        JET_ASSIGN(auto rows, readRows(context.transaction(), *table));
        std::set<std::int64_t> withRow;
        for (const StoredRow& row : rows)
            if (row.maid != kSettingsRowId)
                withRow.insert(row.maid);

        JET_ASSIGN(jet::TableDef * employees, context.table(kEmployeeTable));
        const jet::Column* id = employees->column(u"ID");
        const jet::Column* password = employees->column(u"Passwort");
        if (!id || !password)
            return Status::corrupt(employees->displayName() + " lacks its column ID or Passwort");
        std::vector<jet::format::RowPointer> toClear;
        jet::TableReader reader(context.transaction(), *employees);
        JET_TRY(reader.start());
        while (true) {
            JET_ASSIGN(bool more, reader.next());
            if (!more)
                break;
            JET_ASSIGN(Value employee, reader.value(*id));
            JET_ASSIGN(Value digest, reader.value(*password));
            const auto* number = std::get_if<std::int64_t>(&employee);
            if (number && withRow.count(*number) && !textOf(digest).empty())
                toClear.push_back(reader.rowId());
        }
        jet::TableWriter writer(context.transaction(), *employees);
        for (const auto& place : toClear)
            JET_TRY(writer.update(place, {{password->number, textValue(u"")}}));
        cleared = static_cast<int>(toClear.size());
        return Status::ok();
    }));
    return cleared;
}

jet::Result<Overview> overview(jet::Database& db) {
    Overview result;
    JET_TRY(db.read([&]() -> Status {
        std::vector<StoredRow> rows;
        auto def = db.table(kTableName);
        if (def) {
            result.state.tableExists = true;
            JET_ASSIGN(rows, readRows(db.pager(), **def));
        } else if (def.status().kind() != Status::Kind::NotFound) {
            return def.status();
        }
        result.state.olderVersionsAllowed = olderAllowedIn(rows);

        JET_ASSIGN(auto employees, db.table(kEmployeeTable));
        const jet::Column* id = employees->column(u"ID");
        const jet::Column* userId = employees->column(u"USERID");
        const jet::Column* password = employees->column(u"Passwort");
        if (!id || !userId || !password)
            return Status::corrupt(employees->displayName() +
                                   " lacks its column ID, USERID or Passwort");
        jet::TableReader reader(db.pager(), *employees);
        JET_TRY(reader.start());
        while (true) {
            JET_ASSIGN(bool more, reader.next());
            if (!more)
                break;
            JET_ASSIGN(Value number, reader.value(*id));
            JET_ASSIGN(Value name, reader.value(*userId));
            JET_ASSIGN(Value digest, reader.value(*password));
            const auto* employeeId = std::get_if<std::int64_t>(&number);
            if (!employeeId || textOf(digest).empty())
                continue;
            EmployeeRef ref{static_cast<std::int32_t>(*employeeId), textOf(name)};
            if (rowFor(rows, *employeeId))
                result.bothStores.push_back(ref);
            else
                result.onlyOldDigest.push_back(ref);
        }
        return Status::ok();
    }));
    return result;
}

} // namespace tavorin::passwords
