#pragma once

#include "core/runtime_state.h"

#include <QString>

#include <functional>
#include <optional>

namespace tavorin::db {
class TableDataset;
}

namespace tavorin {

// Loads the status catalogue once per run: reopens tbl_Stati on the whole table (sorted by ID)
// and appends one entry per row to state.catalogue, whose entry 0 stays blank. onEntry(k) runs
// after entry k is complete, before the next row is read; the start-up adds the menu entries
// there. A colour text that is no colour (written by another program) must not cost the office
// the rest of its status types: that row's entry is loaded without colours of its own, so it is
// drawn in the header bar's colours, and the load goes on. The conversion's message of the first
// such text is returned for the caller to show once. The catalogue has no fixed capacity: every row
// of Stati gets its entry, more than 50 too (the original room for 50 was a limit, not a rule), and
// an empty table gives an empty catalogue.
std::optional<QString> loadStatusCatalogue(db::TableDataset& tbl_Stati, RuntimeState& state,
                                           const std::function<void(int k)>& onEntry);

} // namespace tavorin
