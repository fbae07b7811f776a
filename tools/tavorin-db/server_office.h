#pragma once

// The tool's view of an office on a PostgreSQL server: what the catalog says beyond the rows.

#include "db/jet/status.h"
#include "db/store/store.h"

#include <string>
#include <string_view>
#include <vector>

namespace tool {

// The lines of `tavorin-db schema` for a table of the office at `uri`, in the form a file's
// schema has them: its columns as the program sees them, then its indexes.
jet::Result<std::string> serverSchema(tavorin::store::Store& office, const std::string& uri,
                                      std::u16string_view table);

// What keeps the office's database at `uri` from serving the program: missing tables or
// columns, columns of another type, IDs the database does not number, sign-in names that are not
// unique ignoring letter case, identity sequences behind the highest ID. Empty when it is sound.
jet::Result<std::vector<std::string>> serverProblems(tavorin::store::Store& office,
                                                     const std::string& uri);

} // namespace tool
