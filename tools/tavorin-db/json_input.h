#pragma once

#include "db/jet/status.h"
#include "db/jet/table_def.h"
#include "db/jet/table_writer.h"

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tool {

// A JSON scalar as the tool's input uses them.
struct JsonNumber {
    std::string text; // as written, so that integers and decimals keep every digit
};
using JsonScalar = std::variant<std::nullptr_t, bool, JsonNumber, std::string>;

// Parses a JSON object whose values are scalars; keys keep their order.
jet::Result<std::vector<std::pair<std::string, JsonScalar>>>
parseJsonObject(const std::string& text);

// Turns the object into column values of `def`, in the value forms of `export`. Unknown columns,
// values of the wrong form and duplicate keys are errors.
jet::Result<jet::ColumnValues>
toColumnValues(const jet::TableDef& def,
               const std::vector<std::pair<std::string, JsonScalar>>& object);

jet::Result<jet::Bytes> decodeBase64(const std::string& text);

} // namespace tool
