#pragma once

// What PostgreSQL's catalog says of the tables of a database: their columns as the server types
// them, their indexes and the state of their identity sequences. The store itself needs none of
// it; the tool shows it (schema) and checks it (check).

#include "db/jet/status.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tavorin::store::pg {

struct CatalogColumn {
    std::u16string name;
    std::string type; // format_type(): "integer", "character varying(255)", ...
    bool notNull = false;
    bool numbered = false; // an identity column, or one a sequence numbers by default
};

struct CatalogIndexKey {
    std::u16string column;  // empty for an expression other than lower(column)
    std::string definition; // as pg_get_indexdef() writes the key
    bool folded = false;    // lower(column): compared ignoring letter case
    bool descending = false;
};

struct CatalogIndex {
    std::u16string name;
    std::vector<CatalogIndexKey> keys;
    bool unique = false;
    bool primary = false;
    bool partial = false; // it has a Where: it does not cover every row
};

struct CatalogTable {
    std::u16string name;
    std::vector<CatalogColumn> columns;
    std::vector<CatalogIndex> indexes;
};

// An identity column's sequence against the numbers its table holds.
struct IdentityState {
    std::u16string table;
    std::u16string column;
    bool hasSequence = false;
    std::int64_t highest = 0; // the highest number in the table; 0 when it is empty
    std::int64_t next = 0;    // the number the sequence gives next
};

struct Catalog {
    std::vector<CatalogTable> tables; // in the order they were made, as the store lists them
    std::vector<IdentityState> identities;
};

// Reads the catalog of the tables in the connection's schema, in one read-only snapshot, over a
// connection of its own to the database that `uri` names.
jet::Result<Catalog> readCatalog(const std::string& uri);

} // namespace tavorin::store::pg
