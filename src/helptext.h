// The command-line help, laid out to read the same in a console and in a Windows message box.
#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>

// The help for the program at programPath: the usage line with the program's file name, the
// description, then each option's names on a line of their own with its description indented on
// the next, and at the end the folder the program is in, on a line of its own. No line relies on
// columns lined up in a fixed-width font: a message box shows proportional type and wraps long
// lines wherever they no longer fit.
QString helpText(const QString &programPath, const QString &description,
    const QList<QCommandLineOption> &options);

// Shows the help as Qt shows its own: in a message box on Windows when the program has no console
// and no standard handles of its caller, else on standard output.
void showHelpText(const QString &text);
