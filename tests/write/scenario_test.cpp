// Thousands of inserts, updates that grow and shrink rows, and deletes of a third of the rows, on
// copies of every fixture table. Afterwards the rows are exactly what was written, the structure
// check passes, and mdbtools and mdb-reader read the same rows as our engine.

#include "tests/write/write_support.h"
#include "tools/tavorin-db/office_file.h"

namespace writetest {
namespace {

// The fixture is a path below the fixture folder, or the exact text "new demo office", which the
// test looks for to build a fresh database instead of copying one. Changing that text here means
// changing it in the test as well.
struct Scenario {
    const char* fixture;
    const char* table;
    int inserts;
};

// Memo values of these lengths go into the first rows of every table with a memo column.
const std::size_t kMemoLengths[] = {0, 200, 5000, 100000};

// Runs `make` up to a few times until the writer takes the row: values that collide with a
// unique index or cannot be encoded for an index are refused before anything changes.
template <typename Attempt> Status retry(Attempt attempt) {
    Status status;
    // Success and failures of any other kind end the loop at once. After twenty refusals the
    // caller gets the last one, and its JET_TRY gives up the transaction. The attempt has to draw
    // new values each time it is called, or the same refusal would just repeat.
    for (int i = 0; i < 20; ++i) {
        status = attempt();
        if (status ||
            (status.kind() != Status::Kind::Conflict && status.kind() != Status::Kind::BadValue))
            return status;
    }
    return status;
}

ColumnValues randomRow(std::mt19937& random, const TableDef& def, std::size_t rowNumber,
                       bool latin1Only) {
    ColumnValues row;
    for (const auto& c : def.columns) {
        // The writer hands out these numbers at insert, so the row leaves them open and the caller
        // fills them in afterwards.
        if (c.autoNumber())
            continue;
        Value v = randomValue(random, c);
        // Rows 0 to 3 get memos of 0, 200, 5000 and 100000 characters, and later rows keep what
        // randomValue drew. This comes before the Latin-1 step, which reuses the length, so for
        // these four rows a retry changes the characters but not the size.
        if (c.type == ColumnType::Memo && rowNumber < std::size(kMemoLengths))
            v = randomText(random, kMemoLengths[rowNumber], false);
        if (latin1Only)
            if (auto* s = std::get_if<std::u16string>(&v))
                *s = randomText(random, s->size(), true);
        // A fixed-width text gets exactly its full width, so the comparison at the end does not
        // depend on how a shorter value would be filled up. The step comes last because it
        // overrides the length drawn above. Nulls stay null.
        if (c.type == ColumnType::Text && c.fixed() && !isNull(v))
            v = randomText(random, c.maxCharacters(), true);
        row[c.number] = v;
    }
    return row;
}

class WriteScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(WriteScenario, RowsSurviveInsertsUpdatesAndDeletes) {
    const Scenario& scenario = GetParam();
    TAVORIN_REQUIRE_ORACLES();
    TempFolder folder;
    std::string path = folder.file("scenario.mdb");
    if (std::string(scenario.fixture) == "new demo office") {
        ASSERT_TRUE(tool::createDemoOffice(path, tool::localNow()));
    } else {
        REQUIRE_FIXTURE(source, scenario.fixture);
        path = copyFile(source, folder, "scenario.mdb");
    }
    // The fixed seed gives the same rows and the same order again with the same standard library,
    // so a failure can be repeated.
    std::mt19937 random(4711);

    auto db = openWritable(path);
    ASSERT_TRUE(db);
    // The model maps a row's position to the values it should hold. It starts with the rows the
    // fixture already has, so those are updated and deleted along with the new ones.
    Model model = readModel(*db, scenario.table);
    const std::size_t existing = model.size();

    // Inserts, a hundred to a transaction.
    int inserted = 0;
    while (inserted < scenario.inserts) {
        Status status = db->write([&](WriteContext& context) -> Status {
            JET_ASSIGN(TableDef * def, context.table(fromUtf8(scenario.table)));
            // The inserted counter lives outside the lambda and carries on over the transactions:
            // 1500 inserts take 15 rounds of a hundred. It also serves as the row number that
            // picks the memo lengths.
            for (int k = 0; k < 100 && inserted < scenario.inserts; ++k, ++inserted) {
                ColumnValues row;
                std::optional<std::int64_t> number;
                format::RowPointer where;
                bool latin1 = false;
                JET_TRY(retry([&]() -> Status {
                    // The row is declared outside the attempt so that the values finally accepted,
                    // not those of a refused try, go into the model.
                    row = randomRow(random, *def, static_cast<std::size_t>(inserted), latin1);
                    latin1 = true; // a refused character is retried without such characters
                    TableWriter writer(context.transaction(), *def);
                    auto placed = writer.insert(row, &number);
                    if (!placed)
                        return placed.status();
                    where = *placed;
                    return Status::ok();
                }));
                // The model needs the complete row, so the number the writer handed out goes into
                // the auto-number column that randomRow skipped.
                for (const auto& c : def->columns)
                    if (c.autoNumber())
                        row[c.number] = Value{*number};
                model[where] = completed(*def, row);
            }
            return Status::ok();
        });
        ASSERT_TRUE(status) << status.message();
    }

