#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Whether the program is to start minimised: the first argument after the program name is
// exactly "/min", letter case included. Later arguments are ignored.
// arguments is QCoreApplication::arguments(), the program name first.
bool startsMinimized(const QStringList& arguments);

// The folder of the running program file, with a trailing path separator; needs a
// QCoreApplication.
QString programFolder();

} // namespace platform
