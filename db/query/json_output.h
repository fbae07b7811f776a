#pragma once

#include "db/jet/table_def.h"
#include "db/jet/value.h"

#include <string>
#include <vector>

namespace tool {

// Appends `value` in the export's JSON form.
void appendJsonValue(std::string& out, const jet::Value& value);
void appendJsonString(std::string& out, const std::string& utf8);
void appendJsonString(std::string& out, const std::u16string& text);
std::string base64(const jet::Bytes& bytes);

// One JSON object: column names in column order.
void appendJsonRow(std::string& out, const std::vector<jet::Column>& columns,
                   const std::vector<jet::Value>& values);

// appendJsonRow for many rows of one table: the keys are encoded once.
class JsonRowWriter {
public:
    explicit JsonRowWriter(const std::vector<jet::Column>& columns);
    void append(std::string& out, const std::vector<jet::Value>& values) const;

private:
    std::vector<std::string> keys_; // `{"Name":` for the first column, `,"Name":` for the others
};

} // namespace tool
