#pragma once

#include "db/jet/status.h"
#include "db/jet/table_def.h"
#include "db/jet/table_writer.h"
#include "db/store/store.h"

#include <cstdint>
#include <optional>

// The office's own rules that a write through the tool must keep, as the program keeps them.
namespace tool {

// Refuses a write to Mitarbeiter that gives a row a USERID another row already holds, letter
// case ignored (the sign-in could then find only one of them). `ownId` is the updated row; none
// for an insert. Other tables, and writes that leave USERID alone, pass.
jet::Status checkSignInName(tavorin::store::Session& session, const jet::TableDef& table,
                            const jet::ColumnValues& values, std::optional<std::int64_t> ownId);

} // namespace tool
