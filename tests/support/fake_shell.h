#pragma once

#include "platform/shell.h"

#include <QStringList>

namespace platform {

// Records what would have been opened, in order.
class FakeShell final : public Shell {
public:
    QStringList openedUrls;
    QStringList openedFiles;

    void openUrl(const QString& text) override { openedUrls.append(text); }
    void openFile(const QString& path) override { openedFiles.append(path); }
};

} // namespace platform
