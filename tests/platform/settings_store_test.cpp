/*
 * Checks the settings store against real configuration files outside Windows. The database folder
 * belongs to the machine-wide files, while style and window position belong to the user's file,
 * and neither scope may stand in for the other. Most tests write a file by hand and read it
 * through the store; others write through the store and look at the files. Since they all use the
 * same three paths, the fixture removes those files around each test.
 */
#include "config_folders.h"
#include "platform/settings_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>

// On Windows the store is the real registry, which a test must not touch; the files below are
// where Qt keeps the same values elsewhere, inside the folders of config_folders.cpp.
#ifndef Q_OS_WIN

namespace {

using platform::RegistrySettingsStore;
using platform::UserValue;

QString machineFile(const QString& systemFolder) {
    return systemFolder + QStringLiteral("/Orlandis/Tavorin.conf");
}

QString userFile() {
    return configFolders().userConfig + QStringLiteral("/Orlandis/Tavorin.conf");
}

class SettingsStoreTest : public testing::Test {
protected:
    void SetUp() override { removeAll(); }
    void TearDown() override { removeAll(); }

    // Also called between the cases of a table, so that a case without a file does not see the
    // file of the one before.
    static void removeAll() {
        removeConfigFile(machineFile(configFolders().firstSystem));
        removeConfigFile(machineFile(configFolders().secondSystem));
        removeConfigFile(userFile());
    }

