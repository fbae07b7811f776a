#include "platform/program_arguments.h"

#include <QCoreApplication>
#include <QDir>

namespace platform {

bool startsMinimized(const QStringList& arguments) {
    return arguments.size() >= 2 && arguments.at(1) == u"/min";
}

QString programFolder() {
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + u'/');
}

} // namespace platform
