#include "platform/autostart.h"

#include "platform/desktop_entry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#include <utility>

namespace platform {
namespace {

const auto minimizedArgument = QStringLiteral("/min");

#ifdef Q_OS_WIN
const auto runKey =
    QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
const auto runValueName = QStringLiteral("Tavorin");

WriteResult resultOf(const QSettings& settings) {
    if (settings.status() == QSettings::NoError)
        return WriteResult::success();
    return WriteResult::failure(QStringLiteral("cannot change %1 in %2").arg(runValueName, runKey));
}
#endif

} // namespace

QString autostartCommandLine(const QString& programPath, bool minimized) {
    QString commandLine = u'"' + QDir::toNativeSeparators(programPath) + u'"';
    if (minimized)
        commandLine += u' ' + minimizedArgument;
    return commandLine;
}

SystemAutostart::SystemAutostart(QString programPath) : programPath_(std::move(programPath)) {}

QString SystemAutostart::desktopEntryPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/tavorin.desktop");
}

#ifdef Q_OS_WIN

AutostartState SystemAutostart::state() const {
    const QSettings run(runKey, QSettings::NativeFormat);
    const QVariant stored = run.value(runValueName);
    const QString commandLine =
        stored.typeId() == QMetaType::QString ? stored.toString() : QString();
    return {!commandLine.isEmpty(), commandLine.contains(minimizedArgument)};
}

WriteResult SystemAutostart::enable(bool minimized) {
    QSettings run(runKey, QSettings::NativeFormat);
    run.setValue(runValueName, autostartCommandLine(programPath_, minimized));
    run.sync();
    return resultOf(run);
}

WriteResult SystemAutostart::disable() {
    QSettings run(runKey, QSettings::NativeFormat);
    run.remove(runValueName);
    run.sync();
    return resultOf(run);
}

#else

AutostartState SystemAutostart::state() const {
    QFile file(desktopEntryPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    // A desktop session that switches the entry off marks it hidden rather than deleting it.
    if (desktop_entry::valueOf(text, QStringLiteral("Hidden")) == u"true")
        return {};
    const QStringList arguments =
        desktop_entry::splitExecLine(desktop_entry::valueOf(text, QStringLiteral("Exec")));
    if (arguments.isEmpty())
        return {};
    // The program path is left out: a folder such as /opt/minitools would count otherwise.
    bool minimized = false;
    for (qsizetype i = 1; i < arguments.size(); ++i)
        minimized = minimized || arguments.at(i).contains(minimizedArgument);
    return {true, minimized};
}

WriteResult SystemAutostart::enable(bool minimized) {
    QString exec = desktop_entry::quoteExecArgument(programPath_);
    if (minimized)
        exec += u' ' + minimizedArgument;
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Tavorin\n"
                                        "Exec=") +
                         desktop_entry::escapeString(exec) + u'\n';

    const QString path = desktopEntryPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return WriteResult::failure(QStringLiteral("cannot create the folder of %1").arg(path));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        return WriteResult::failure(
            QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    return WriteResult::success();
}

WriteResult SystemAutostart::disable() {
    QFile file(desktopEntryPath());
    if (!file.exists() || file.remove())
        return WriteResult::success();
    return WriteResult::failure(
        QStringLiteral("cannot remove %1: %2").arg(file.fileName(), file.errorString()));
}

#endif

} // namespace platform
