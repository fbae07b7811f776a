#pragma once

// The two places a password is kept. Mitarbeiter.Passwort holds the old digest text that every
// copy of the program, old and new, understands; the table Kennwoerter holds a salted, slow hash
// per employee. While older program versions are allowed (the office's choice, stored in the
// file so that every copy sees it), both are written; afterwards only Kennwoerter, and the old
// digests are cleared so that they cannot be read off the share.
//
// Standard C++ on the store (the Jet file or PostgreSQL), with errors as values, so that the
// command-line tool (which links no Qt) and the program keep passwords the same way. Texts are
// English; the program puts its German lead text in front.

#include "auth/password_hash.h"
#include "db/jet/table_def_writer.h"
#include "db/store/store.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavorin::passwords {

inline constexpr char16_t kTableName[] = u"Kennwoerter";

// MAID (unique), Verfahren, Salz, Wert, Geaendert.
jet::TableSchema tableSchema();

// Whether the file has Kennwoerter yet, and the office setting "Ältere Programmversionen
// zulassen" (on while the file has no such table or no setting row).
struct StoreState {
    bool tableExists = false;
    bool olderVersionsAllowed = true;
};
jet::Result<StoreState> readState(store::Store& db);

// Adds the empty table in one transaction. A table another copy added meanwhile is no error.
jet::Status createTable(store::Store& db, jet::DateTime now);

// The sign-in check for the employee with `employeeId`, whose Passwort holds `storedDigest`. His
// row in Kennwoerter decides where he has one; otherwise the old digest does, and a match writes
// his row at once (and clears the old digest when older versions are no longer allowed). A row
// made with fewer rounds than new hashes get is renewed. Never true for an empty password.
jet::Result<bool> signIn(store::Store& db, std::int32_t employeeId, std::u16string_view password,
                         std::u16string_view storedDigest, jet::DateTime now);

// The same check without writing anything (the old password of a password change).
jet::Result<bool> matches(store::Store& db, std::int32_t employeeId, std::u16string_view password,
                          std::u16string_view storedDigest);

// Sets the employee's password in one transaction: the old digest while older versions are
// allowed (an empty Passwort otherwise), and his row in Kennwoerter where the file has the table.
// An employee that does not exist is NotFound.
jet::Status setPassword(store::Store& db, std::int32_t employeeId, std::u16string_view password,
                        jet::DateTime now);

// Switches the office setting. Switching it off clears the old digest of every employee who has
// a row in Kennwoerter, in the same transaction; returns how many were cleared. Needs the table.
jet::Result<int> setOlderVersionsAllowed(store::Store& db, bool allowed, jet::DateTime now);

struct EmployeeRef {
    std::int32_t id = 0;
    std::u16string userId;
};
// What the file holds, for the office setting and the structure check.
struct Overview {
    StoreState state;
    std::vector<EmployeeRef> onlyOldDigest; // an old digest, no row in Kennwoerter
    std::vector<EmployeeRef> bothStores;    // a row and still an old digest
};
jet::Result<Overview> overview(store::Store& db);

} // namespace tavorin::passwords
