#pragma once

// The tool's check of an office on a PostgreSQL server: the schema as the program needs it, with
// what the server's catalog says beyond the store's description of the tables.

#include "db/jet/status.h"
#include "db/store/store.h"

#include <string>
#include <string_view>
#include <vector>

namespace tool {

// What keeps the office's database at `uri` from serving the program: missing tables or
// columns, columns of another type, IDs the database does not number, sign-in names that are not
// unique ignoring letter case, identity sequences behind the highest ID. Empty when it is sound.
jet::Result<std::vector<std::string>> serverProblems(tavorin::store::Store& office,
                                                     const std::string& uri);

} // namespace tool
