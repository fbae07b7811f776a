#include "db/sql/text_order.h"

#include <algorithm>

namespace sql {
namespace {

char16_t plus(char16_t c, int offset) {
    return static_cast<char16_t>(c + offset);
}

// Base letters of U+0100..U+017F (Latin Extended-A), in code order; '1' marks 'ĳ' and '2' 'œ',
// which sort as two letters.
constexpr std::u16string_view kExtendedABase =
    u"aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiii11jjkkkllllllllllnnnnnnnnnoooooo22"
    u"rrrrrrssssssssttttttuuuuuuuuuuuuwwyyyzzzzzzs";
static_assert(kExtendedABase.size() == 0x80);

// Base letters of U+00E0..U+00FF; '1' marks 'æ', '2' 'þ'. U+00F7 is the division sign.
constexpr std::u16string_view kLatin1Base = u"aaaaaa1ceeeeiiiidnooooo\u00F7ouuuuy2y";
static_assert(kLatin1Base.size() == 0x20);

void appendExpansion(std::u16string& out, char16_t mark, std::u16string_view one,
                     std::u16string_view two) {
    out += mark == u'1' ? one : two;
}

// The primary sort weight: the folded letter without its accent.
void appendBase(std::u16string& out, char16_t folded) {
    if (folded == 0xDF) { // ß sorts as "ss"
        out += u"ss";
    } else if (folded >= 0xE0 && folded <= 0xFF) {
        const char16_t base = kLatin1Base[folded - 0xE0];
        if (base == u'1' || base == u'2')
            appendExpansion(out, base, u"ae", u"th");
        else
            out.push_back(base);
    } else if (folded >= 0x100 && folded <= 0x17F) {
        const char16_t base = kExtendedABase[folded - 0x100];
        if (base == u'1' || base == u'2')
            appendExpansion(out, base, u"ij", u"oe");
        else
            out.push_back(base);
    } else {
        out.push_back(folded);
    }
}

std::u16string baseKey(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text)
        appendBase(out, foldCase(c));
    return out;
}

} // namespace

char16_t foldCase(char16_t c) {
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? plus(c, 0x20) : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return plus(c, 0x20);
    if (c == 0x178) // Ÿ, whose small form lives in Latin-1
        return 0xFF;
    if (c == 0x1E9E) // capital sharp s
        return 0xDF;
    if ((c >= 0x100 && c <= 0x137 && c != 0x130) || (c >= 0x14A && c <= 0x177))
        return (c % 2 == 0) ? plus(c, 1) : c;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c % 2 == 1) ? plus(c, 1) : c;
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2)
        return plus(c, 0x20);
    if (c == 0x386)
        return 0x3AC;
    if (c >= 0x388 && c <= 0x38A)
        return plus(c, 0x25);
    if (c == 0x38C)
        return 0x3CC;
    if (c == 0x38E || c == 0x38F)
        return plus(c, 0x3F);
    if (c >= 0x410 && c <= 0x42F)
        return plus(c, 0x20);
    if (c >= 0x400 && c <= 0x40F)
        return plus(c, 0x50);
    return c;
}

std::u16string foldCase(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out)
        c = foldCase(c);
    return out;
}

bool textEqual(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char16_t x, char16_t y) { return foldCase(x) == foldCase(y); });
}

int compareText(std::u16string_view a, std::u16string_view b) {
    // Base letters first, so that "Ärger" sorts between "Apfel" and "Bär"; the accents only
    // break a tie, so that the order is total and equal means textEqual().
    if (const int primary = baseKey(a).compare(baseKey(b)); primary != 0)
        return primary;
    return foldCase(a).compare(foldCase(b));
}

} // namespace sql
