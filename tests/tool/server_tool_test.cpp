// tavorin-db on a PostgreSQL server, run as a process as an office runs it: create, migrate, and
// the other commands giving the same answers on a server as on the file the rows came from.
#include "auth/password_store.h"
#include "db/query/statement_executor.h"
#include "db/store/store.h"
#include "tests/support/fixtures.h"
#include "tests/support/pg_test_server.h"
#include "tests/support/reference_office.h"
#include "tests/write/write_support.h"
#include "tools/tavorin-db/office_file.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>

#include <sstream>

namespace {

using writetest::TempFolder;

// What one finished run left behind. The two streams stay apart so that a test can demand an error
// text in err and, at the same time, nothing in out.
struct Output {
    int exitCode = -1;
    std::string out, err;
};

// Runs the built program once and blocks until it ends. The arguments go over as a list without a
// shell, so the quotes and spaces of SQL and JSON reach the program unchanged.
Output runTool(const std::vector<std::string>& args, const std::string& input = {}) {
    QStringList list;
    for (const auto& arg : args)
        list << QString::fromStdString(arg);
    QProcess process;
    process.start(QStringLiteral(TAVORIN_DB_PATH), list);
    process.write(QByteArray::fromStdString(input));
    // Signals the end of input once the text is written. A command that reads statements or a
    // password from standard input would otherwise go on waiting for more.
    process.closeWriteChannel();
    // Allows the run up to 60 seconds; the exit code and both streams are read afterwards.
    process.waitForFinished(60000);
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

// Splits at line feeds. A final line feed adds no empty entry, so "a\nb\n" gives two lines and an
// empty text gives none; the tests rely on this when they count exported rows.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed run
// the test goes on with whatever was printed.
std::string exported(const std::string& location, const std::string& table) {
    Output run = runTool({"export", location, table});
    EXPECT_EQ(run.exitCode, 0) << table << ": " << run.err;
    return run.out;
}

// The highest ID of an export, 0 for none.
long long highestId(const std::string& rows) {
    // Reads the number behind the six characters {"ID": at the start of a line; std::stoll stops
    // at the first character that is no digit. Rows that do not begin with an ID are passed over.
    long long highest = 0;
    for (const auto& line : lines(rows))
        if (line.rfind("{\"ID\":", 0) == 0)
            highest = std::max(highest, std::stoll(line.substr(6)));
    return highest;
}

// The column lines of `schema`, without the flag a file's texts have and a server's have not.
std::string columnLines(const std::string& schema) {
    // Keeps only the lines that start with "column" and a tab. Index lines are left out because
    // they may differ by design: the sign-in name's index is unique on a server only.
    std::string out;
    for (std::string line : lines(schema)) {
        if (line.rfind("column\t", 0) != 0)
            continue;
        // After a comma the flag goes together with its comma, 11 characters. As the first flag it
        // follows a tab that separates the fields, so the tab stays and only the 10 letters are
        // erased.
        for (const char* flag : {",compressed", "\tcompressed"})
            if (auto at = line.find(flag); at != std::string::npos)
                line.erase(at + (flag[0] == '\t' ? 1 : 0),
                           std::string(flag).size() - (flag[0] == '\t' ? 1 : 0));
        out += line + "\n";
    }
    return out;
}

// Every table of `file` exports the same rows from `server`, which holds the same tables, the
// schema's columns are the same, and the next number of each auto-numbered table follows its
// highest ID.
void expectFaithfulCopy(const std::string& file, const std::string& server) {
    // The file is the yardstick and its table list drives the loop. A failed ASSERT leaves only
    // this helper; the calling test continues.
    const Output fileTables = runTool({"tables", file});
    ASSERT_EQ(fileTables.exitCode, 0) << fileTables.err;
    EXPECT_EQ(runTool({"tables", server}).out, fileTables.out);
    for (const std::string& table : lines(fileTables.out)) {
        // Compares the exported text as a whole, so the order of the rows and the form of each
        // value must agree too.
        EXPECT_EQ(exported(server, table), exported(file, table)) << table;
        EXPECT_EQ(columnLines(runTool({"schema", server, table}).out),
                  columnLines(runTool({"schema", file, table}).out))
            << table;
    }
    // The next numbers are not read here: the check command compares each sequence with the
    // highest ID. Only the start of its output is compared, so further lines may follow the OK.
    Output check = runTool({"check", server});
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    EXPECT_EQ(check.out.substr(0, 3), "OK\n") << check.out;
}

// Every test here needs a PostgreSQL server, so the requirement is stated once and applies before
// each test body.
class ServerTool : public ::testing::Test {
protected:
    void SetUp() override { REQUIRE_PG_SERVER(); }
};

// create on a server: the office's tables, the protected status types and an administrator who
// signs in with the password typed; a second create changes nothing.
TEST_F(ServerTool, CreateMakesAnOfficeTheAdministratorSignsInTo) {
    pgtest::FreshDatabase database("tool_create");
    const std::string uri = database.uri();
    // The password goes in through standard input, ended by a line feed, and not as an argument.
    Output created = runTool({"create", uri, "--admin", "chef"}, "abc\n");
    ASSERT_EQ(created.exitCode, 0) << created.err;
    EXPECT_EQ(created.out, "");

    // A file made with the same arguments serves as the model for the server's tables, status
    // types and schema.
    TempFolder folder;
    const std::string file = folder.file("Tavdata.mdb");
    ASSERT_EQ(runTool({"create", file, "--admin", "chef"}, "abc\n").exitCode, 0);
    EXPECT_EQ(runTool({"tables", uri}).out, runTool({"tables", file}).out);
    EXPECT_EQ(exported(uri, "Stati"), exported(file, "Stati"));
    // The same schema, with the sign-in name unique on the server.
    std::string fileSchema = runTool({"schema", file, "Mitarbeiter"}).out;
    // The one index line that must differ: a file shows no flag for it, a server shows "unique".
    // The expected schema is made by exchanging this line in the file's, so all other lines must
    // match exactly.
    const std::string plain = "index\tUSERID\tUSERID\t-\n";
    // Has to stop the test here, because replace() at a position that was not found throws.
    ASSERT_NE(fileSchema.find(plain), std::string::npos) << fileSchema;
    fileSchema.replace(fileSchema.find(plain), plain.size(), "index\tUSERID\tUSERID\tunique\n");
    // Removes the flag wherever it occurs; 11 is the length of ",compressed" with its comma. The
    // loop ends when find() has nothing left.
    for (std::size_t at; (at = fileSchema.find(",compressed")) != std::string::npos;)
        fileSchema.erase(at, 11);
    EXPECT_EQ(runTool({"schema", uri, "Mitarbeiter"}).out, fileSchema);
    Output check = runTool({"check", uri});
    EXPECT_EQ(check.exitCode, 0) << check.err;
    EXPECT_EQ(check.out, "OK\n");

    // Opens the office in this process, through the store the program's own code uses. It is
    // declared after the database and therefore destroyed before it.
    auto office = tavorin::store::open(uri);
    ASSERT_TRUE(office) << office.status().message();
    // Asks for CHEF although the account was created as chef, so the one row found also shows that
    // the comparison ignores case on the server.
    auto admin = tavorin::store::selectAll(
        **office, *tavorin::db::prepareStatement(u"Select * From Mitarbeiter where USERID='CHEF'",
                                                 sql::Statement::Kind::Select));
    ASSERT_TRUE(admin) << admin.status().message();
    ASSERT_EQ(admin->rows.size(), 1u);
    const auto& row = admin->rows.front();
    // column() on the table returns a pointer into its column list; the distance from the start of
    // that list is the value's index in the row. The name must exist in the table.
    const auto column = [&](const char16_t* name) -> const jet::Value& {
        return row[static_cast<std::size_t>(admin->table->column(name) -
                                            admin->table->columns.data())];
    };
    EXPECT_EQ(column(u"ADMIN"), jet::Value{true});
    // The value holds 64 bits, while the password functions are given a 32-bit employee number.
    const auto id = static_cast<std::int32_t>(std::get<std::int64_t>(column(u"ID")));
    const auto digest = std::get<std::u16string>(column(u"Passwort"));
    // The wrong password is tried too, since a matcher that accepts everything would pass with the
    // right one alone.
    for (const auto& [password, right] : {std::pair{u"abc", true}, {u"abd", false}}) {
        auto matched = tavorin::passwords::matches(**office, id, password, digest);
        ASSERT_TRUE(matched) << matched.status().message();
        EXPECT_EQ(*matched, right);
    }
    auto overview = tavorin::passwords::overview(**office);
    ASSERT_TRUE(overview);
    EXPECT_TRUE(overview->state.tableExists);
    EXPECT_EQ(overview->bothStores.size(), 1u);

    // The second attempt uses another name, so an employee added by mistake would show up as a
    // changed export.
    const std::string before = exported(uri, "Mitarbeiter");
    Output again = runTool({"create", uri, "--admin", "zweiter"}, "abc\n");
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.err.find("already holds the table Mitarbeiter"), std::string::npos)
        << again.err;
    EXPECT_EQ(exported(uri, "Mitarbeiter"), before);
}

// create --demo on a server: the demo office with its sign-in names, as in a file.
TEST_F(ServerTool, CreateMakesADemoOffice) {
    pgtest::FreshDatabase database("tool_demo");
    const std::string uri = database.uri();
    TempFolder folder;
    const std::string file = folder.file("demo.mdb");
    const Output onFile = runTool({"create", file, "--demo"});
    const Output onServer = runTool({"create", uri, "--demo"});
    ASSERT_EQ(onServer.exitCode, 0) << onServer.err;
    // The first line names the location and so differs between the two runs. It is checked by
    // itself, and the rest must be the same text.
    EXPECT_EQ(onServer.out.substr(0, onServer.out.find('\n')), "Demo database created: " + uri);
    EXPECT_EQ(onServer.out.substr(onServer.out.find('\n')),
              onFile.out.substr(onFile.out.find('\n')));
    EXPECT_EQ(runTool({"tables", uri}).out, runTool({"tables", file}).out);
    for (const char* table : {"Stati", "MAAnzeige"})
        EXPECT_EQ(exported(uri, table), exported(file, table)) << table;
    // For these tables only the number of rows has to agree; the two tables above must match in
    // content.
    for (const char* table : {"Mitarbeiter", "Nachrichten", "Abwesenheiten"})
        EXPECT_EQ(lines(exported(uri, table)).size(), lines(exported(file, table)).size()) << table;
    EXPECT_EQ(runTool({"check", uri}).out.substr(0, 3), "OK\n");
}

// The reference office laid out by hand is the same office on either store.
TEST_F(ServerTool, AnOfficeLaidOutByHandIsTheSameOnBothStores) {
    pgtest::FreshDatabase database("tool_rows");
    TempFolder folder;
    const std::string file = folder.file("Tavdata.mdb");
    ASSERT_TRUE(testsupport::createReferenceOffice(file));
    // The same helper and the same rows, with the server's address in place of a path.
    ASSERT_TRUE(testsupport::createReferenceOffice(database.uri()));
    expectFaithfulCopy(file, database.uri());
}

// migrate: every row of every table, the IDs kept, the counts printed, the file untouched; the
// server numbers on as the file would, also past the numbers of rows deleted since.
void expectMigration(const std::string& file) {
    // Takes a file in a folder that can be written to, because it puts a copy beside it. Each call
    // migrates into a fresh database.
    pgtest::FreshDatabase database("tool_migrate");
    const std::string uri = database.uri();
    const auto bytes = testsupport::readAll(file);
    // The copy is made before the migration and takes the inserts further down. The file itself
    // stays as it was and can still be compared with the server.
    const std::string twin = file + ".twin";
    std::filesystem::copy_file(file, twin);
    Output migrated = runTool({"migrate", file, uri});
    ASSERT_EQ(migrated.exitCode, 0) << migrated.err;
    EXPECT_EQ(testsupport::readAll(file), bytes);

    // Builds the expected report from the file's own exports: a line with name, tab and row count
    // per table, then the totals. A table Stati with 4 rows gives "Stati", a tab and 4.
    std::string counts;
    std::size_t total = 0;
    const auto tables = lines(runTool({"tables", file}).out);
    for (const std::string& table : tables) {
        const std::size_t rows = lines(exported(file, table)).size();
        counts += table + "\t" + std::to_string(rows) + "\n";
        total += rows;
    }
    EXPECT_EQ(migrated.out, counts + "Migrated " + std::to_string(total) + " rows in " +
                                std::to_string(tables.size()) + " tables to " + uri + "\n");
    // Must come before the inserts below, which change the server's rows.
    expectFaithfulCopy(file, uri);

    for (const std::string& table : tables) {
        if (table == "Kennwoerter")
            continue; // one row per employee
        // The watch list needs a watcher; the other tables take an empty row.
        const std::string row = table == "MAAnzeige" ? R"({"MAID": 1, "AnzeigeMAID": 2})" : "{}";
        // The same insert goes to the copy and to the server, and both print the new ID. If
        // employee 6 was deleted and 5 is now the highest, a server answering 6 would pass the
        // last check below; only the comparison with the copy's answer catches it.
        Output onFile = runTool({"insert", twin, table, row});
        Output onServer = runTool({"insert", uri, table, row});
        ASSERT_EQ(onServer.exitCode, 0) << table << ": " << onServer.err;
        EXPECT_EQ(onServer.out, onFile.out) << table;
        EXPECT_GT(std::stoll(onServer.out), highestId(exported(file, table))) << table;
    }
}

TEST_F(ServerTool, MigrateCopiesTheReferenceFile) {
    REQUIRE_FIXTURE(reference, "tavdata-reference/Tavdata.mdb");
    TempFolder folder;
    // Works on a copy in the temporary folder, because expectMigration() writes a second file next
    // to the one it is given.
    expectMigration(writetest::copyFile(reference, folder, "Tavdata.mdb"));
}

TEST_F(ServerTool, MigrateCopiesADemoOffice) {
    TempFolder folder;
    const std::string file = folder.file("demo.mdb");
    ASSERT_EQ(runTool({"create", file, "--demo"}).exitCode, 0);
    expectMigration(file);
}

// The last employee and the last message were deleted in the file: their numbers stay given on
// the server, so that a watch-list row or message still naming them never meets a new row.
TEST_F(ServerTool, MigrateKeepsTheNumbersOfDeletedRowsGiven) {
    TempFolder folder;
    const std::string file = folder.file("demo.mdb");
    ASSERT_EQ(runTool({"create", file, "--demo"}).exitCode, 0);
    for (const char* table : {"Mitarbeiter", "Nachrichten"}) {
        // The highest number has to be the one deleted. With a gap in the middle, a server that
        // simply counted on from the highest remaining ID would still give the right next number.
        const long long last = highestId(exported(file, table));
        ASSERT_EQ(runTool({"delete", file, table, std::to_string(last)}).exitCode, 0) << table;
    }
    expectMigration(file);
}

// A database that holds a table of the office already is refused; nothing changes there.
TEST_F(ServerTool, MigrateRefusesADatabaseWithTheOfficesTables) {
    TempFolder folder;
    const std::string file = folder.file("demo.mdb");
    ASSERT_EQ(runTool({"create", file, "--demo"}).exitCode, 0);
    // A null setUp stands for a whole office made by the create command; otherwise it is the SQL
    // that prepares the database.
    struct Case {
        const char* name;
        const char* setUp;
    };
    // PostgreSQL keeps "stati" and "Stati" apart when quoted, so the second table would not stand
    // in the way of creating the office's own. It must be refused all the same.
    const Case cases[] = {
        {"an office", nullptr},
        {"one table, in other letters", R"(CREATE TABLE "stati" ("x" integer))"},
    };
    for (const Case& c : cases) {
        pgtest::FreshDatabase database("tool_taken");
        const std::string uri = database.uri();
        if (c.setUp)
            pgtest::Connection(uri).exec(c.setUp);
        else
            ASSERT_EQ(runTool({"create", uri, "--admin", "chef"}, "abc\n").exitCode, 0);
        // Names and rows are both recorded: the names show whether a table was added or lost, the
        // rows whether one was changed.
        const std::string tablesBefore = runTool({"tables", uri}).out;
        std::string rowsBefore;
        for (const auto& table : lines(tablesBefore))
            rowsBefore += exported(uri, table);
        // The refusal must come before any output, hence the empty out below.
        Output refused = runTool({"migrate", file, uri});
        EXPECT_EQ(refused.exitCode, 1) << c.name;
        EXPECT_NE(refused.err.find("already holds the table"), std::string::npos) << refused.err;
        EXPECT_EQ(refused.out, "") << c.name;
        EXPECT_EQ(runTool({"tables", uri}).out, tablesBefore) << c.name;
        std::string rowsAfter;
        for (const auto& table : lines(tablesBefore))
            rowsAfter += exported(uri, table);
        EXPECT_EQ(rowsAfter, rowsBefore) << c.name;
    }
}

// A row the server refuses, in the first table or after others were copied, undoes the whole
// migration: the database holds no table afterwards and takes a sound file next.
TEST_F(ServerTool, AMigrationThatFailsLeavesNothing) {
    struct Case {
        const char* name;
        tool::OfficeRow bad;
        const char* message;
    };
    // The reference office has six employees, so the added one is row 7. Its sign-in name ADMIN
    // equals admin when case is ignored; the file takes it, the server's unique index does not.
    // The second text needs its length of 3, or it would end at the zero character and be just
    // "a"; PostgreSQL cannot store that character in a text.
    const Case cases[] = {
        {"two employees with one sign-in name",
         {u"Mitarbeiter",
          {{u"Nachname", std::u16string(u"Meier")}, {u"USERID", std::u16string(u"ADMIN")}}},
         "stopped at row 7 of table Mitarbeiter, nothing is copied"},
        {"a message the server cannot store",
         {u"Nachrichten", {{u"MAID", std::int64_t{1}}, {u"Nachricht", std::u16string(u"a\0b", 3)}}},
         "U+0000"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const std::string file = folder.file("Tavdata.mdb");
        std::vector<tool::OfficeRow> rows = testsupport::referenceOfficeRows();
        // Appended at the end, so the bad row is the last of its table and sound rows are copied
        // before it.
        rows.push_back(c.bad);
        ASSERT_TRUE(tool::createOfficeWithRows(file, testsupport::referenceMadeAt(), rows))
            << c.name;
        pgtest::FreshDatabase database("tool_failed");
        const std::string uri = database.uri();
        Output failed = runTool({"migrate", file, uri});
        EXPECT_EQ(failed.exitCode, 1) << c.name;
        EXPECT_NE(failed.err.find(c.message), std::string::npos) << c.name << ": " << failed.err;
        EXPECT_EQ(failed.out, "") << c.name;
        // Asks the catalog directly for ordinary tables in the public schema. Zero means that the
        // creation of the tables was undone as well, not just their rows; the count arrives as
        // text.
        EXPECT_EQ(pgtest::Connection(uri).exec(
                      "SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = "
                      "c.relnamespace WHERE n.nspname = 'public' AND c.relkind = 'r'"),
                  (std::vector<pgtest::Row>{{std::string("0")}}))
            << c.name;

        const std::string sound = folder.file("sound.mdb");
        ASSERT_TRUE(testsupport::createReferenceOffice(sound));
        // Goes into the same database as the failed attempt, where a leftover table would make the
        // program refuse it.
        EXPECT_EQ(runTool({"migrate", sound, uri}).exitCode, 0) << c.name;
        expectFaithfulCopy(sound, uri);
    }
}

// The same commands give the same answers on a file and on its copy on a server.
TEST_F(ServerTool, CommandsAnswerAlikeOnBothStores) {
    TempFolder folder;
    const std::string file = folder.file("demo.mdb");
    ASSERT_EQ(runTool({"create", file, "--demo"}).exitCode, 0);
    pgtest::FreshDatabase database("tool_alike");
    const std::string uri = database.uri();
    // The server starts as an exact copy, so later differences can only come from the commands.
    ASSERT_EQ(runTool({"migrate", file, uri}).exitCode, 0);
    struct Step {
        std::vector<std::string> args; // after the command, before the location
        std::vector<std::string> rest;
        std::string input;
        const char* message; // a part of the error, or nullptr for success
    };
    // The steps run in order and each works on what the earlier ones left, so moving one can
    // change the answers of others. The query "-" reads its statements from the input, one per
    // line: the middle one fails, the others still run, and the error counts 1 of 3.
    const Step steps[] = {
        {{"query"}, {"Select * From Mitarbeiter Where USERID = 'ADMIN'"}, "", nullptr},
        {{"query"}, {"Select * From Stati Order By Bezeichnung Desc"}, "", nullptr},
        {{"query"},
         {"Select * From Mitarbeiter Where Status In (2, 3) And ADMIN = 0"},
         "",
         nullptr},
        {{"query"},
         {"-"},
         "Select * From Stati Where ID = 1\nSelect * From Gibtsnicht\nSelect * From Nachrichten "
         "Where gelesen Is Null\n",
         "1 of 3 statements failed"},
        {{"insert"},
         {"Stati", R"({"Bezeichnung": "Dienstreise", "QuickLaunch": true})"},
         "",
         nullptr},
        {{"update"}, {"Stati", "6", R"({"Farbe": "clYellow", "MDays": true})"}, "", nullptr},
        {{"update"},
         {"Mitarbeiter", "2", R"({"USERID": "KWEISS"})"},
         "",
         "already the sign-in name"},
        {{"insert"}, {"Mitarbeiter", R"({"ID": 99})"}, "", "numbered by the database"},
        {{"insert"}, {"Stati", R"({"Farbe2": "x"})"}, "", "no column Farbe2"},
        {{"delete"}, {"Stati", "77"}, "", "no row with ID 77"},
        {{"delete"}, {"Nachrichten", "2"}, "", nullptr},
        {{"exec"}, {"Delete From MAAnzeige Where MAID = 1"}, "", nullptr},
        {{"passwd"}, {"jmueller"}, "neu\n", nullptr},
        {{"passwd"}, {"niemand"}, "neu\n", "no employee signs in as 'niemand'"},
    };
    for (const Step& step : steps) {
        // Entry 0 is the file's answer, entry 1 the server's.
        Output answers[2];
        for (int s = 0; s < 2; ++s) {
            std::vector<std::string> args = step.args;
            // The location stands between the command and its remaining arguments: update,
            // location, Stati, 6, then the JSON.
            args.push_back(s == 0 ? file : uri);
            args.insert(args.end(), step.rest.begin(), step.rest.end());
            answers[s] = runTool(args, step.input);
        }
        const std::string what = step.args.front() + " " + (step.rest.empty() ? "" : step.rest[0]);
        EXPECT_EQ(answers[1].exitCode, answers[0].exitCode) << what << ": " << answers[1].err;
        // The line above only shows that both stores agree; this one also catches the case that
        // both are wrong in the same way.
        EXPECT_EQ(answers[0].exitCode, step.message ? 1 : 0) << what << ": " << answers[0].err;
        EXPECT_EQ(answers[1].out, answers[0].out) << what;
        if (step.message) {
            // The error texts are not compared with each other; each has to contain the expected
            // part.
            for (const Output& answer : answers) {
                EXPECT_NE(answer.err.find(step.message), std::string::npos)
                    << what << ": " << answer.err;
            }
        }
    }
    // Looks at the tables after all steps, so a change that one store made without showing it in
    // its answer is noticed too.
    for (const std::string& table : lines(runTool({"tables", file}).out)) {
        const std::string rows = exported(file, table);
        if (table == "Mitarbeiter" || table == "Kennwoerter") {
            // The new password's salt and date differ; everything else is alike.
            EXPECT_EQ(lines(exported(uri, table)).size(), lines(rows).size()) << table;
            continue;
        }
        EXPECT_EQ(exported(uri, table), rows) << table;
    }
}

// check on a server names what keeps the database from serving the program.
TEST_F(ServerTool, CheckTellsWhatTheProgramMisses) {
    pgtest::FreshDatabase database("tool_check");
    const std::string uri = database.uri();
    ASSERT_EQ(runTool({"create", uri, "--admin", "chef"}, "abc\n").exitCode, 0);
    // A new office has two status types, so this row gets number 3.
    ASSERT_EQ(runTool({"insert", uri, "Stati", R"({"Bezeichnung": "Urlaub"})"}).out, "3\n");
    pgtest::Connection connection(uri);
    // setval() marks 2 as already used, so the sequence gives 3 next, a number the row just
    // inserted holds.
    connection.exec(R"(SELECT setval(pg_get_serial_sequence('"Stati"', 'ID'), 2))");
    // Finds the index by its definition instead of its name: on Mitarbeiter, not the primary key,
    // built on lower(). The cast to regclass and text returns a name that is quoted where needed
    // and fits straight into DROP INDEX.
    const auto index =
        connection.exec("SELECT indexrelid::regclass::text FROM pg_index WHERE indrelid = "
                        "'\"Mitarbeiter\"'::regclass "
                        "AND NOT indisprimary AND pg_get_indexdef(indexrelid) LIKE '%lower(%'");
    ASSERT_EQ(index.size(), 1u);
    connection.exec("DROP INDEX " + *index.front().front());
    // The check reports a PostgreSQL text column as Memo.
    connection.exec(R"(ALTER TABLE "Nachrichten" ALTER COLUMN "MAID" TYPE text)");
    connection.exec(R"(ALTER TABLE "MAAnzeige" DROP COLUMN "GRPID")");
    connection.exec(R"(DROP TABLE "Abwesenheiten")"); // the later versions' tables may be missing
    Output check = runTool({"check", uri});
    EXPECT_EQ(check.exitCode, 1);
    // The whole output is compared, which also shows that the dropped Abwesenheiten is not
    // reported. The lines come in the check's own order of tables, not in the order of the damage
    // above.
    EXPECT_EQ(check.out,
              "table Mitarbeiter: no unique index on lower(\"USERID\"): two employees could sign "
              "in with one name\n"
              "table MAAnzeige: column GRPID is missing\n"
              "table Nachrichten: column MAID is Memo; the program needs Long\n"
              "table Stati: the sequence of column ID gives 3 next, but the table holds numbers "
              "up to 3\n");
    // With the table gone there is no sequence to judge, so only the line about the missing table
    // is looked for.
    connection.exec(R"(DROP TABLE "Stati")");
    EXPECT_NE(runTool({"check", uri}).out.find("table Stati is missing\n"), std::string::npos);
}

// Commands that need a file say so; a migrate the wrong way round changes nothing.
TEST_F(ServerTool, MigrateNeedsAFileAndAServer) {
    TempFolder folder;
    const std::string file = folder.file("demo.mdb");
    ASSERT_EQ(runTool({"create", file, "--demo"}).exitCode, 0);
    pgtest::FreshDatabase database("tool_wrong_way");
    const std::string other = folder.file("other.mdb");
    // The first run has the server as source and the file as target, the second has files on both
    // sides.
    const Output cases[] = {runTool({"migrate", database.uri(), file}),
                            runTool({"migrate", file, other})};
    for (const Output& refused : cases) {
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_NE(refused.err.find("migrate copies"), std::string::npos) << refused.err;
    }
    // Neither refusal may leave a trace: no new file at the target path, and no table in the
    // database.
    EXPECT_FALSE(std::filesystem::exists(other));
    EXPECT_EQ(runTool({"tables", database.uri()}).out, "");
}

} // namespace
