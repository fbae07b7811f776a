#pragma once

#include <string>
#include <string_view>

// Text comparison as Jet's General sort order does it for the letters the program meets:
// letter case is ignored ('ä' equals 'Ä'), accents are not ('a' differs from 'ä'), and in
// ordering an accented letter sorts next to its base letter.
namespace sql {

// Lower case for Latin-1, Latin Extended-A, Greek and Cyrillic; other characters unchanged.
char16_t foldCase(char16_t c);
std::u16string foldCase(std::u16string_view text);

bool textEqual(std::u16string_view a, std::u16string_view b);

// Negative, zero or positive. Zero exactly when textEqual() holds.
int compareText(std::u16string_view a, std::u16string_view b);

} // namespace sql
