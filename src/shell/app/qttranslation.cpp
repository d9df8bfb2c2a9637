#include "shell/app/qttranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool InstallQtTranslation()
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool base = false;
    // The multimedia catalogue holds the movie player's error texts.
    for (const char* name : {"qtbase_ja", "qtmultimedia_ja"}) {
        auto* translator = new QTranslator(QCoreApplication::instance());
        if (!translator->load(QString::fromLatin1(name), folder)) {
            delete translator;
            continue;
        }
        QCoreApplication::installTranslator(translator);
        if (qstrcmp(name, "qtbase_ja") == 0)
            base = true;
    }
    return base;
}
