// The clock's command line: its options, and whether an answer to it needs a window at all.
#include "commandline.h"

#include "helptext.h"

#include <QCoreApplication>

namespace {

// The options of QGuiApplication and of its X11 platform, as their documentation lists them,
// those that take a value and those that stand alone; "-name=value" is a form of the former.
const QStringList guiOptionsWithValue { QStringLiteral("-platform"),
    QStringLiteral("-platformpluginpath"), QStringLiteral("-platformtheme"),
    QStringLiteral("-plugin"), QStringLiteral("-qwindowgeometry"), QStringLiteral("-qwindowicon"),
    QStringLiteral("-qwindowtitle"), QStringLiteral("-session"), QStringLiteral("-display"),
    QStringLiteral("-geometry"), QStringLiteral("-title"), QStringLiteral("-icon"),
    QStringLiteral("-name"), QStringLiteral("-visual") };
const QStringList guiOptionsAlone { QStringLiteral("-reverse"), QStringLiteral("-testability"),
    QStringLiteral("-nograb"), QStringLiteral("-dograb") };

} // namespace

QStringList withoutGuiApplicationOptions(const QStringList &arguments)
{
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (i == 0) {
            kept << argument;
            continue;
        }
        // Everything after "--" is the program's.
        if (argument == QLatin1String("--")) {
            kept << arguments.mid(i);
            break;
        }
        const QString name = argument.section(QLatin1Char('='), 0, 0);
        if (argument.startsWith(QLatin1String("-qmljsdebugger="))
            || guiOptionsAlone.contains(argument))
            continue;
        if (guiOptionsWithValue.contains(name)) {
            if (name == argument)
                ++i; // the value is the next argument
            continue;
        }
        kept << argument;
    }
    return kept;
}

CommandLine::CommandLine(const QString &description)
    : localeOption(QStringLiteral("locale"),
        QCoreApplication::translate("CommandLine", "Locale to be used in the user interface"),
        QStringLiteral("locale"))
    , helpOption(QStringLiteral("help"))
    , versionOption(QStringLiteral("version"))
{
    parser.setApplicationDescription(description);
    parser.addOption(localeOption);
    helpOption = parser.addHelpOption();
    versionOption = parser.addVersionOption();
}

std::optional<int> CommandLine::answer(const QStringList &arguments)
{
    // Qt's own help lines its descriptions up in columns of a fixed-width font, which a Windows
    // message box does not have; errors and the version are Qt's.
    if (parser.parse(arguments) && parser.isSet(helpOption)) {
        showHelpText(helpText(QCoreApplication::applicationFilePath(),
            parser.applicationDescription(), { localeOption, helpOption, versionOption }));
        return 0;
    }
    parser.process(arguments);
    return std::nullopt;
}

std::optional<QString> CommandLine::locale() const
{
    if (!parser.isSet(localeOption))
        return std::nullopt;
    return parser.value(localeOption);
}

QLocale CommandLine::localeIn(const QStringList &arguments)
{
    CommandLine line { QString() };
    line.parser.parse(withoutGuiApplicationOptions(arguments));
    if (const std::optional<QString> name = line.locale())
        return QLocale(*name);
    return QLocale::system();
}

bool CommandLine::runsWith(const QStringList &arguments)
{
    CommandLine line { QString() };
    return line.parser.parse(withoutGuiApplicationOptions(arguments))
        && !line.parser.isSet(line.helpOption) && !line.parser.isSet(line.versionOption);
}
