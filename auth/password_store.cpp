/*
 * Keeps employee passwords in two places, a salted hash in the table kTableName and the older
 * digest in the column Passwort of Mitarbeiter, and moves them from the second to the first. Where
 * an employee has a hash row, that row alone decides; the digest counts only without one. The row
 * with MAID 0 holds the setting that says whether digests may stay. Functions that hash do so
 * before they open the write session, then read the table again inside it, because another copy of
 * the program may have changed it meanwhile.
 */
#include "auth/password_store.h"

#include "auth/stored_digest.h"

#include <algorithm>
#include <set>
#include <string>

namespace tavorin::passwords {
namespace {

using jet::Status;
using jet::Value;

// The office's settings live in a row of their own: no employee has the ID 0, since the file
// numbers them from 1.
constexpr std::int64_t kSettingsRowId = 0;
// These texts are stored in the file and compared letter by letter. With other spellings here, a
// file that holds "nein" would read as allowed.
constexpr std::u16string_view kOlderVersionsSetting = u"AeltereVersionen";
constexpr std::u16string_view kNotAllowed = u"nein";
constexpr std::u16string_view kAllowed = u"ja";

constexpr char16_t kEmployeeTable[] = u"Mitarbeiter";

// A null or a value of another type reads as empty text. In a hash row that makes the method, salt
// or value unreadable, and passwordMatches then refuses it.
std::u16string textOf(const Value& value) {
    if (const auto* text = std::get_if<std::u16string>(&value))
        return *text;
    return {};
}

Value textValue(std::u16string_view text) {
    return Value{std::u16string(text)};
}

struct StoredRow {
    std::int64_t maid = 0;
    PasswordHash hash; // for the settings row: method = setting name, value = its value
};

// Gives -1 for a value that is no integer, null included.
std::int64_t integerOf(const Value& value) {
    if (const auto* number = std::get_if<std::int64_t>(&value))
        return *number;
    return -1;
}

// Position of each named column in a row of `def`, or a Corrupt status naming what is missing.
jet::Result<std::vector<std::size_t>>
positionsOf(const jet::TableDef& def, std::initializer_list<std::u16string_view> names) {
    std::vector<std::size_t> positions;
    for (std::u16string_view name : names) {
        const jet::Column* column = def.column(name);
        if (!column)
            return Status::corrupt(def.displayName() + " lacks its column " +
                                   jet::toUtf8(std::u16string(name)));
        // The distance from the first column is the position, which needs `column` to point into
        // def.columns. Positions come out in the order of `names`, so callers read at[0] for the
        // first name they asked for.
        positions.push_back(static_cast<std::size_t>(column - def.columns.data()));
    }
    return positions;
}

sql::Statement wholeTable(std::u16string_view table) {
    sql::Statement statement;
    statement.table = std::u16string(table);
    return statement;
}

// The rows of `table` whose `column` holds one of `keys`, as the Delete statement that names them
// (the store's update and remove take that form).
sql::Statement rowsWhere(std::u16string_view table, std::u16string_view column,
                         const std::vector<std::int64_t>& keys) {
    sql::Statement statement;
    statement.kind = sql::Statement::Kind::Delete;
    statement.table = std::u16string(table);
    sql::Condition condition;
    condition.column = std::u16string(column);
    // One key becomes a plain comparison, several become a list. The keys 7, 3, 7 give the
    // literals 7, 3, 7 and the integerSet 3, 7. An empty list would also take the second branch,
    // so callers make sure there is at least one key.
    if (keys.size() == 1) {
        condition.kind = sql::Condition::Kind::Equal;
        condition.literals.push_back(keys.front());
    } else {
        condition.kind = sql::Condition::Kind::In;
        for (std::int64_t key : keys)
            condition.literals.push_back(key);
        condition.integerSet = keys;
        // Sorted first, because std::unique drops only equal neighbours.
        std::sort(condition.integerSet.begin(), condition.integerSet.end());
        condition.integerSet.erase(
            std::unique(condition.integerSet.begin(), condition.integerSet.end()),
            condition.integerSet.end());
    }
    statement.where = std::move(condition);
    return statement;
}

// The table is small (a row per employee), so it is read whole.
jet::Result<std::vector<StoredRow>> readRows(store::Session& session) {
    JET_ASSIGN(store::Selected selected, session.selectAll(wholeTable(kTableName)));
    JET_ASSIGN(auto at, positionsOf(*selected.table, {u"MAID", u"Verfahren", u"Salz", u"Wert"}));
    std::vector<StoredRow> rows;
    for (const store::Row& values : selected.rows) {
        const auto* id = std::get_if<std::int64_t>(&values[at[0]]);
        if (!id)
            continue; // a row without a key belongs to nobody
        rows.push_back(
            {*id, {textOf(values[at[1]]), textOf(values[at[2]]), textOf(values[at[3]])}});
    }
    return rows;
}

// The pointer leads into `rows` and is good only while that vector lives unchanged. Null means
// that the employee has no row.
const StoredRow* rowFor(const std::vector<StoredRow>& rows, std::int64_t maid) {
    for (const StoredRow& row : rows)
        if (row.maid == maid)
            return &row;
    return nullptr;
}

// Allowed is the default: with no table, no settings row, or a settings row holding anything but
// exactly this name and "nein", digests are kept.
bool olderAllowedIn(const std::vector<StoredRow>& rows) {
    const StoredRow* settings = rowFor(rows, kSettingsRowId);
    return !(settings && settings->hash.method == kOlderVersionsSetting &&
             settings->hash.value == kNotAllowed);
}

// Whether the store has Kennwoerter; other failures are failures.
jet::Result<bool> hasTable(store::Session& session) {
    auto def = session.table(kTableName);
    if (def)
        return true;
    if (def.status().kind() == Status::Kind::NotFound)
        return false;
    return def.status();
}

// What a read sees of the store: nothing when the file has no Kennwoerter.
struct Snapshot {
    bool tableExists = false;
    std::vector<StoredRow> rows;
};

// Reads in the caller's session. Inside a write this lets the decision and the change rest on the
// same state of the table.
jet::Result<Snapshot> snapshotIn(store::Session& session) {
    Snapshot snapshot;
    JET_ASSIGN(snapshot.tableExists, hasTable(session));
    if (snapshot.tableExists) {
        JET_ASSIGN(snapshot.rows, readRows(session));
    }
    return snapshot;
}

// Opens a read session of its own, which has ended when the result is returned. The result may be
// out of date by the time a write begins, so the writers below call snapshotIn again.
jet::Result<Snapshot> readSnapshot(store::Store& db) {
    Snapshot snapshot;
    JET_TRY(db.read(
        [&](store::Session& session) -> Status {
            JET_ASSIGN(snapshot, snapshotIn(session));
            return Status::ok();
        },
        jet::kDefaultLockTimeout));
    return snapshot;
}

// Writes `hash` as the row of `maid`, replacing the one it has.
Status putRow(store::Session& session, const std::vector<StoredRow>& rows, std::int64_t maid,
              const PasswordHash& hash, jet::DateTime now) {
    db::NamedValues values{{u"Verfahren", textValue(hash.method)},
                           {u"Salz", textValue(hash.salt)},
                           {u"Wert", textValue(hash.value)},
                           {u"Geaendert", Value{now}}};
    // `rows` must come from this same session. With an older list, a row added meanwhile would be
    // missed, and the insert would collide with the unique key on MAID.
    if (rowFor(rows, maid))
        return session.update(rowsWhere(kTableName, u"MAID", {maid}), values).status();
    values.push_back({u"MAID", Value{maid}});
    return session.insert(kTableName, values).status();
}

// Sets Passwort of the employee's row.
Status putDigest(store::Session& session, std::int64_t employeeId, std::u16string_view digest) {
    JET_ASSIGN(std::size_t changed, session.update(rowsWhere(kEmployeeTable, u"ID", {employeeId}),
                                                   {{u"Passwort", textValue(digest)}}));
    // No changed row means that the employee is gone, and the error goes back through the write to
    // the caller.
    if (changed == 0)
        return Status::notFound("Mitarbeiter has no employee with ID " +
                                std::to_string(employeeId));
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
    // Verfahren has exactly the room it needs: "PBKDF2-SHA256:" is 14 characters and "600000"
    // another 6, which makes 20. A count of seven digits needs a wider column. Salz and Wert are
    // half used, with 32 and 64 hexadecimal digits.
    t.columns = {jet::longColumn(u"MAID"), jet::textColumn(u"Verfahren", 20),
                 jet::textColumn(u"Salz", 64), jet::textColumn(u"Wert", 128),
                 jet::columnOfType(u"Geaendert", jet::ColumnType::DateTime)};
    jet::IndexSchema key = jet::plainIndex(u"MAID", {u"MAID"});
    // One row per MAID is what rowFor and putRow count on when they stop at the first match.
    key.unique = true;
    t.indexes.push_back(key);
    return t;
}

jet::Result<StoreState> readState(store::Store& db) {
    JET_ASSIGN(Snapshot snapshot, readSnapshot(db));
    // Without the table the row list is empty, so older versions are reported as allowed.
    return StoreState{snapshot.tableExists, olderAllowedIn(snapshot.rows)};
}

Status createTable(store::Store& db, jet::DateTime now) {
    Status status =
        db.write([&](store::Session& session) { return session.addTable(tableSchema(), now); },
                 jet::kDefaultLockTimeout);
    if (status.kind() == Status::Kind::Conflict) {
        // Another copy may have been quicker; only a table of that name that is not ours fails.
        JET_ASSIGN(StoreState state, readState(db));
        // A table without the four expected columns does not get this far, since readRows ends
        // readState with a Corrupt status.
        if (state.tableExists)
            return Status::ok();
    }
    return status;
}

// Only checks and writes nothing; moving a password to the new table is left to signIn.
jet::Result<bool> matches(store::Store& db, std::int32_t employeeId, std::u16string_view password,
                          std::u16string_view storedDigest) {
    if (password.empty())
        return false;
    JET_ASSIGN(Snapshot snapshot, readSnapshot(db));
    // A row that does not match ends the check, and the digest is not tried after it. For ID 0 the
    // row found would be the settings row, so it is passed over.
    if (const StoredRow* row = rowFor(snapshot.rows, employeeId); row && employeeId != 0)
        return passwordMatches(password, row->hash);
    return oldDigestMatches(password, storedDigest);
}

// Checks the password first and then brings the stored forms up to date while the plain text is at
// hand. It writes a new hash when the employee has none or one with too few rounds, and empties
// the digest when older versions are not allowed.
jet::Result<bool> signIn(store::Store& db, std::int32_t employeeId, std::u16string_view password,
                         std::u16string_view storedDigest, jet::DateTime now) {
    if (password.empty() || employeeId == kSettingsRowId)
        return false;
    JET_ASSIGN(Snapshot snapshot, readSnapshot(db));
    const StoredRow* row = rowFor(snapshot.rows, employeeId);
    bool renew = false;
    if (row) {
        if (!passwordMatches(password, row->hash))
            return false;
        // The row has just matched, so its method is readable. A count of 400000 is below 600000
        // and is renewed; an equal or higher count stays as it is.
        renew = iterationsOf(row->hash.method).value_or(0) < passwordIterations();
    } else {
        if (!oldDigestMatches(password, storedDigest))
            return false;
        // Signed in on the digest alone: the password moves to the new table if the file has one.
        renew = snapshot.tableExists;
    }
    // A digest that is already empty needs no clearing, so an up-to-date employee signs in without
    // taking the write lock.
    const bool clearDigest = !olderAllowedIn(snapshot.rows) && !storedDigest.empty();
    if (!renew && !clearDigest)
        return true;

    // Hashed before the write lock is taken: the hash is what takes time.
    std::optional<PasswordHash> hash;
    if (renew) {
        JET_ASSIGN(hash, hashPassword(password));
    }
    // The password has matched by now, yet a failed write still makes the whole call an error
    // instead of true.
    JET_TRY(db.write(
        [&](store::Session& session) -> Status {
            // Read again under the write lock. If the table has disappeared, nothing is written
            // and the sign-in still succeeds. If the employee has received a row meanwhile, putRow
            // updates it instead of inserting a second one.
            JET_ASSIGN(Snapshot now_, snapshotIn(session));
            if (!now_.tableExists)
                return Status::ok();
            if (hash)
                JET_TRY(putRow(session, now_.rows, employeeId, *hash, now));
            // The setting as it stands now, not as it stood before the hash.
            if (!olderAllowedIn(now_.rows))
                JET_TRY(putDigest(session, employeeId, std::u16string()));
            return Status::ok();
        },
        jet::kDefaultLockTimeout));
    return true;
}

Status setPassword(store::Store& db, std::int32_t employeeId, std::u16string_view password,
                   jet::DateTime now) {
    if (employeeId == kSettingsRowId)
        return Status::badValue("no employee has the ID 0");
    // This early look only decides whether the slow hash is worth making; the write below judges
    // the table afresh.
    JET_ASSIGN(StoreState state, readState(db));
    std::optional<PasswordHash> hash;
    if (state.tableExists) {
        JET_ASSIGN(hash, hashPassword(password));
    }
    // Made in either case, because whether the digest is kept is known only inside the write.
    const std::u16string digest = storedPasswordDigest(password);
    return db.write(
        [&](store::Session& session) -> Status {
            JET_ASSIGN(Snapshot current, snapshotIn(session));
            bool olderAllowed = true;
            // A table another copy added after the hash was skipped leaves this password in the
            // old store only, to be moved at the next sign-in.
            if (current.tableExists && hash) {
                // Read only when a hash row is written as well. Otherwise olderAllowed stays true,
                // because the digest is then the only place that holds the new password and must
                // not be emptied.
                olderAllowed = olderAllowedIn(current.rows);
                JET_TRY(putRow(session, current.rows, employeeId, *hash, now));
            }
            // Where older versions are not allowed, a digest left in place would still give the
            // previous password away.
            return putDigest(session, employeeId, olderAllowed ? digest : std::u16string());
        },
        jet::kDefaultLockTimeout);
}

// Stores the setting and, when older versions are shut out, empties the digests of the employees
// who already have a hash row. Returns how many were emptied, which is 0 when `allowed` is true.
jet::Result<int> setOlderVersionsAllowed(store::Store& db, bool allowed, jet::DateTime now) {
    int cleared = 0;
    JET_TRY(db.write(
        [&](store::Session& session) -> Status {
            // Set again here, so that the count belongs to this run of the body alone.
            cleared = 0;
            JET_ASSIGN(Snapshot current, snapshotIn(session));
            if (!current.tableExists)
                return Status::notFound(jet::toUtf8(kTableName) + " does not exist in " +
                                        db.location());
            // The settings row uses the hash columns for other things: the setting's name goes
            // into Verfahren, "ja" or "nein" into Wert, and Salz stays empty.
            JET_TRY(putRow(session, current.rows, kSettingsRowId,
                           {std::u16string(kOlderVersionsSetting), std::u16string(),
                            std::u16string(allowed ? kAllowed : kNotAllowed)},
                           now));
            // Allowing older versions again brings no emptied digest back; setPassword writes one
            // at the employee's next password change.
            if (allowed)
                return Status::ok();
            // With rows for 0, 1 and 3 the set is 1 and 3. Employee 2 keeps his digest, the only
            // thing he can sign in with until signIn has given him a row.
            std::set<std::int64_t> withRow;
            for (const StoredRow& row : current.rows)
                if (row.maid != kSettingsRowId)
                    withRow.insert(row.maid);

            JET_ASSIGN(store::Selected employees, session.selectAll(wholeTable(kEmployeeTable)));
            JET_ASSIGN(auto at, positionsOf(*employees.table, {u"ID", u"Passwort"}));
            std::vector<std::int64_t> toClear;
            for (const store::Row& values : employees.rows) {
                const std::int64_t id = integerOf(values[at[0]]);
                // Digests that are already empty are left out, so they do not swell the returned
                // count.
                if (withRow.count(id) && !textOf(values[at[1]]).empty())
                    toClear.push_back(id);
            }
            // Ends here also because rowsWhere must not be given an empty key list.
            if (toClear.empty())
                return Status::ok();
            JET_ASSIGN(std::size_t changed,
                       session.update(rowsWhere(kEmployeeTable, u"ID", toClear),
                                      {{u"Passwort", textValue(u"")}}));
            cleared = static_cast<int>(changed);
            return Status::ok();
        },
        jet::kDefaultLockTimeout));
    return cleared;
}

// Sorts the employees who still have a digest by whether they have a hash row too. Both tables are
// read in one session, so the two lists and the state belong together.
jet::Result<Overview> overview(store::Store& db) {
    Overview result;
    JET_TRY(db.read(
        [&](store::Session& session) -> Status {
            JET_ASSIGN(Snapshot snapshot, snapshotIn(session));
            result.state.tableExists = snapshot.tableExists;
            result.state.olderVersionsAllowed = olderAllowedIn(snapshot.rows);

            JET_ASSIGN(store::Selected employees, session.selectAll(wholeTable(kEmployeeTable)));
            JET_ASSIGN(auto at, positionsOf(*employees.table, {u"ID", u"USERID", u"Passwort"}));
            for (const store::Row& values : employees.rows) {
                const auto* employeeId = std::get_if<std::int64_t>(&values[at[0]]);
                // An employee without a digest appears in neither list, whether he has a hash row
                // or no password at all.
                if (!employeeId || textOf(values[at[2]]).empty())
                    continue;
                EmployeeRef ref{static_cast<std::int32_t>(*employeeId), textOf(values[at[1]])};
                if (rowFor(snapshot.rows, *employeeId))
                    result.bothStores.push_back(ref);
                else
                    result.onlyOldDigest.push_back(ref);
            }
            return Status::ok();
        },
        jet::kDefaultLockTimeout));
    return result;
}

} // namespace tavorin::passwords
