// The clock's command line: its options, and whether an answer to it needs a window at all.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

class CommandLine
{
public:
    // The help gives this description of the program under its usage line.
    explicit CommandLine(const QString &description);

    // Reads the arguments (the program's name first). Help, the version and an error are
    // answered as Qt answers them, the help in the clock's own layout (helptext.h): the version
    // and errors end the process there, the help returns the exit code; otherwise there is
    // nothing to answer and the clock runs.
    std::optional<int> answer(const QStringList &arguments);

    // The locale option's value, once read, where it was given.
    std::optional<QString> locale() const;

    // The locale the user interface speaks: the locale option's value among these arguments (the
    // program's name first) where it is given, else the system's (LANG, LC_ALL). Needs no
    // application object, so the catalogues can be installed before the options' texts are made.
    static QLocale localeIn(const QStringList &arguments);

    // Whether the clock runs with these arguments, as the program was given them, with the
    // options of Qt's GUI application still among them: false where they ask for help or the
    // version or the parser refuses them, which is answered without a window. Needs no
    // application object, so it can be asked before one is made.
    static bool runsWith(const QStringList &arguments);

private:
    QCommandLineParser parser;
    QCommandLineOption localeOption;
    QCommandLineOption helpOption;
    QCommandLineOption versionOption;
};

// The arguments without the options that Qt's GUI application and its platform plugins take from
// the command line (-platform, -qwindowgeometry, -display, ...), as the clock's parser gets them
// once the GUI application has been made.
QStringList withoutGuiApplicationOptions(const QStringList &arguments);
