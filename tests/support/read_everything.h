#pragma once

#include "db/jet/database.h"
#include "db/jet/index_reader.h"

namespace testsupport {

// Reads every table of the catalog (system tables too), every value of every row and every
// index, stopping at the first error. Used to drive damaged files through all reading code.
inline jet::Status readEverything(jet::Database& db) {
    JET_ASSIGN(auto catalog, db.catalog());
    for (const auto& entry : catalog) {
        if (!entry.isTable())
            continue;
        JET_ASSIGN(auto def, db.table(entry.name));
        jet::TableReader reader(db.pager(), *def);
        JET_TRY(reader.start());
        while (true) {
            JET_ASSIGN(bool more, reader.next());
            if (!more)
                break;
            JET_TRY(reader.values());
        }
        for (const auto& index : def->realIndexes) {
            jet::IndexReader indexReader(db.pager(), *def, index);
            jet::Bytes firstKey;
            bool haveKey = false;
            JET_TRY(indexReader.scan([&](const jet::IndexEntry& e) {
                if (!haveKey) {
                    firstKey = e.key;
                    haveKey = true;
                }
                return true;
            }));
            if (haveKey)
                JET_TRY(indexReader.find(firstKey));
        }
    }
    return jet::Status::ok();
}

} // namespace testsupport
