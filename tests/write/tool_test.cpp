// tavorin-db insert, update and delete: good input changes exactly what it says; bad input gets
// a clear one-line message, exit code 1, and leaves the file byte for byte as it was.

#include "tests/write/write_support.h"

#include <QProcess>

#include <csignal>
#include <fstream>

#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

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

// Control characters take six bytes each in JSON, twice what is set aside for a character: a
// text full of them, then plain text, must come out whole.
TEST(ToolWrites, ExportEscapesLongRunsOfControlCharacters) {
    REQUIRE_FIXTURE(source, "tavdata-reference/Tavdata.mdb");
    TempFolder folder;
    const QString path = QString::fromStdString(copyFile(source, folder, "escapes.mdb"));
    std::string input, expected;
    for (int i = 0; i < 300; ++i) {
        input += "\\u0001";
        expected += "\\u0001";
    }
    const std::string tail = std::string(1000, 'a') + "\\\"\\u00e4" + std::string(7, 'b');
    input += tail;
    expected += std::string(1000, 'a') + "\\\"\u00e4" + std::string(7, 'b');
    ToolRun insert =
        tool({"insert", path, "Nachrichten",
              QString::fromStdString(R"({"MAID": 2, "Nachricht": ")" + input + R"("})")});
    ASSERT_EQ(insert.exitCode, 0) << insert.err;
    ToolRun exported = tool({"export", path, "Nachrichten"});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_NE(exported.out.find(R"("Nachricht":")" + expected + "\","), std::string::npos)
        << exported.out.substr(0, 400);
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
        // The catalog and the rights tables are the engine's alone: one changed row there can
        // make the whole file unreadable.
        {{"insert", file, "MSysObjects", R"({"Name": "Fremd"})"}, "is a system table"},
        {{"update", file, "MSysObjects", "2", R"({"Name": "Fremd"})"}, "is a system table"},
        {{"delete", file, "msysobjects", "2"}, "is a system table"},
        {{"exec", file, "Delete From MSysObjects Where Id <> 0"}, "is a system table"},
        // Refused as such even when no row matches or a column is unknown.
        {{"exec", file, "Delete From MSysACEs Where ObjectId = -1"}, "is a system table"},
        {{"delete", file, "MSysACEs", "99999"}, "is a system table"},
        {{"update", file, "MSysQueries", "99999", R"({"Gibtsnicht": 1})"}, "is a system table"},
        {{"insert", file, "MSysRelationships", R"({"Gibtsnicht": 1})"}, "is a system table"},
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

#ifndef _WIN32
// The tests below use POSIX calls: a Jet program's lock held with fcntl, and arguments as raw
// bytes (a Windows program gets its command line in UTF-16, which holds no malformed UTF-8).

