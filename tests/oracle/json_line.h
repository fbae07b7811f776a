#pragma once
// A small JSON reader for the readers' JSON lines. Unlike QJsonDocument it keeps the order of an
// object's keys (the export prints columns in column order) and the text of a number as written
// (mdbtools prints Currency as a JSON number with more digits than a double holds).

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavorin::oracle {

struct Json {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::string text; // Number: as written; String: the decoded value in UTF-8
    std::vector<Json> items;
    std::vector<std::pair<std::string, Json>> members; // in the order of the text

    bool isNull() const { return kind == Kind::Null; }
    // The member called `key`, or nullptr.
    const Json* find(std::string_view key) const;
};

// Parses one JSON value that fills `line` (surrounding white space allowed). Also accepts the
// bare words nan, -nan, inf and -inf as numbers, which mdbtools prints for such floats. Returns
// false and sets `error` when the text is not one JSON value.
bool parseJson(std::string_view line, Json& out, std::string& error);

// Compact JSON text of a value; strings of more than `maxChars` bytes are shortened for messages
// (0 = never).
std::string toJsonText(const Json& value, std::size_t maxChars = 0);

} // namespace tavorin::oracle
