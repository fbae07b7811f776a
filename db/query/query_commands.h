#pragma once

#include "db/jet/status.h"

#include <string>
#include <vector>

namespace tool {

// tavorin-db query FILE "SQL": the rows of a Select, one JSON object a line, as export writes
// them. Two arguments.
jet::Status cmdQuery(const std::vector<std::string>& args);

// tavorin-db exec FILE "SQL": runs a Delete (all matching rows or none) and prints how many rows
// it deleted. Two arguments.
jet::Status cmdExec(const std::vector<std::string>& args);

} // namespace tool