    RegistrySettingsStore store;
};

// The other tests write to these paths by hand. If Qt looked elsewhere, a test that expects a
// default would pass without having tested anything, so the paths are compared first.
TEST_F(SettingsStoreTest, QtPutsTheFilesInTheXdgFolders) {
    const QSettings machine(QSettings::NativeFormat, QSettings::SystemScope,
                            QStringLiteral("Orlandis"), QStringLiteral("Tavorin"));
    const QSettings user(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Orlandis"),
                         QStringLiteral("Tavorin"));
    EXPECT_EQ(QDir::cleanPath(machine.fileName()), machineFile(configFolders().firstSystem));
    EXPECT_EQ(QDir::cleanPath(user.fileName()), userFile());
}

TEST_F(SettingsStoreTest, DatabaseFolderIsReadFromTheMachineWideFile) {
    struct Case {
        const char* name;
        QByteArray firstFile;  // empty: no file
        QByteArray secondFile; // empty: no file
        QString expected;
    };
    // The first system folder takes precedence over the second. QSettings reads an unquoted comma
    // as a list separator, so /srv/a,b/ is no longer a single string and gives an empty result; in
    // quotes it is read whole.
    const Case cases[] = {
        {"no file", "", "", ""},
        {"first folder", "[General]\nDBPath=/srv/tavorin/\n", "", "/srv/tavorin/"},
        {"second folder", "", "[General]\nDBPath=/srv/demo/\n", "/srv/demo/"},
        {"first folder wins", "[General]\nDBPath=/srv/a/\n", "[General]\nDBPath=/srv/b/\n",
         "/srv/a/"},
        {"other keys only", "[General]\nStyle=3\n", "", ""},
        {"blanks kept", "[General]\nDBPath=\"/srv/Daten Büro/\"\n", "", "/srv/Daten Büro/"},
        {"quoted comma", "[General]\nDBPath=\"/srv/a,b/\"\n", "", "/srv/a,b/"},
        {"unquoted comma is a list", "[General]\nDBPath=/srv/a,b/\n", "", ""},
        {"garbage", "\x01\x02[[[=\n=\xff\xfe", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        removeAll();
        if (!c.firstFile.isEmpty())
            writeConfigFile(machineFile(configFolders().firstSystem), c.firstFile);
        if (!c.secondFile.isEmpty())
            writeConfigFile(machineFile(configFolders().secondSystem), c.secondFile);
        EXPECT_EQ(store.readDatabaseFolder(), c.expected);
    }
}

TEST_F(SettingsStoreTest, DatabaseFolderInTheUserFileDoesNotCount) {
    writeConfigFile(userFile(), "[General]\nDBPath=/home/user/db/\n");
    EXPECT_EQ(store.readDatabaseFolder(), QString());
}

TEST_F(SettingsStoreTest, WrittenDatabaseFolderGoesToTheFirstMachineWideFolder) {
    // The comma and the umlaut would be damaged by a plain write, so the round trip shows that the
    // value is quoted and encoded as needed.
    const QString folder = QStringLiteral("/srv/Daten, Büro/");
    const auto written = store.writeDatabaseFolder(folder);
    ASSERT_TRUE(written.isOk()) << written.reason().toStdString();
    EXPECT_TRUE(QFile::exists(machineFile(configFolders().firstSystem)));
    EXPECT_EQ(store.readDatabaseFolder(), folder);
}

TEST_F(SettingsStoreTest, RefusedDatabaseFolderWriteIsReported) {
    // A file where the folder Orlandis should be refuses the write even to root, who may write
    // a machine-wide folder that an ordinary user may not.
    const QString blocker = configFolders().firstSystem + QStringLiteral("/Orlandis");
    // An earlier test may have left the folder behind, empty or not, and a file cannot be created
    // under a name that a folder holds.
    ASSERT_TRUE(QDir(blocker).removeRecursively());
    writeConfigFile(blocker, "not a folder");

    const auto written = store.writeDatabaseFolder(QStringLiteral("/srv/tavorin/"));
    EXPECT_FALSE(written.isOk());
    // The reason must name the file, so that the user can tell which location refused the write.
    EXPECT_TRUE(written.reason().contains(machineFile(configFolders().firstSystem)))
        << written.reason().toStdString();

    // The fixture removes only the settings files, and this path would keep later tests from
    // creating the folder.
    removeConfigFile(blocker);
}

TEST_F(SettingsStoreTest, UserIntegerIsReadOnlyWhenItIsA32BitInteger) {
    struct Case {
        QByteArray line;
        std::optional<std::int32_t> expected;
    };
    // The limits are those of a signed 32-bit integer: 2147483647 is accepted, one more is not.
    // The smallest value is written as -2147483647 - 1 because 2147483648 does not fit an int
    // literal. Partly numeric text such as 12abc gives no value rather than 12.
    const Case cases[] = {
        {"Style=3", 3},
        {"Style=0", 0},
        {"Style=-7", -7},
        {"Style=2147483647", 2147483647},
        {"Style=-2147483648", -2147483647 - 1},
        {"Style=2147483648", std::nullopt},
        {"Style=99999999999", std::nullopt},
        {"Style=", std::nullopt},
        {"Style=abc", std::nullopt},
        {"Style=1.5", std::nullopt},
        {"Style=0x10", std::nullopt},
        {"Style=12abc", std::nullopt},
        {"Style=1, 2", std::nullopt},
        {"Style=true", std::nullopt},
        {"Other=3", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // "Style=3" and "Style=0" make files of equal size, so only the different time stamps from
        // writeConfigFile make QSettings read the second one.
        writeConfigFile(userFile(), "[General]\n" + c.line + "\n");
        EXPECT_EQ(store.readUserInteger(UserValue::Style), c.expected);
    }
}

TEST_F(SettingsStoreTest, MissingValuesGiveTheDefaults) {
    struct Case {
        const char* name;
        QByteArray userFileContent; // empty: no file
    };
    // An empty content stands for no file, which is why the empty file holds a line break.
    const Case cases[] = {
        {"no file", ""},
        {"empty file", "\n"},
        {"other keys", "[General]\nDBPath=/srv/\n"},
        {"not integers", "[General]\nStyle=x\nTop=x\nLeft=x\nWidth=x\nHeight=x\n"},
        {"garbage", "\x01\x02[[[=\n=\xff\xfe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        removeConfigFile(userFile());
        if (!c.userFileContent.isEmpty())
            writeConfigFile(userFile(), c.userFileContent);
        // Style falls back to 15 and the position to 10, but width and height have no default and
        // stay unset, leaving the caller to choose.
        EXPECT_EQ(platform::readStyle(store), 15);
        EXPECT_EQ(platform::readWindowTop(store), 10);
        EXPECT_EQ(platform::readWindowLeft(store), 10);
        EXPECT_EQ(platform::readWindowWidth(store), std::nullopt);
        EXPECT_EQ(platform::readWindowHeight(store), std::nullopt);
    }
}

TEST_F(SettingsStoreTest, MachineWideFileDoesNotStandInForUserValues) {
    // QSettings can fall back from the user's file to the machine-wide one. Here 3 and 50 must not
    // show through, so the defaults are expected.
    writeConfigFile(machineFile(configFolders().firstSystem), "[General]\nStyle=3\nTop=50\n");
    EXPECT_EQ(platform::readStyle(store), 15);
    EXPECT_EQ(platform::readWindowTop(store), 10);
}

TEST_F(SettingsStoreTest, WrittenUserIntegersAreReadBack) {
    // Zero and a negative position are included because both are valid values, not signs of a
    // missing one.
    const std::pair<UserValue, std::int32_t> values[] = {
        {UserValue::Style, 9},   {UserValue::Top, -20},    {UserValue::Left, 0},
        {UserValue::Width, 220}, {UserValue::Height, 300},
    };
    for (const auto& [value, number] : values)
        store.writeUserInteger(value, number);

    // A second store object has to find the values, not just the one that wrote them.
    RegistrySettingsStore reopened;
    for (const auto& [value, number] : values)
        EXPECT_EQ(reopened.readUserInteger(value), number)
            << platform::userValueName(value).toStdString();

    // Looks the value up by its key in the file, which fixes the name and the text form that a
    // round trip through the store would not show.
    QSettings user(userFile(), QSettings::IniFormat);
    EXPECT_EQ(user.value(QStringLiteral("Width")).toString(), QStringLiteral("220"));
    EXPECT_FALSE(QFile::exists(machineFile(configFolders().firstSystem)));
}

} // namespace

#endif
