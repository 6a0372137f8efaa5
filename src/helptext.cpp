// The command-line help, laid out to read the same in a console and in a Windows message box.
#include "helptext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

QString helpText(const QString &programPath, const QString &description,
    const QList<QCommandLineOption> &options)
{
    const QFileInfo program(programPath);
    QStringList lines;
    lines << QCoreApplication::translate("HelpText", "Usage: %1 [options]").arg(program.fileName());
    if (!description.isEmpty())
        lines << description;
    lines << QString() << QCoreApplication::translate("HelpText", "Options:");
    for (const QCommandLineOption &option : options) {
        if (option.flags() & QCommandLineOption::HiddenFromHelp)
            continue;
        QStringList names;
        for (const QString &name : option.names())
            names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        QString line = QStringLiteral("  ") + names.join(QStringLiteral(", "));
        if (!option.valueName().isEmpty())
            line += QStringLiteral(" <%1>").arg(option.valueName());
        lines << line;
        if (!option.description().isEmpty())
            lines << QStringLiteral("      ") + option.description();
    }
    if (!program.path().isEmpty()) {
        lines << QString() << QCoreApplication::translate("HelpText", "%1 is in the folder:").arg(program.fileName())
              << QStringLiteral("  ") + QDir::toNativeSeparators(program.absolutePath());
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

#ifdef Q_OS_WIN
namespace {

// As Qt decides for its own messages: the standard handles where there is a console or where the
// caller gave the program its own (QProcess, a redirection), else a message box.
bool showInMessageBox()
{
    if (GetConsoleWindow())
        return false;
    STARTUPINFOW startupInfo = {};
    startupInfo.cb = sizeof(startupInfo);
    GetStartupInfoW(&startupInfo);
    return !(startupInfo.dwFlags & STARTF_USESTDHANDLES);
}

} // namespace
#endif

void showHelpText(const QString &text)
{
#ifdef Q_OS_WIN
    if (showInMessageBox()) {
        const QString title = QCoreApplication::applicationName();
        MessageBoxW(nullptr, reinterpret_cast<const wchar_t *>(text.utf16()),
            reinterpret_cast<const wchar_t *>(title.utf16()),
            MB_OK | MB_TOPMOST | MB_SETFOREGROUND | MB_ICONINFORMATION);
        return;
    }
#endif
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}
