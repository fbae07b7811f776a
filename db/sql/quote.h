#pragma once

#include <string>
#include <string_view>

namespace sql {

// The one way user text enters a statement: a Jet string literal. Only the single quote is
// special in Jet SQL (doubled inside the literal); backslashes, semicolons and line breaks are
// ordinary characters and stay as they are.
std::u16string quoteSqlText(std::u16string_view text);
std::string quoteSqlText(std::string_view utf8);

} // namespace sql
