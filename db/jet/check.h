#pragma once

#include "db/jet/database.h"

#include <cstddef>
#include <string>
#include <vector>

namespace jet {

// What the structure check found. A problem is damage or a broken rule of the format; a note is
// something Access itself leaves in sound files, or something the check could not verify.
struct CheckReport {
    std::vector<std::string> problems;
    std::vector<std::string> notes;

    // How much was looked at, so that a report of no problems can be told from a check that saw
    // nothing.
    struct Counts {
        std::size_t pages = 0;        // pages of the file
        std::size_t freePages = 0;    // marked free in the database-wide map and used by nothing
        std::size_t tables = 0;       // definitions read, system tables included
        std::size_t rows = 0;         // live rows
        std::size_t longValues = 0;   // memo and OLE values stored outside the row
        std::size_t indexes = 0;      // real indexes
        std::size_t indexEntries = 0; // leaf entries
        std::size_t keysVerified = 0; // entries whose key was recomputed from the row's values
    } counts;

    bool ok() const { return problems.empty(); }
};

// Checks that the whole file is structurally sound: every page accounted for exactly once, usage
// maps that agree with the pages, rows that decode, complete long values and indexes that hold
// exactly the table's rows in order. Reads only; never stops at the first finding. Each problem
// line names the page, table, index or row. An error Status only when the file cannot be read.
Result<CheckReport> checkDatabase(Database& db);

} // namespace jet
