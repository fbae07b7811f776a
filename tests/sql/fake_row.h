#pragma once

#include "db/sql/evaluate.h"
#include "db/sql/text_order.h"

#include <string>
#include <utility>
#include <vector>

// A row held in memory, looked up by name ignoring letter case as the executor does.
class FakeRow : public sql::RowAccess {
public:
    FakeRow() = default;
    FakeRow(std::initializer_list<std::pair<std::u16string, jet::Value>> columns)
        : columns_(columns) {}

    const jet::Value* column(std::u16string_view name) const override {
        for (const auto& [columnName, value] : columns_)
            if (sql::textEqual(columnName, name))
                return &value;
        return nullptr;
    }

private:
    std::vector<std::pair<std::u16string, jet::Value>> columns_;
};
