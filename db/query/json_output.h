#pragma once

#include "db/jet/row.h"
#include "db/jet/table_def.h"
#include "db/jet/table_reader.h"
#include "db/jet/value.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tool {

// Appends `value` in the export's JSON form.
void appendJsonValue(std::string& out, const jet::Value& value);
void appendJsonString(std::string& out, const std::string& utf8);
void appendJsonString(std::string& out, const std::u16string& text);
// Text of one byte a character (Latin-1, as the compressed form stores it), as appendJsonString
// writes the same characters.
void appendJsonLatin1(std::string& out, std::span<const std::uint8_t> text);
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

// Output of many lines that grows without being filled first: a writer asks for room, writes
// through the pointer and says where it stopped.
class JsonBuffer {
public:
    // At least `bytes` writable from the returned pointer on.
    char* room(std::size_t bytes) {
        if (capacity_ - size_ < bytes)
            grow(bytes);
        return data_.get() + size_;
    }
    void commit(char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }
    void append(std::string_view text) {
        std::memcpy(room(text.size()), text.data(), text.size());
        size_ += text.size();
    }
    const char* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    void truncate(std::size_t size) { size_ = std::min(size, size_); }
    void clear() { size_ = 0; }

private:
    void grow(std::size_t bytes);
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// The rows of a table as JsonRowWriter writes their values, taken straight from the stored
// fields: texts and memos, the bulk of an export, go from their stored bytes to JSON without
// becoming values first, and what one row needs is kept for the next.
class JsonTableWriter {
public:
    explicit JsonTableWriter(const std::vector<jet::Column>& columns);
    // The reader's current row as one line; on failure nothing of the row is written.
    jet::Status append(JsonBuffer& out, const jet::TableReader& reader);

private:
    jet::Status appendField(JsonBuffer& out, const jet::TableReader& reader, std::size_t index);
    std::vector<std::string> keys_;
    // Per column the text of the day of the last date written (quote, date, blank): the dates of
    // rows one after the other mostly fall on one day.
    struct LastDay {
        long long day = 0;
        bool known = false;
        bool fourDigits = false;
        std::array<char, 12> text{};
    };
    std::vector<LastDay> lastDays_;
    std::vector<jet::RawField> fields_;
    jet::LongValueBuffer longValue_;
    std::u16string text_;
    std::string scratch_;
};

} // namespace tool
