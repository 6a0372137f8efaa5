// The catalogues of the user's language: the clock's own, compiled into the program, and Qt's.
#pragma once

#include <QLocale>

class QCoreApplication;

// Installs on the application the clock's catalogue for the locale's languages and Qt's own
// (its dialogs' and the command line's texts) where the system has them. Languages without a
// catalogue keep the English texts.
void installTranslations(QCoreApplication *app, const QLocale &locale);
