// tavorin-db create: a new office file with the protected status types and one administrator,
// or a demo office; never over an existing file.
#include "tests/write/write_support.h"

#include "auth/password_store.h"
#include "auth/stored_digest.h"
#include "tools/tavorin-db/office_file.h"

#include <QProcess>

#include <sstream>

namespace writetest {
namespace {

struct Output {
    int exitCode = -1;
    std::string out, err;
};

Output runTool(const QStringList& args, const QByteArray& input = {}) {
    QProcess process;
    process.start(QStringLiteral(TAVORIN_DB_PATH), args);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

TEST(CreateOffice, AdministratorFileHasTheOfficeLayout) {
    REQUIRE_FIXTURE(reference, "tavdata-reference/Tavdata.mdb");
    TAVORIN_REQUIRE_ORACLES();
    TempFolder folder;
    const QString path = QString::fromStdString(folder.file("Tavdata.mdb"));
    Output created = runTool({"create", path, "--admin", "chef"}, "abc\n");
    ASSERT_EQ(created.exitCode, 0) << created.err;
    EXPECT_EQ(created.out, ""); // the password is never echoed

    // Same tables, columns, types and indexes as the office's own file.
    for (const char* table : {"Mitarbeiter", "Stati", "MAAnzeige", "Nachrichten"}) {
        Output ours = runTool({"schema", path, table});
        Output theirs = runTool({"schema", QString::fromStdString(reference), table});
        EXPECT_EQ(ours.out, theirs.out) << table;
    }
    // Beyond the office's four, the planned absences and the password store of later versions,
    // which older copies never open.
    EXPECT_EQ(runTool({"tables", path}).out,
              "Mitarbeiter\nStati\nMAAnzeige\nNachrichten\nAbwesenheiten\nKennwoerter\n");
    // The administrator's password is in both stores, so the check has nothing to tell.
    Output check = runTool({"check", path});
    EXPECT_EQ(check.exitCode, 0);
    EXPECT_EQ(check.out, "OK\n");
    Output hashes = runTool({"export", path, "Kennwoerter"});
    EXPECT_NE(hashes.out.find(R"({"MAID":1,"Verfahren":"PBKDF2-SHA256:600000","Salz":")"),
              std::string::npos)
        << hashes.out;

    Output stati = runTool({"export", path, "Stati"});
    EXPECT_EQ(
        stati.out,
        R"({"ID":1,"Bezeichnung":"Anwesend","Farbe":"clLime","Symbol":null,"QuickLaunch":true,"Farbebis":"clGreen","MDays":false})"
        "\n"
        R"({"ID":2,"Bezeichnung":"Abwesend","Farbe":"clRed","Symbol":null,"QuickLaunch":true,"Farbebis":"clMaroon","MDays":false})"
        "\n");
    Output staff = runTool({"export", path, "Mitarbeiter"});
    for (
        const char* expected :
        {R"("ID":1,)", R"("Passwort":"70350F6027BCE3713F6B76473084309B")", R"("USERID":"chef")",
         R"("Status":1,"ADMIN":true,"GRVerw":false,"MAErf":false,"AUebersicht":false,"CreateMessage":false,"WinPosition":5,)",
         R"("Style":15,"ButtonWidth":150,"StatusWidth":5,"SeparatorWidth":5,"TimerInterval":1,"NameDisplay":0,"MyNameDisplay":0})"})
        EXPECT_NE(staff.out.find(expected), std::string::npos) << expected << " in " << staff.out;
    expectSoundFile(path.toStdString());
}

TEST(CreateOffice, DemoOfficeAndRefusals) {
    TAVORIN_REQUIRE_ORACLES();
    TempFolder folder;
    const QString path = QString::fromStdString(folder.file("demo.mdb"));
    Output demo = runTool({"create", path, "--demo"});
    ASSERT_EQ(demo.exitCode, 0) << demo.err;
    EXPECT_NE(demo.out.find("admin / demo"), std::string::npos) << demo.out;
    expectSoundFile(path.toStdString());
    auto db = Database::open(path.toStdString());
    ASSERT_TRUE(db);
    EXPECT_EQ(readModel(**db, "Mitarbeiter").size(), 10u);
    EXPECT_EQ(readModel(**db, "Stati").size(), 5u);
    EXPECT_GE(readModel(**db, "Nachrichten").size(), 4u);
    // A colleague on holiday "bis" next week, and one absence planned ahead.
    EXPECT_EQ(readModel(**db, "Abwesenheiten").size(), 1u);
    Output staff = runTool({"export", path, "Mitarbeiter"});
    const std::size_t weiss = staff.out.find(R"("Nachname":"Weiß")");
    ASSERT_NE(weiss, std::string::npos) << staff.out;
    const std::size_t lineEnd = staff.out.find('\n', weiss);
    const std::string line = staff.out.substr(weiss, lineEnd - weiss);
    EXPECT_NE(line.find(R"("StatusBis":")"), std::string::npos) << line;
    EXPECT_NE(line.find(R"( 23:59:)"), std::string::npos) << line;

    const auto before = testsupport::readAll(path.toStdString());
    Output again = runTool({"create", path, "--demo"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.err.find("already exists"), std::string::npos) << again.err;
    Output admin = runTool({"create", path, "--admin", "x"}, "pw\n");
    EXPECT_EQ(admin.exitCode, 1);
    EXPECT_TRUE(testsupport::readAll(path.toStdString()) == before);

    const QString other = QString::fromStdString(folder.file("other.mdb"));
    Output empty = runTool({"create", other, "--admin", "chef"}, "\n");
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_NE(empty.err.find("must not be empty"), std::string::npos) << empty.err;
    EXPECT_FALSE(std::filesystem::exists(other.toStdString()));
    Output usage = runTool({"create", other});
    EXPECT_EQ(usage.exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(other.toStdString()));
}

// The lines of `text` that contain `part`.
std::size_t linesWith(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        count += line.find(part) != std::string::npos;
    return count;
}

TEST(ToolPasswd, WritesBothStoresThenOnlyTheNewOne) {
    TAVORIN_REQUIRE_ORACLES();
    TempFolder folder;
    const std::string file = folder.file("Tavdata.mdb");
    const QString path = QString::fromStdString(file);
    ASSERT_TRUE(tool::createDemoOffice(file, tool::localNow()));
    // Nobody has signed in yet: every password is in the old store only. That is information,
    // not damage.
    Output check = runTool({"check", path});
    EXPECT_EQ(check.exitCode, 0);
    EXPECT_EQ(linesWith(check.out, "info: only the old password digest: "), 10u) << check.out;
    EXPECT_EQ(linesWith(check.out, "(ID 3)"), 1u);

    // The sign-in name is found as the sign-in finds it, letter case aside.
    Output set = runTool({"passwd", path, "KWEISS"}, "neu geheim\n");
    ASSERT_EQ(set.exitCode, 0) << set.err;
    EXPECT_EQ(set.out, "");
    EXPECT_EQ(set.err, "");
    const std::string digest = jet::toUtf8(tavorin::storedPasswordDigest(u"neu geheim"));
    EXPECT_NE(runTool({"query", path, "Select * From Mitarbeiter where ID=3"})
                  .out.find("\"Passwort\":\"" + digest + "\""),
              std::string::npos);
    EXPECT_NE(runTool({"export", path, "Kennwoerter"}).out.find(R"({"MAID":3,"Verfahren":)"),
              std::string::npos);
    check = runTool({"check", path});
    EXPECT_EQ(linesWith(check.out, "info: only the old password digest: "), 9u);
    EXPECT_EQ(linesWith(check.out, "(ID 3)"), 0u) << check.out;

    // Refused: an unknown name, an empty password. Neither touches the file.
    const auto before = testsupport::readAll(file);
    Output unknown = runTool({"passwd", path, "niemand"}, "x\n");
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_NE(unknown.err.find("niemand"), std::string::npos) << unknown.err;
    Output empty = runTool({"passwd", path, "kweiss"}, "\n");
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_NE(empty.err.find("must not be empty"), std::string::npos) << empty.err;
    EXPECT_TRUE(testsupport::readAll(file) == before);

    // Once older versions are not allowed, only the new store is written.
    {
        auto db = openWritable(file);
        ASSERT_TRUE(db);
        const auto store = tavorin::store::jetStoreOn(*db);
        auto cleared = tavorin::passwords::setOlderVersionsAllowed(*store, false, tool::localNow());
        ASSERT_TRUE(cleared);
        EXPECT_EQ(*cleared, 1);
    }
    Output again = runTool({"passwd", path, "jmueller"}, "zwei\n");
    ASSERT_EQ(again.exitCode, 0) << again.err;
    const std::string staff = runTool({"export", path, "Mitarbeiter"}).out;
    EXPECT_NE(staff.find(R"("Passwort":"","StatusDateTime")"), std::string::npos) << staff;
    EXPECT_EQ(staff.find(jet::toUtf8(tavorin::storedPasswordDigest(u"zwei"))), std::string::npos);
    check = runTool({"check", path});
    EXPECT_EQ(linesWith(check.out, "info: only the old password digest: "), 8u) << check.out;
    // Nothing the tool prints holds a password or a hash.
    for (const Output& o : {set, unknown, empty, again, check})
        EXPECT_EQ((o.out + o.err).find(digest), std::string::npos);
    expectSoundFile(file);
}

} // namespace
} // namespace writetest
