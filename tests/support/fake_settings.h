#pragma once

#include "platform/settings_store.h"

#include <map>

namespace platform {

// An in-memory settings store for tests. Fill the members to set up a machine; set
// databaseFolderRefusal to make writing `DBPath` fail as it does for an ordinary user.
class FakeSettingsStore final : public SettingsStore {
public:
    QString databaseFolder;
    QString databaseFolderRefusal;
    int databaseFolderWrites = 0; // attempts, refused ones included
    std::map<UserValue, std::int32_t> userIntegers;

    QString readDatabaseFolder() const override { return databaseFolder; }

    WriteResult writeDatabaseFolder(const QString& folder) override {
        ++databaseFolderWrites;
        if (!databaseFolderRefusal.isEmpty())
            return WriteResult::failure(databaseFolderRefusal);
        databaseFolder = folder;
        return WriteResult::success();
    }

    std::optional<std::int32_t> readUserInteger(UserValue value) const override {
        const auto found = userIntegers.find(value);
        if (found == userIntegers.end())
            return std::nullopt;
        return found->second;
    }

    void writeUserInteger(UserValue value, std::int32_t number) override {
        userIntegers[value] = number;
    }
};

} // namespace platform
