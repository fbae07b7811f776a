#pragma once

#include <QString>

// The configuration folders of the test run. Before the first test, HOME, XDG_CONFIG_HOME and
// XDG_CONFIG_DIRS are pointed into one temporary folder, so that no test reads or writes the
// real user's or machine's configuration. It is done once per process because QSettings
// reads those variables only once.
struct ConfigFolders {
    QString home;
    QString userConfig;   // XDG_CONFIG_HOME
    QString firstSystem;  // first entry of XDG_CONFIG_DIRS
    QString secondSystem; // second entry
};

const ConfigFolders& configFolders();

// Writes a file, creating its folder, with a modification time of its own: QSettings keeps
// parsed files and reuses them while size and time stay the same.
void writeConfigFile(const QString& path, const QByteArray& content);
void removeConfigFile(const QString& path);
