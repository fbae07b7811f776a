#pragma once

#include "db/jet/status.h"
#include "db/store/store.h"

#include <memory>
#include <string>
#include <vector>

namespace tool {

// Text from the command line (a statement, a table name, a sign-in name): refused unless it is
// valid UTF-8, with the byte where it stops being so; `what` names it in the message.
jet::Result<std::u16string> decodeArgument(const std::string& text, const std::string& what);

enum class Access { Read, Write };

// The office at `location`: a file's path (opened read-only for Access::Read, so that a file on
// a read-only share can still be read) or a postgresql:// URI.
jet::Result<std::unique_ptr<tavorin::store::Store>> openStore(const std::string& location,
                                                              Access access);

// tavorin-db query LOCATION "SQL": the rows of a Select, one JSON object a line, as export writes
// them. Two arguments. With "-" for SQL, one statement a line from standard input, each in a
// read snapshot of its own and its rows followed by an empty line.
jet::Status cmdQuery(const std::vector<std::string>& args);

// tavorin-db exec LOCATION "SQL": runs a Delete (all matching rows or none) and prints how many
// rows it deleted. Two arguments.
jet::Status cmdExec(const std::vector<std::string>& args);

} // namespace tool
