/*
 * Loads one translation catalogue from Qt's folder and registers it with the application.
 */
#include "QtTurkish.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace sarkova {

bool installQtTurkish(QCoreApplication& app)
{
    // Parented to app, since installTranslator stores just the pointer.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_tr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace sarkova
