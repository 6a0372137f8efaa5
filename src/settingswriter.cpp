// Settings written at once, and told when they cannot be: the settings elements' changes reach the
// file a moment after they are made, and each write is followed by a check that it could land.
#include "settingswriter.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QTemporaryFile>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>

namespace {

bool isNativeSettingsClass(const char *className)
{
    return qstrcmp(className, "QQmlSettings") == 0 || qstrcmp(className, "QQmlSettingsLabs") == 0;
}

// The file a path names, its links followed, even where the last one leads nowhere.
QString linkTarget(const QString &path)
{
    QFileInfo file(path);
    for (int hops = 0; file.isSymLink() && hops < 32; ++hops)
        file = QFileInfo(file.symLinkTarget());
    return file.absoluteFilePath();
}

} // namespace

SettingsWriter::SettingsWriter(const QString &iniFilePath, QObject *parent)
    : QObject(parent)
    , m_iniFilePath(iniFilePath)
    , m_flushTimer(new QTimer(this))
{
    m_flushTimer->setSingleShot(true);
    m_flushTimer->setInterval(flushDelayMs);
    connect(m_flushTimer, &QTimer::timeout, this, &SettingsWriter::flush);
    checkFile();
}

bool SettingsWriter::isSettingsElement(const QObject *object)
{
    return object->inherits("QQmlSettings") || object->inherits("QQmlSettingsLabs");
}

// A settings element keeps its changes until its write timer fires; firing the timer now makes
// it write exactly those, as it would have done a moment later.
void SettingsWriter::writeNow(QObject *settingsElement)
{
    QAbstractEventDispatcher *dispatcher
        = QAbstractEventDispatcher::instance(settingsElement->thread());
    if (!dispatcher)
        return;
    const QList<QAbstractEventDispatcher::TimerInfo> timers
        = dispatcher->registeredTimers(settingsElement);
    if (timers.isEmpty())
        return;
    for (const QAbstractEventDispatcher::TimerInfo &timer : timers) {
        QTimerEvent event(timer.timerId);
        QCoreApplication::sendEvent(settingsElement, &event);
    }
    QMetaObject::invokeMethod(settingsElement, "sync");
}

// The element's own properties are those its document declares (the aliases of the kept values),
// after those of the native settings class.
void SettingsWriter::watch(QObject *settingsElement)
{
    if (!settingsElement)
        return;
    const QMetaObject *native = settingsElement->metaObject();
    while (native && !isNativeSettingsClass(native->className()))
        native = native->superClass();
    if (!native)
        return;
    const QMetaObject *meta = settingsElement->metaObject();
    const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("schedule()"));
    for (int i = native->propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (property.hasNotifySignal())
            connect(settingsElement, property.notifySignal(), this, slot);
    }
}

void SettingsWriter::schedule()
{
    QObject *element = sender();
    if (!element)
        return;
    if (std::find(m_pending.begin(), m_pending.end(), element) == m_pending.end())
        m_pending.emplace_back(element);
    if (!m_flushTimer->isActive())
        m_flushTimer->start();
}

void SettingsWriter::flush()
{
    const std::vector<QPointer<QObject>> pending = std::move(m_pending);
    m_pending.clear();
    for (const QPointer<QObject> &element : pending) {
        if (element)
            writeNow(element);
    }
    checkFile();
}

void SettingsWriter::checkFile()
{
    const QString reason = saveProblem(m_iniFilePath);
    const QString problem = reason.isEmpty()
        ? QString()
        : QCoreApplication::translate("SettingsWriter", "Changes cannot be saved to %1: %2")
              .arg(QDir::toNativeSeparators(m_iniFilePath), reason);
    if (problem == m_problem)
        return;
    m_problem = problem;
    if (!problem.isEmpty())
        qWarning().noquote() << problem;
    emit problemChanged();
}

QString SettingsWriter::saveProblem(const QString &iniFilePath)
{
    const QString target = linkTarget(iniFilePath);
    const QFileInfo file(target);
    // Saving makes the folder of a file named directly, not of a link's target.
    if (!file.dir().exists() && (target != QFileInfo(iniFilePath).absoluteFilePath()))
        return QCoreApplication::translate("SettingsWriter", "it is a link to %1, whose folder does not exist")
            .arg(QDir::toNativeSeparators(target));
    if (!file.dir().exists() && !QDir().mkpath(file.absolutePath()))
        return QCoreApplication::translate("SettingsWriter", "its folder cannot be made");
    if (file.exists() && !file.isFile())
        return QCoreApplication::translate("SettingsWriter", "it is not a file");
    if (file.exists() && file.size() > maximumFileSize)
        return QCoreApplication::translate("SettingsWriter", "it is larger than 1 MB, so it is left as it is");
    // Saving writes a new copy beside the file, then puts it in the file's place.
    QTemporaryFile copy(file.dir().filePath(QStringLiteral(".%1.XXXXXX").arg(file.fileName())));
    if (!copy.open())
        return QCoreApplication::translate("SettingsWriter", "its folder cannot be written (%1)").arg(copy.errorString());
    const QByteArray room(int(std::max<qint64>(4096, file.size() + 4096)), '\n');
    if (copy.write(room) != room.size() || !copy.flush())
        return QCoreApplication::translate("SettingsWriter", "there is no room for it (%1)").arg(copy.errorString());
    copy.close();
    if (file.exists()) {
        QFile existing(target);
        if (!existing.open(QIODevice::ReadWrite))
            return QCoreApplication::translate("SettingsWriter", "it cannot be written (%1)").arg(existing.errorString());
    }
    return {};
}
