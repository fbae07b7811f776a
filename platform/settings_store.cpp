#include "platform/settings_store.h"

#include <QSettings>
#include <QVariant>

#include <memory>

namespace platform {
namespace {

const auto databaseFolderName = QStringLiteral("DBPath");

std::unique_ptr<QSettings> openMachineSettings() {
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(
        QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Orlandis\\Tavorin"), QSettings::NativeFormat);
#else
    // Fallbacks stay on so that every folder of XDG_CONFIG_DIRS is searched, in its order;
    // writes go to the first one.
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::SystemScope,
                                       QStringLiteral("Orlandis"), QStringLiteral("Tavorin"));
#endif
}

std::unique_ptr<QSettings> openUserSettings() {
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(
        QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\Orlandis\\Tavorin"), QSettings::NativeFormat);
#else
    auto settings =
        std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                    QStringLiteral("Orlandis"), QStringLiteral("Tavorin"));
    // Per-user values belong to the user alone; a machine-wide file must not stand in for them.
    settings->setFallbacksEnabled(false);
    return settings;
#endif
}

std::optional<std::int32_t> integerFrom(const QVariant& stored) {
    switch (stored.typeId()) {
    case QMetaType::Int:
        return stored.toInt();
    case QMetaType::UInt:
        // A DWORD above 0x7FFFFFFF is a negative 32-bit integer to the program.
        return static_cast<std::int32_t>(stored.toUInt());
#ifndef Q_OS_WIN
    case QMetaType::QString: {
        // The configuration files hold every number as text. In the registry a string value is
        // not an integer, whatever it says.
        bool ok = false;
        const int number = stored.toString().toInt(&ok, 10);
        if (ok)
            return number;
        return std::nullopt;
    }
#endif
    default:
        return std::nullopt;
    }
}

} // namespace

QString userValueName(UserValue value) {
    switch (value) {
    case UserValue::Style:
        return QStringLiteral("Style");
    case UserValue::Top:
        return QStringLiteral("Top");
    case UserValue::Left:
        return QStringLiteral("Left");
    case UserValue::Width:
        return QStringLiteral("Width");
    case UserValue::Height:
        return QStringLiteral("Height");
    case UserValue::ShowNewMessages:
        return QStringLiteral("ShowNewMessages");
    }
    return {};
}

std::int32_t readStyle(const SettingsStore& store) {
    return store.readUserInteger(UserValue::Style).value_or(defaultStyle);
}

std::int32_t readWindowTop(const SettingsStore& store) {
    return store.readUserInteger(UserValue::Top).value_or(defaultWindowTop);
}

std::int32_t readWindowLeft(const SettingsStore& store) {
    return store.readUserInteger(UserValue::Left).value_or(defaultWindowLeft);
}

bool readShowNewMessages(const SettingsStore& store) {
    return store.readUserInteger(UserValue::ShowNewMessages).value_or(0) != 0;
}

std::optional<std::int32_t> readWindowWidth(const SettingsStore& store) {
    return store.readUserInteger(UserValue::Width);
}

std::optional<std::int32_t> readWindowHeight(const SettingsStore& store) {
    return store.readUserInteger(UserValue::Height);
}

QString RegistrySettingsStore::readDatabaseFolder() const {
    const auto settings = openMachineSettings();
    const QVariant stored = settings->value(databaseFolderName);
    if (stored.typeId() != QMetaType::QString)
        return {};
    return stored.toString();
}

WriteResult RegistrySettingsStore::writeDatabaseFolder(const QString& folder) {
    const auto settings = openMachineSettings();
    // isWritable() is not asked first: it creates the folder of the file as a side effect.
    settings->setValue(databaseFolderName, folder);
    settings->sync();
    switch (settings->status()) {
    case QSettings::NoError:
        return WriteResult::success();
    case QSettings::AccessError:
        return WriteResult::failure(QStringLiteral("no permission to write %1 in %2")
                                        .arg(databaseFolderName, settings->fileName()));
    case QSettings::FormatError:
        return WriteResult::failure(
            QStringLiteral("%1 is not a valid settings store").arg(settings->fileName()));
    }
    return WriteResult::failure(
        QStringLiteral("unknown error writing %1").arg(settings->fileName()));
}

std::optional<std::int32_t> RegistrySettingsStore::readUserInteger(UserValue value) const {
    const auto settings = openUserSettings();
    return integerFrom(settings->value(userValueName(value)));
}

void RegistrySettingsStore::writeUserInteger(UserValue value, std::int32_t number) {
    const auto settings = openUserSettings();
    // An int, so that the registry receives a DWORD rather than a string.
    settings->setValue(userValueName(value), static_cast<int>(number));
}

} // namespace platform
