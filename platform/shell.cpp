#include "platform/shell.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace platform {

std::optional<QUrl> linkUrl(const QString& text) {
    const QUrl url = QUrl::fromUserInput(text);
    // QUrl keeps schemes in lower case, so "Mailto:" arrives as "mailto".
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https" && scheme != u"mailto"))
        return std::nullopt;
    return url;
}

QString mailLinkText(const QString& address) {
    return QStringLiteral("Mailto:") + address;
}

QString helpFilePath(const QString& programFolder) {
    return programFolder + QStringLiteral("tavdata.chm");
}

void DesktopShell::openUrl(const QString& text) {
    if (const auto url = linkUrl(text))
        QDesktopServices::openUrl(*url);
}

void DesktopShell::openFile(const QString& path) {
    if (QFileInfo::exists(path))
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace platform