    // Updates that grow and shrink rows and long values, and change indexed columns.
    std::vector<format::RowPointer> rows;
    for (const auto& [where, row] : model)
        rows.push_back(where);
    std::shuffle(rows.begin(), rows.end(), random);
    // With 10 rows in the fixture and 2000 inserts there are 2010 rows, of which 670 are updated.
    // The shuffle spreads them over old and new rows.
    const std::size_t updates = rows.size() / 3;
    for (std::size_t done = 0; done < updates;) {
        Status status = db->write([&](WriteContext& context) -> Status {
            JET_ASSIGN(TableDef * def, context.table(fromUtf8(scenario.table)));
            for (int k = 0; k < 100 && done < updates; ++k, ++done) {
                format::RowPointer where = rows[done];
                ColumnValues change;
                JET_TRY(retry([&]() -> Status {
                    // A refused attempt leaves its choice of columns behind, so the map is emptied
                    // before a new one is drawn.
                    change.clear();
                    for (const auto& c : def->columns)
                        if (!c.autoNumber() && !c.guidAutoNumber() && random() % 2 == 0)
                            change[c.number] = randomValue(random, c);
                    // Memo values switch between inline, one page and a chain.
                    for (const auto& c : def->columns)
                        if (c.type == ColumnType::Memo && done % 7 == 0)
                            change[c.number] = randomText(random, kMemoLengths[done % 4], true);
                    // Both loops above can have put in a fixed-width text of another length, so
                    // such values are redrawn at full width, as randomRow does. Nulls hold no
                    // string and are passed over.
                    for (auto& [number, v] : change)
                        if (auto* s = std::get_if<std::u16string>(&v))
                            if (def->columnByNumber(number)->type == ColumnType::Text &&
                                def->columnByNumber(number)->fixed())
                                *s = randomText(random,
                                                def->columnByNumber(number)->maxCharacters(), true);
                    TableWriter writer(context.transaction(), *def);
                    return writer.update(where, change);
                }));
                // The model is changed after the update was accepted, one column at a time, so
                // columns left out of the change keep their old values. The key stays the same: a
                // row has to be found at its first position even after it has grown.
                for (const auto& [number, v] : change)
                    model[where][number] = completed(*def, {{number, v}})[number];
            }
            return Status::ok();
        });
        ASSERT_TRUE(status) << status.message();
    }

    // Deletes of a third of the rows.
    std::shuffle(rows.begin(), rows.end(), random);
    const std::size_t deletes = rows.size() / 3;
    for (std::size_t done = 0; done < deletes;) {
        Status status = db->write([&](WriteContext& context) -> Status {
            JET_ASSIGN(TableDef * def, context.table(fromUtf8(scenario.table)));
            for (int k = 0; k < 100 && done < deletes; ++k, ++done) {
                TableWriter writer(context.transaction(), *def);
                JET_TRY(writer.remove(rows[done]));
                model.erase(rows[done]);
            }
            return Status::ok();
        });
        ASSERT_TRUE(status) << status.message();
    }

    ASSERT_TRUE(db->refresh());
    Model stored = readModel(*db, scenario.table);
    EXPECT_EQ(stored.size(), model.size());
    // This count does not rely on the model: 10 existing rows plus 2000 inserts less 670 deletes
    // must leave 1340.
    EXPECT_EQ(stored.size(), existing + static_cast<std::size_t>(scenario.inserts) - deletes);
    std::size_t mismatches = 0;
    for (const auto& [where, row] : model) {
        // Equal sizes together with a match for each model row also rule out extra rows in the
        // table.
        auto it = stored.find(where);
        if (it == stored.end() || it->second != row) {
            // All mismatches are counted but just the first three are described, or one broken
            // page could flood the output.
            if (++mismatches <= 3)
                ADD_FAILURE() << "row at page " << where.page << " slot " << int(where.row)
                              << (it == stored.end() ? " is missing" : " differs");
        }
    }
    EXPECT_EQ(mismatches, 0u);
    // The test's own database object is gone before the file is examined by its path.
    db.reset();
    expectSoundFile(path);
}

INSTANTIATE_TEST_SUITE_P(
    EveryFixtureTable, WriteScenario,
    ::testing::Values(Scenario{"real-mdb/delTestV2000.mdb", "Table", 2000},
                      Scenario{"real-mdb/overflowTestV2000.mdb", "Table1", 2000},
                      Scenario{"real-mdb/DateTestDatabase.mdb", "DateTest", 2000},
                      Scenario{"real-mdb/compIndexTestV2000.mdb", "Table1", 3000},
                      Scenario{"real-mdb/fixedTextTestV2000.mdb", "users", 1500},
                      Scenario{"real-mdb/indexTestV2000.mdb", "Table1", 1500},
                      Scenario{"real-mdb/indexTestV2000.mdb", "Table2", 1500},
                      Scenario{"real-mdb/test2V2000.mdb", "MSP_PROJECTS", 600},
                      Scenario{"real-mdb/testUnicodeCompV2003.mdb", "Table", 1500},
                      Scenario{"tavdata-reference/Tavdata.mdb", "Mitarbeiter", 1500},
                      Scenario{"tavdata-reference/Tavdata.mdb", "Stati", 1000},
                      Scenario{"tavdata-reference/Tavdata.mdb", "MAAnzeige", 4000},
                      Scenario{"tavdata-reference/Tavdata.mdb", "Nachrichten", 2000},
                      Scenario{"new demo office", "Mitarbeiter", 1500},
                      Scenario{"new demo office", "MAAnzeige", 3000},
                      Scenario{"new demo office", "Nachrichten", 2000}),
    [](const auto& param) {
        // GoogleTest accepts letters, digits and underscores in these names and wants them unique.
        // "real-mdb/indexTestV2000.mdb" with "Table1" becomes
        // "real_mdb_indexTestV2000_mdb_Table1"; the table name keeps apart two scenarios on one
        // fixture. The cast is needed because isalnum is undefined for negative char values.
        std::string name = std::string(param.param.fixture) + "_" + param.param.table;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

} // namespace
} // namespace writetest
