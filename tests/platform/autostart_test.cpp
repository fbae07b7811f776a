/*
 * Checks how the program registers itself to start with the user's session. The command line text
 * is compared on each platform, while the rest runs outside Windows only, against a real desktop
 * entry file in the temporary configuration folder. Tests either enable through SystemAutostart
 * and read the file back, or write a file by hand and ask for its state. They share that one file
 * path, so the fixture clears it before and after each test.
 */
#include "config_folders.h"
#include "platform/autostart.h"
#include "platform/desktop_entry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

TEST(AutostartCommandLineTest, QuotedPathAndMinimisedArgument) {
    struct Case {
        QString path;
        bool minimized;
        QString expected; // with '/' as separator, also in the path on Windows
    };
    const Case cases[] = {
        {"C:/Program Files/Tavorin/Tavorin.exe", false, "\"C:/Program Files/Tavorin/Tavorin.exe\""},
        {"C:/Program Files/Tavorin/Tavorin.exe", true,
         "\"C:/Program Files/Tavorin/Tavorin.exe\" /min"},
        {"/opt/tavorin/tavorin", true, "\"/opt/tavorin/tavorin\" /min"},
    };
    // On Windows toNativeSeparators also turns the slash of the argument, giving " \min", so the
    // replace puts " /min" back. Elsewhere neither call changes these strings.
    for (const Case& c : cases)
        EXPECT_EQ(platform::autostartCommandLine(c.path, c.minimized),
                  QDir::toNativeSeparators(c.expected)
                      .replace(QStringLiteral(" \\min"), QStringLiteral(" /min")));
}

// On Windows the entry is the real Run key of the user; elsewhere a file inside the folders of
// config_folders.cpp.
#ifndef Q_OS_WIN

