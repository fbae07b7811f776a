#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

namespace tavorin {

// The folders searched for Qt's own German texts, first match wins: "translations" beside the
// program (where the Windows installer puts them), then Qt's installed translations (Debian's
// qt6-translations-l10n).
QStringList qtTranslationFolders();

// Installs Qt's German texts (file dialog, edit menus, colour dialog, standard buttons) into the
// application. Returns the file loaded, or an empty string when none was found: Qt then keeps its
// English texts.
QString installQtGermanTexts(QCoreApplication& application);

} // namespace tavorin
