#pragma once

#include "db/jet/status.h"

#include <string>
#include <string_view>

namespace sql {

// The one way user text enters a statement: a Jet string literal. Only the single quote is
// special in Jet SQL (doubled inside the literal); backslashes, semicolons and line breaks are
// ordinary characters and stay as they are.
std::u16string quoteSqlText(std::u16string_view text);
// UTF-8 text is quoted only when it is well-formed and free of NUL: a lenient decoder reads an
// overlong C0 A7 as a quote after the literal has been closed over it.
jet::Result<std::string> quoteSqlText(std::string_view utf8);

} // namespace sql
