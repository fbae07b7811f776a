/*
 * Sets up the temporary configuration folders for the whole test program and gives tests helpers
 * to write and remove files there. The environment registered below fills the shared folder paths
 * before the first test, so configFolders() returns empty paths until then.
 */
#include "config_folders.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace {

ConfigFolders folders;

class ConfigFoldersEnvironment : public testing::Environment {
public:
    void SetUp() override {
        root_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(root_->isValid());
        folders.home = root_->filePath(QStringLiteral("home"));
        folders.userConfig = root_->filePath(QStringLiteral("user-config"));
        folders.firstSystem = root_->filePath(QStringLiteral("system-1"));
        folders.secondSystem = root_->filePath(QStringLiteral("system-2"));
        for (const QString& folder :
             {folders.home, folders.userConfig, folders.firstSystem, folders.secondSystem})
            ASSERT_TRUE(QDir().mkpath(folder));
        qputenv("HOME", QFile::encodeName(folders.home));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folders.userConfig));
        qputenv("XDG_CONFIG_DIRS",
                QFile::encodeName(folders.firstSystem + u':' + folders.secondSystem));
    }

    // Deletes the whole folder tree, so it must stay until the last test is done.
    void TearDown() override { root_.reset(); }

private:
    std::unique_ptr<QTemporaryDir> root_;
};

// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// object, hence no delete.
[[maybe_unused]] const auto* const environment =
    testing::AddGlobalTestEnvironment(new ConfigFoldersEnvironment);

} // namespace

const ConfigFolders& configFolders() {
    return folders;
}

// A failed ASSERT leaves only this helper; the calling test is marked as failed but runs on.
void writeConfigFile(const QString& path, const QByteArray& content) {
    static int writes = 0;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(content), content.size());
    // Written out now, or the close would set the time again.
    ASSERT_TRUE(file.flush());
    // The counter gives successive writes different times: 00:00:01 for the first, 00:00:02 for
    // the second.
    const QDateTime stamp = QDateTime(QDate(2020, 1, 1), QTime(0, 0)).addSecs(++writes);
    ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
}

void removeConfigFile(const QString& path) {
    if (QFileInfo::exists(path)) {
        ASSERT_TRUE(QFile::remove(path));
    }
}
