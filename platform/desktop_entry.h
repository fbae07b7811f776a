#pragma once

#include <QString>
#include <QStringList>

// The parts of the freedesktop.org Desktop Entry format that an autostart entry needs. A value
// goes through two layers: the Exec quoting of each argument, then the escaping of the whole
// value as a string of the file. Reading undoes them in the opposite order.
namespace platform::desktop_entry {

// One argument of an Exec line, always in double quotes, so that no blank or special character
// of the argument can split it or reach a shell; percent signs are doubled, since a lone one
// starts a field code.
QString quoteExecArgument(const QString& argument);

// The Exec line as arguments again: percent signs undoubled, quotes and their escapes removed.
QStringList splitExecLine(const QString& execLine);

// The string escapes of a value in the file: \\, \n, \t, \r, and \s for blanks.
QString escapeString(const QString& text);
QString unescapeString(const QString& value);

// The unescaped value of `key` in the [Desktop Entry] group of a file's text; empty when absent.
QString valueOf(const QString& fileText, const QString& key);

} // namespace platform::desktop_entry