// While a Jet program holds its user byte of Tavdata.ldb, the tool refuses to write with the
// German text, in one line, naming the computer; a journal that was kept because the file changed
// since shows up in check.
TEST(ToolWrites, AJetProgramOrAKeptJournalIsReported) {
    REQUIRE_FIXTURE(source, "tavdata-reference/Tavdata.mdb");
    TempFolder folder;
    const std::string path = copyFile(source, folder, "Tavdata.mdb");
    const QString file = QString::fromStdString(path);
    {
        std::vector<std::uint8_t> entry(64, 0);
        std::string computer = "PC-EMPFANG";
        std::copy(computer.begin(), computer.end(), entry.begin());
        std::ofstream(folder.file("Tavdata.ldb"), std::ios::binary)
            .write(reinterpret_cast<const char*>(entry.data()), 64);
    }
    int fd = ::open(folder.file("Tavdata.ldb").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t holder = ::fork(); // holds the first user's byte as a Jet program does
    if (holder == 0) {
        struct flock user {};
        user.l_type = F_WRLCK;
        user.l_whence = SEEK_SET;
        user.l_start = 0x10000001;
        user.l_len = 1;
        if (::fcntl(fd, F_SETLK, &user) != 0)
            ::_exit(2);
        (void)!::write(ready[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    ::close(fd);
    char sign = 0;
    ASSERT_EQ(::read(ready[0], &sign, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    const auto before = testsupport::readAll(path);
    ToolRun refused = tool({"insert", file, "Nachrichten", R"({"MAID": 1})"});
    EXPECT_EQ(testsupport::readAll(path), before);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "tavorin-db: Die Datenbank ist auf dem Computer PC-EMPFANG in einem "
                           "anderen Programm geöffnet (Microsoft Access oder ein anderes "
                           "Jet-Programm). Solange sie dort geöffnet ist, kann Tavorin keine "
                           "Änderungen speichern. Bitte schließen Sie die Datenbank dort und "
                           "versuchen Sie es erneut.\n");
    ToolRun stale = tool({"insert", file, "Nachrichten", R"({"MAID": 2})"});
    EXPECT_EQ(stale.exitCode, 0) << stale.err;

    // A commit stopped half-way, then page 3 edited by a program that ignores journals.
    {
        auto db = openWritable(path);
        auto txn = Transaction::begin(db->pager());
        ASSERT_TRUE(txn);
        for (std::uint32_t page : {3u, 5u}) {
            auto data = (*txn)->modify(page);
            ASSERT_TRUE(data);
            (**data)[200] ^= 0xFF;
        }
        (*txn)->setFaultHook([](int done) { return done < 1; });
        ASSERT_FALSE((*txn)->commit());
    }
    auto bytes = testsupport::readAll(path);
    bytes[5 * 4096 + 1000] ^= 0x01;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    ToolRun check = tool({"check", file});
    EXPECT_EQ(check.exitCode, 1) << check.err;
    EXPECT_EQ(check.out.rfind("journal not rolled back: ", 0), 0u) << check.out;
    EXPECT_NE(check.out.find("page 5 was changed"), std::string::npos) << check.out;
    EXPECT_EQ(testsupport::readAll(path), bytes);
}

// Runs the tool with arguments as raw bytes (QProcess would pass them through QString, which
// cannot hold malformed UTF-8); returns the exit code and what it printed on stderr.
ToolRun toolWithBytes(const std::vector<std::string>& args) {
    std::vector<std::string> all = {TAVORIN_DB_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int err[2];
    if (pipe(err) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(err[1]);
    ToolRun run;
    char buffer[4096];
    for (ssize_t n; spawned == 0 && (n = read(err[0], buffer, sizeof buffer)) > 0;)
        run.err.append(buffer, static_cast<std::size_t>(n));
    close(err[0]);
    int status = 0;
    if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    return run;
}

// Text that is not what it seems is refused with the place where it goes wrong: overlong forms
// (C0 A7 would otherwise become a quote), surrogates, stray bytes, NUL in text values.
TEST(ToolWrites, RefusesMalformedText) {
    REQUIRE_FIXTURE(source, "tavdata-reference/Tavdata.mdb");
    TempFolder folder;
    const std::string path = copyFile(source, folder, "malformed.mdb");
    const auto before = testsupport::readAll(path);
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"insert", path, "Stati", "{\"Bezeichnung\": \"a\xC0\xA7\"}"},
         "at character 19 (byte 19): not valid UTF-8"},
        {{"insert", path, "Stati", "{\"Bezeichnung\": \"\xE0\x80\xA7\"}"},
         "at character 18 (byte 18): not valid UTF-8"},
        {{"insert", path, "Stati", "{\"Bezeichnung\": \"\xED\xA0\x80\"}"},
         "at character 18 (byte 18): not valid UTF-8"},
        {{"insert", path, "Stati", "{\"Bezeichnung\": \"ok\xFF\"}"},
         "at character 20 (byte 20): not valid UTF-8"},
        {{"insert", path, "Stati", "{\"Bezeichnung\": \"\xF4\x90\x80\x80\"}"},
         "at character 18 (byte 18): not valid UTF-8"},
        // Positions count characters, not the bytes of the umlauts before them.
        {{"insert", path, "Stati", "{\"Bezeichnung\": \"Grüße\xC0\xA7\"}"},
         "at character 23 (byte 25): not valid UTF-8"},
        {{"insert", path, "Stati", R"({"Bezeichnung": "ü" x})"},
         "invalid JSON at character 21: expected ',' or '}'"},
        {{"update", path, "Stati", "1", R"({"Bezeichnung": "\uD83D\uDE00ä\u0000"})"},
         "NUL character (U+0000) at character 3"},
        {{"insert", path, "Stati", R"({"Bezeichnung": "x\uD800"})"}, "lone surrogate"},
        {{"insert", path, "Stati", R"({"Bezeichnung": "x\uDC00\uD800"})"}, "lone surrogate"},
        {{"update", path, "Stati", "1", R"({"Bezeichnung": "a\u0000b"})"},
         "NUL character (U+0000) at character 2"},
        {{"insert", path, "Nachrichten", R"({"MAID": 1, "Nachricht": "\u0000"})"},
         "column Nachricht: the text holds a NUL character (U+0000) at character 1"},
        {{"exec", path, "Delete From Stati Where Bezeichnung = 'x\xC0\xA7 Or ID <> 0"},
         "the statement is not valid UTF-8 at byte 41"},
        {{"query", path, "Select * From Stati Where Bezeichnung = '\xED\xBF\xBF'"},
         "the statement is not valid UTF-8 at byte 42"},
        {{"export", path, "Sta\xC3"}, "the table name is not valid UTF-8 at byte 4"},
        {{"delete", path, "\x80Stati", "1"}, "the table name is not valid UTF-8 at byte 1"},
    };
    for (const auto& c : cases) {
        ToolRun run = toolWithBytes(c.args);
        EXPECT_EQ(run.exitCode, 1) << c.args[0] << " " << c.args.back();
        EXPECT_EQ(run.err.rfind("tavorin-db: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_TRUE(testsupport::readAll(path) == before) << c.args.back();
    }
}

#endif // raw byte arguments

// On a file our own create makes, no system table takes a row change of any kind, whatever the
// letter case of its name, and the file stays byte for byte as it was.
TEST(ToolWrites, RefusesEveryWriteToASystemTable) {
    TempFolder folder;
    const QString file = QString::fromStdString(folder.file("system.mdb"));
    ASSERT_EQ(tool({"create", file, "--demo"}).exitCode, 0);
    const auto before = testsupport::readAll(file.toStdString());
    for (const QString table :
         {"MSysObjects", "MSysACEs", "MSysQueries", "MSysRelationships", "msysobjects"}) {
        const QStringList writes[] = {
            {"insert", file, table, "{}"},
            {"update", file, table, "1", "{}"},
            {"delete", file, table, "1"},
            {"exec", file, "Delete From " + table + " Where Flags <> 12345"},
        };
        for (const QStringList& args : writes) {
            ToolRun run = tool(args);
            EXPECT_EQ(run.exitCode, 1) << args.join(' ').toStdString();
            EXPECT_NE(run.err.find("is a system table; its rows cannot be inserted, changed or "
                                   "deleted"),
                      std::string::npos)
                << args.join(' ').toStdString() << ": " << run.err;
        }
    }
    EXPECT_TRUE(testsupport::readAll(file.toStdString()) == before);
    expectSoundFile(file.toStdString());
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

// Reads up to and including the empty line that closes one statement's answer.
std::string answer(QProcess& process) {
    std::string text;
    while (text != "\n" && (text.size() < 2 || text.compare(text.size() - 2, 2, "\n\n") != 0)) {
        if (!process.canReadLine() && !process.waitForReadyRead(30000))
            break;
        text += process.readLine().toStdString();
    }
    return text;
}

// tavorin-db query FILE -: one statement a line, each answered from what the file holds when it
// is read, so that a change made between two lines shows in the second answer.
TEST(ToolQueries, OneStatementALineEachInItsOwnSnapshot) {
    REQUIRE_FIXTURE(source, "tavdata-reference/Tavdata.mdb");
    TempFolder folder;
    const QString path = QString::fromStdString(copyFile(source, folder, "lines.mdb"));
    const std::string watch = "Select * From MAAnzeige where maid=1";
    const ToolRun single = tool({"query", path, QString::fromStdString(watch)});
    ASSERT_EQ(single.exitCode, 0) << single.err;
    ASSERT_EQ(std::count(single.out.begin(), single.out.end(), '\n'), 5) << single.out;

    QProcess lines;
    lines.start(QStringLiteral(TAVORIN_DB_PATH), {"query", path, "-"});
    ASSERT_TRUE(lines.waitForStarted());
    lines.write((watch + "\r\n").c_str());
    EXPECT_EQ(answer(lines), single.out + "\n");

    // Another program removes a watch row; the next line sees it gone.
    ASSERT_EQ(tool({"delete", path, "MAAnzeige", "3"}).exitCode, 0);
    lines.write((watch + "\n").c_str());
    const std::string after = answer(lines);
    EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), 5) << after;
    EXPECT_EQ(after.find(R"({"ID":3,)"), std::string::npos) << after;

    // Blank lines are skipped; a statement without rows, or one that fails, still gets its
    // empty line, and the failure is told on standard error.
    lines.write("\n  \nSelect * From Mitarbeiter where userid='nobody'\n");
    EXPECT_EQ(answer(lines), "\n");
    lines.write("Select * From Keine\nDelete From MAAnzeige where MAID=1\n");
    EXPECT_EQ(answer(lines), "\n");
    EXPECT_EQ(answer(lines), "\n");
    lines.write("Select * From Stati where Bezeichnung='\xff'\n");
    EXPECT_EQ(answer(lines), "\n");
    lines.write("Select * From Mitarbeiter where USERID='ADMIN'\n");
    const std::string admin = answer(lines);
    EXPECT_EQ(admin.rfind(R"({"ID":1,)", 0), 0u) << admin;
    lines.closeWriteChannel();
    ASSERT_TRUE(lines.waitForFinished(30000));
    EXPECT_EQ(lines.exitCode(), 1);
    const std::string err = lines.readAllStandardError().toStdString();
    EXPECT_NE(err.find("tavorin-db: line 6: "), std::string::npos) << err;
    EXPECT_NE(err.find("Keine"), std::string::npos) << err;
    EXPECT_NE(err.find("tavorin-db: line 7: "), std::string::npos) << err;
    EXPECT_NE(err.find("tavorin-db: line 8: the statement is not valid UTF-8 at byte 40"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("3 of 7 statements failed"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 4) << err;
}

} // namespace
} // namespace writetest
