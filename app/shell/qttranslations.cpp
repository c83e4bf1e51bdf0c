/*
 * Loads two Qt catalogues independently, so one that is missing does not stop the other.
 */
#include "qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QStringList>
#include <QTranslator>

int installQtTranslations()
{
    const QString folder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    int installed = 0;
    for (const QString &name : {QStringLiteral("qtbase_zh_CN"), QStringLiteral("qtmultimedia_zh_CN")}) {
        auto *translator = new QTranslator(QCoreApplication::instance());
        // A translator that is installed lives on as the application object's child; one that
        // fails is deleted at once.
        if (translator->load(name, folder) && QCoreApplication::installTranslator(translator))
            ++installed;
        else
            delete translator;
    }
    return installed;
}