namespace {

using platform::AutostartState;
using platform::SystemAutostart;

QString entryPath() {
    return configFolders().userConfig + QStringLiteral("/autostart/tavorin.desktop");
}

// A file that cannot be opened gives an empty string, so a missing entry and an empty one look the
// same here.
QString entryText() {
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

class AutostartTest : public testing::Test {
protected:
    // Clearing first as well means an entry left behind by another test cannot decide the result.
    void SetUp() override { removeConfigFile(entryPath()); }
    void TearDown() override { removeConfigFile(entryPath()); }
};

TEST_F(AutostartTest, EntryIsTheXdgAutostartFileOfTheUser) {
    EXPECT_EQ(QDir::cleanPath(SystemAutostart::desktopEntryPath()), entryPath());
}

TEST_F(AutostartTest, EntryHoldsTheCommandLine) {
    SystemAutostart autostart(QStringLiteral("/opt/tavorin/tavorin"));

    ASSERT_TRUE(autostart.enable(false).isOk());
    EXPECT_EQ(entryText(), QStringLiteral("[Desktop Entry]\n"
                                          "Type=Application\n"
                                          "Name=Tavorin\n"
                                          "Exec=\"/opt/tavorin/tavorin\"\n"));
    EXPECT_EQ(autostart.state(), (AutostartState{true, false}));

    ASSERT_TRUE(autostart.enable(true).isOk());
    // The leading line break in the expected ending pins Exec to the start of a line, and the
    // trailing one shows that nothing follows the argument.
    EXPECT_TRUE(entryText().endsWith(QStringLiteral("\nExec=\"/opt/tavorin/tavorin\" /min\n")));
    EXPECT_EQ(autostart.state(), (AutostartState{true, true}));
}

TEST_F(AutostartTest, SpecialCharactersOfThePathStayInsideTheProgramArgument) {
    struct Case {
        QString path;
        QString execInFile; // after "Exec=", as the file holds it
    };
    // Two layers of escaping apply. Quoting puts a backslash before a quote, dollar, backtick or
    // backslash and doubles a percent sign; the string escaping of the file then doubles each
    // backslash. One backslash in the path thus becomes two and then four, while a line break is
    // touched only by the second layer and becomes \n.
    const Case cases[] = {
        {"/home/a b/tavorin", "\"/home/a b/tavorin\""},
        {"/home/a\"b/tavorin", "\"/home/a\\\\\"b/tavorin\""},
        {"/home/x\" /min \"/tavorin", "\"/home/x\\\\\" /min \\\\\"/tavorin\""},
        {"/opt/$HOME/`id`/tavorin", "\"/opt/\\\\$HOME/\\\\`id\\\\`/tavorin\""},
        {"/opt/back\\slash/tavorin", "\"/opt/back\\\\\\\\slash/tavorin\""},
        {"/opt/100%/%f/tavorin", "\"/opt/100%%/%%f/tavorin\""},
        {"/opt/a;b|c&d>e<f~g*h?i#j(k)l'm/tavorin", "\"/opt/a;b|c&d>e<f~g*h?i#j(k)l'm/tavorin\""},
        {"/opt/line\nbreak\ttab/tavorin", "\"/opt/line\\nbreak\\ttab/tavorin\""},
        {" /opt/leading blank", "\" /opt/leading blank\""},
        {"/opt/Büro/tavorin", "\"/opt/Büro/tavorin\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        SystemAutostart autostart(c.path);
        ASSERT_TRUE(autostart.enable(true).isOk());
        EXPECT_TRUE(entryText().endsWith(QStringLiteral("\nExec=") + c.execInFile +
                                         QStringLiteral(" /min\n")))
            << entryText().toStdString();

        // Reading undoes the layers in reverse: valueOf takes off the string escapes,
        // splitExecLine the quoting. Exactly two arguments must remain, even for the path that
        // contains a quoted-looking /min.
        const QStringList arguments = platform::desktop_entry::splitExecLine(
            platform::desktop_entry::valueOf(entryText(), QStringLiteral("Exec")));
        EXPECT_EQ(arguments, (QStringList{c.path, QStringLiteral("/min")}));
    }
}

TEST_F(AutostartTest, MinimisedIsOnlyTheArgumentAfterThePath) {
    // The path itself ends in " /min". Since it is quoted as one argument, the state must still
    // say not minimised.
    SystemAutostart autostart(QStringLiteral("/opt/minitools/tavorin /min"));
    ASSERT_TRUE(autostart.enable(false).isOk());
    EXPECT_EQ(autostart.state(), (AutostartState{true, false}));
}

// The first flag of the state says whether the entry takes effect, the second whether it starts
// minimised. The store object is given /opt/t while some entries name another program, so the path
// in the file does not have to match.
TEST_F(AutostartTest, StateOfEntriesFoundOnDisk) {
    struct Case {
        const char* name;
        QByteArray content; // empty: no file
        AutostartState expected;
    };
    const Case cases[] = {
        {"no file", "", {false, false}},
        {"no Exec", "[Desktop Entry]\nType=Application\nName=Tavorin\n", {false, false}},
        {"empty Exec", "[Desktop Entry]\nExec=\n", {false, false}},
        {"Exec in another group", "[Desktop Action x]\nExec=tavorin /min\n", {false, false}},
        {"unquoted", "[Desktop Entry]\nExec=/opt/tavorin/tavorin /min\n", {true, true}},
        {"switched off by the session",
         "[Desktop Entry]\nExec=tavorin\nHidden=true\n",
         {false, false}},
        {"blanks around =, CRLF", "[Desktop Entry]\r\nExec = \"/opt/t\" /min\r\n", {true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the file of the preceding case would still be there for a case that wants
        // none.
        removeConfigFile(entryPath());
        if (!c.content.isEmpty())
            writeConfigFile(entryPath(), c.content);
        EXPECT_EQ(SystemAutostart(QStringLiteral("/opt/t")).state(), c.expected);
    }
}

TEST_F(AutostartTest, DisableRemovesTheEntry) {
    SystemAutostart autostart(QStringLiteral("/opt/tavorin/tavorin"));
    ASSERT_TRUE(autostart.enable(true).isOk());
    ASSERT_TRUE(QFile::exists(entryPath()));

    EXPECT_TRUE(autostart.disable().isOk());
    EXPECT_FALSE(QFile::exists(entryPath()));
    EXPECT_EQ(autostart.state(), (AutostartState{false, false}));
    // Unticking twice is no error.
    EXPECT_TRUE(autostart.disable().isOk());
}

TEST_F(AutostartTest, UnwritableFolderIsReported) {
    // A plain file takes the place of the autostart folder, so the entry below it cannot be
    // created.
    const QString blocker = configFolders().userConfig + QStringLiteral("/autostart");
    ASSERT_TRUE(QDir(blocker).removeRecursively());
    writeConfigFile(blocker, "not a folder");

    const auto written = SystemAutostart(QStringLiteral("/opt/t")).enable(false);
    EXPECT_FALSE(written.isOk());
    EXPECT_FALSE(written.reason().isEmpty());

    // TearDown removes only the entry path, so the blocker has to go here or later tests could not
    // create the folder.
    removeConfigFile(blocker);
}

} // namespace

#endif
