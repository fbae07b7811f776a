#pragma once

#include "db/jet/status.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The statements the program runs, in Jet's SQL dialect and nothing more:
//
//   Select * From <table> [Where <condition>] [Order By <column> [Asc|Desc] {, ...}] [;]
//   Delete From <table> Where <condition> [;]
//
//   condition := term {Or term}
//   term      := factor {And factor}
//   factor    := ( condition ) | <column> = literal | <column> <> literal
//              | <column> In ( literal {, literal} ) | <column> Is [Not] Null
//   literal   := [-]digits | 'text with '' for a quote'
//
// Keywords and names are matched ignoring letter case; a name may be written in [brackets].
namespace sql {

// An integer or a text; integer literals cover the full signed 64-bit range so that a key
// outside a Long column simply matches nothing.
using Literal = std::variant<std::int64_t, std::u16string>;

struct Condition {
    enum class Kind { Equal, NotEqual, In, IsNull, IsNotNull, And, Or };

    Kind kind = Kind::Equal;
    std::u16string column;           // Equal, NotEqual, In, IsNull, IsNotNull
    std::vector<Literal> literals;   // one for Equal and NotEqual, at least one for In
    std::vector<Condition> operands; // at least two for And and Or, never an And inside an And
    // In: the literals sorted and without duplicates when all are integers (else empty), so that
    // a long ID list is searched rather than walked for every row.
    std::vector<std::int64_t> integerSet;
};

struct OrderKey {
    std::u16string column;
    bool descending = false;
};

struct Statement {
    enum class Kind { Select, Delete };

    Kind kind = Kind::Select;
    std::u16string table;
    std::optional<Condition> where; // always present for Delete
    std::vector<OrderKey> orderBy;  // always empty for Delete
};

// Refuses anything outside the grammar above with a Syntax status whose text gives the
// position (counted in UTF-16 code units from 1) and the offending token. Nothing is read or
// changed before this succeeds, so an executor parses first.
jet::Result<Statement> parseStatement(std::u16string_view text);
jet::Result<Statement> parseStatement(std::string_view utf8);

} // namespace sql
