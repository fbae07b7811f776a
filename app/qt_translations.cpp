#include "app/qt_translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tavorin {

QStringList qtTranslationFolders() {
    return {QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

QString installQtGermanTexts(QCoreApplication& application) {
    // The program speaks German whatever the desktop's language, so the catalogue is named, not
    // taken from the system locale.
    const QLocale german(QLocale::German, QLocale::Germany);
    for (const QString& folder : qtTranslationFolders()) {
        auto* translator = new QTranslator(&application);
        if (translator->load(german, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
            return translator->filePath();
        }
        delete translator;
    }
    return {};
}

} // namespace tavorin
