// The catalogues of the user's language: the clock's own, compiled into the program, and Qt's.
#include "translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>

void installTranslations(QCoreApplication *app, const QLocale &locale)
{
    // The clock's catalogues lie in the resources as tavrel_<language>.qm.
    auto *own = new QTranslator(app);
    if (own->load(locale, QStringLiteral("tavrel"), QStringLiteral("_"), QStringLiteral(":/i18n")))
        QCoreApplication::installTranslator(own);
    else
        delete own;
    // Qt's catalogue (qt_<language>.qm) gathers those of its modules: the command line's texts
    // (qtbase) and Qt Quick's file dialog (qtdeclarative).
    auto *qt = new QTranslator(app);
    if (qt->load(locale, QStringLiteral("qt"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
}
