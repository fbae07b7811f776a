// tavorin-db insert, update and delete: good input changes exactly what it says; bad input gets
// a clear one-line message, exit code 1, and leaves the file byte for byte as it was.

#include "tests/write/write_support.h"

#include <QProcess>

namespace writetest {
namespace {

struct ToolRun {
    int exitCode = -1;
    std::string out, err;
};

ToolRun tool(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral(TAVORIN_DB_PATH), args);
    process.waitForFinished(60000);
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

TEST(ToolWrites, InsertUpdateDeleteThroughTheTool) {
    REQUIRE_FIXTURE(source, "tavdata-reference/Tavdata.mdb");
    TempFolder folder;
    const QString path = QString::fromStdString(copyFile(source, folder, "tool.mdb"));

    ToolRun insert = tool({"insert", path, "Nachrichten",
                           R"({"MAID": 2, "Nachricht": "Grüße\r\nzurück", "ErstellerID": 1,
                           "Erstellungsdatum": "2026-12-30 09:15:00"})"});
    ASSERT_EQ(insert.exitCode, 0) << insert.err;
    EXPECT_EQ(insert.out, "4\n"); // the next number after the three messages

    ToolRun update =
        tool({"update", path, "Nachrichten", "4", R"({"gelesen": "2026-12-30 10:00:00"})"});
    ASSERT_EQ(update.exitCode, 0) << update.err;
    ToolRun exported = tool({"export", path, "Nachrichten"});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_NE(exported.out.find(R"({"ID":4,"MAID":2,"Nachricht":"Grüße\r\nzurück",)"
                                R"("gelesen":"2026-12-30 10:00:00","ErstellerID":1,)"
                                R"("Erstellungsdatum":"2026-12-30 09:15:00"})"),
              std::string::npos)
        << exported.out;

    ToolRun removed = tool({"delete", path, "Nachrichten", "2"});
    ASSERT_EQ(removed.exitCode, 0) << removed.err;
    exported = tool({"export", path, "Nachrichten"});
    EXPECT_EQ(exported.out.find(R"("ID":2,)"), std::string::npos);
    EXPECT_NE(exported.out.find(R"("ID":3,)"), std::string::npos);
    expectSoundFile(path.toStdString());
}

TEST(ToolWrites, BadInputChangesNothing) {
    REQUIRE_FIXTURE(source, "tavdata-reference/Tavdata.mdb");
    TempFolder folder;
    const std::string path = copyFile(source, folder, "bad.mdb");
    const auto before = testsupport::readAll(path);
    const std::string longText(256, 'x');
    struct Case {
        QStringList args;
        const char* message;
    };
    const QString file = QString::fromStdString(path);
    const Case cases[] = {
        {{"insert", file, "Stati", R"({"Farbe2": "clRed"})"}, "no column Farbe2"},
        {{"insert", file, "Stati",
          QString::fromStdString("{\"Bezeichnung\": \"" + longText + "\"}")},
         "256 characters long; at most 255"},
        {{"insert", file, "Stati", R"({"QuickLaunch": 1})"}, "true or false"},
        {{"insert", file, "Mitarbeiter", R"({"Status": "zwei"})"}, "a whole number"},
        {{"insert", file, "Mitarbeiter", R"({"Status": 2.5})"}, "a whole number"},
        {{"insert", file, "Mitarbeiter", R"({"Status": 4294967296})"}, "cannot hold"},
        {{"insert", file, "Mitarbeiter", R"({"StatusBis": "31.12.2026"})"}, "a date"},
        {{"insert", file, "Mitarbeiter", R"({"ID": 99})"}, "numbered by the database"},
        {{"insert", file, "Mitarbeiter", R"({"Nachname": "A", "Nachname": "B"})"}, "given twice"},
        {{"insert", file, "Mitarbeiter", R"({"Nachname": )"}, "invalid JSON"},
        {{"insert", file, "Gibtsnicht", R"({})"}, "no table named Gibtsnicht"},
        {{"update", file, "Stati", "77", R"({"Bezeichnung": "x"})"}, "no row with ID 77"},
        {{"update", file, "Stati", "eins", R"({"Bezeichnung": "x"})"}, "is not an ID"},
        {{"delete", file, "Stati", "77"}, "no row with ID 77"},
    };
    for (const auto& c : cases) {
        ToolRun run = tool(c.args);
        EXPECT_EQ(run.exitCode, 1) << c.args.join(' ').toStdString();
        EXPECT_EQ(run.err.rfind("tavorin-db: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_TRUE(testsupport::readAll(path) == before) << c.args.join(' ').toStdString();
    }
}

// A sign-in name that differs from another employee's only in letter case would lock one of them
// out of the sign-in, so the tool refuses it as the employee editor does.
TEST(ToolWrites, RefusesASignInNameAnotherEmployeeHolds) {
    REQUIRE_FIXTURE(source, "tavdata-reference/Tavdata.mdb");
    TempFolder folder;
    const std::string path = copyFile(source, folder, "userid.mdb");
    const QString file = QString::fromStdString(path);
    const auto before = testsupport::readAll(path);
    const QStringList refused[] = {
        {"insert", file, "Mitarbeiter", R"({"Nachname": "Weiß", "USERID": "kweiss"})"},
        {"insert", file, "mitarbeiter", R"({"USERID": "ADMIN"})"},
        {"update", file, "Mitarbeiter", "2", R"({"USERID": "bgrossmann"})"},
    };
    for (const QStringList& args : refused) {
        ToolRun run = tool(args);
        EXPECT_EQ(run.exitCode, 1) << args.join(' ').toStdString();
        EXPECT_EQ(run.err.rfind("tavorin-db: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find("already the sign-in name of the row with ID"), std::string::npos)
            << run.err;
        EXPECT_TRUE(testsupport::readAll(path) == before) << args.join(' ').toStdString();
    }

    // Its own name in another case, a new name, a row without one and other tables pass.
    const QStringList accepted[] = {
        {"update", file, "Mitarbeiter", "3", R"({"USERID": "kweiss"})"},
        {"update", file, "Mitarbeiter", "2", R"({"Telefon": "0711 1"})"},
        {"insert", file, "Mitarbeiter", R"({"Nachname": "Neu", "USERID": "rneumann"})"},
        {"insert", file, "Mitarbeiter", R"({"Nachname": "Ohne"})"},
        {"insert", file, "Stati", R"({"Bezeichnung": "admin"})"},
    };
    for (const QStringList& args : accepted) {
        ToolRun run = tool(args);
        EXPECT_EQ(run.exitCode, 0) << args.join(' ').toStdString() << run.err;
    }
    ToolRun exported = tool({"export", file, "Mitarbeiter"});
    EXPECT_NE(exported.out.find(R"("USERID":"kweiss")"), std::string::npos);
    EXPECT_NE(exported.out.find(R"("USERID":"rneumann")"), std::string::npos);
    expectSoundFile(path);
}

} // namespace
} // namespace writetest
