#pragma once

// A step of the test programs that write a shared office file from several processes.

#include "db/jet/database.h"
#include "db/jet/table_writer.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace testsupport {

// Grows the message `id` (its own ErstellerID set to the ID, its text to `text` and 300 more
// characters) so that the row moves within or off its page, in one write transaction. A row that
// is not there once is NotFound: the writer that made it never deletes it.
inline jet::Status growMessage(jet::Database& db, std::int64_t id, const std::u16string& text,
                               std::chrono::milliseconds lockWait) {
    return db.write(
        [&](jet::WriteContext& context) -> jet::Status {
            JET_ASSIGN(jet::TableDef * def, context.table(u"Nachrichten"));
            JET_ASSIGN(auto rows, jet::findRowsByInteger(context.transaction(), *def,
                                                         *def->column(u"ID"), id));
            if (rows.size() != 1)
                return jet::Status::notFound("lost row " + std::to_string(id));
            jet::TableWriter writer(context.transaction(), *def);
            jet::ColumnValues values;
            values[def->column(u"ErstellerID")->number] = id;
            values[def->column(u"Nachricht")->number] = text + std::u16string(300, u'y');
            return writer.update(rows.front(), values);
        },
        lockWait);
}

} // namespace testsupport
