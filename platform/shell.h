#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace platform {

// The operating system's shell: it opens addresses in the browser or mail program and files in
// the program registered for them. Results are not reported; nothing visible happens when no
// program takes the request.
class Shell {
public:
    virtual ~Shell() = default;

    // Opens the text of a link as it is shown, e.g. "https://example.com" or "Mailto:a@b.de".
    virtual void openUrl(const QString& text) = 0;
    virtual void openFile(const QString& path) = 0;
};

// The address that a link's text stands for, or nothing when it is no web or mail address.
// A text without scheme ("www.example.com") is a web address, as the Windows shell takes it.
// Other schemes (file:, javascript:, ...) and local paths are refused: a link must not start
// a program or open a file.
std::optional<QUrl> linkUrl(const QString& text);

// The text the mail link opens: "Mailto:" with a capital M, then the address as shown.
QString mailLinkText(const QString& address);

// The help file "tavdata.chm" in the program's folder, which ends with a path separator.
QString helpFilePath(const QString& programFolder);

// QDesktopServices; needs a QGuiApplication for anything but registered URL handlers.
class DesktopShell final : public Shell {
public:
    void openUrl(const QString& text) override;
    // A missing file is passed over silently.
    void openFile(const QString& path) override;
};

} // namespace platform
