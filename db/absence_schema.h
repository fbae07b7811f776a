#pragma once

// The table of planned absences, which later program versions add to an office's file. Copies
// that do not know it never open it, so the file stays theirs to use. Standard C++ and the engine
// only, so that the command-line tool makes the same table as the program.

#include "db/jet/table_def_writer.h"

namespace tavorin::absences {

inline constexpr char16_t kTableName[] = u"Abwesenheiten";

// ID (AutoNumber, primary key), MAID, Status, Von, Bis, Bemerkung; indexes on MAID and on Von,
// for one employee's plans and for what begins when.
inline jet::TableSchema tableSchema() {
    jet::TableSchema t;
    t.name = kTableName;
    t.columns = {jet::autoNumberColumn(u"ID"),
                 jet::longColumn(u"MAID"),
                 jet::longColumn(u"Status"),
                 jet::columnOfType(u"Von", jet::ColumnType::DateTime),
                 jet::columnOfType(u"Bis", jet::ColumnType::DateTime),
                 jet::textColumn(u"Bemerkung", 255)};
    t.indexes = {jet::primaryKey(u"PrimaryKey", {u"ID"}), jet::plainIndex(u"MAID", {u"MAID"}),
                 jet::plainIndex(u"Von", {u"Von"})};
    return t;
}

} // namespace tavorin::absences
