#pragma once

#include "core/runtime_state.h"

#include <functional>

namespace tavorin::db {
class TableDataset;
}

namespace tavorin {

// Loads the status catalogue once per run: reopens tbl_Stati on the whole table (sorted by ID)
// and appends one entry per row to state.catalogue, whose entry 0 stays blank. onEntry(k) runs
// after entry k is complete, before the next row is read; the start-up adds the menu entries
// there. A colour text that is no colour throws DatabaseError with the conversion's message; the
// catalogue then holds the rows before it. The catalogue has no fixed capacity: every row of
// Stati gets its entry, more than 50 too (the original room for 50 was a limit, not a rule), and
// an empty table gives an empty catalogue.
void loadStatusCatalogue(db::TableDataset& tbl_Stati, RuntimeState& state,
                         const std::function<void(int k)>& onEntry);

} // namespace tavorin
