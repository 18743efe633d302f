#include "texts/qeventtexts.h"

#include "dvrevents/qdvreventsmessages.h"
#include "interfaces/ifdvreventinfo.h"
#include "channels/qchannelinfo.h"
#include "qcmdutils.h"
#include "qcoreutils.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QVector>

#include <algorithm>
#include <mutex>

namespace {
const char* const textContext = "QObject";

QString tr(const char* text) { return QCoreApplication::translate(textContext, text); }

struct TypeName
{
    int type;
    const char* name;
};

const TypeName builtInTypes[] = {
    { 1, QT_TRANSLATE_NOOP("QObject", "Configuration modified") },
    { 2, QT_TRANSLATE_NOOP("QObject", "System error") },
    { 3, QT_TRANSLATE_NOOP("QObject", "System event") },
    { 4, QT_TRANSLATE_NOOP("QObject", "LPR wanted cars") },
    { 10, QT_TRANSLATE_NOOP("QObject", "DVR report") },
    { 11, QT_TRANSLATE_NOOP("QObject", "System running") },
    { 12, QT_TRANSLATE_NOOP("QObject", "System crash") },
    { 13, QT_TRANSLATE_NOOP("QObject", "Backup") },
    { 14, QT_TRANSLATE_NOOP("QObject", "System clock") },
    { 15, QT_TRANSLATE_NOOP("QObject", "Media recording") },
    { 16, QT_TRANSLATE_NOOP("QObject", "DVR offline") },
    { 30, QT_TRANSLATE_NOOP("QObject", "Video signal lost") },
    { 32, QT_TRANSLATE_NOOP("QObject", "Video tampering detected") },
    { 40, QT_TRANSLATE_NOOP("QObject", "Input alarm") },
    { 50, QT_TRANSLATE_NOOP("QObject", "Output on") },
    { 70, QT_TRANSLATE_NOOP("QObject", "User logged on locally") },
    { 71, QT_TRANSLATE_NOOP("QObject", "Local login failure") },
    { 72, QT_TRANSLATE_NOOP("QObject", "User logged on by the network") },
    { 73, QT_TRANSLATE_NOOP("QObject", "Network login failure") },
    { 74, QT_TRANSLATE_NOOP("QObject", "Administrator logged on") },
    { 75, QT_TRANSLATE_NOOP("QObject", "Administrator login failure") },
    { 76, QT_TRANSLATE_NOOP("QObject", "User presence error") },
    { 90, QT_TRANSLATE_NOOP("QObject", "Access control") },
    { 91, QT_TRANSLATE_NOOP("QObject", "Package tracking") },
    { 100, QT_TRANSLATE_NOOP("QObject", "Alarm") },
    { 101, QT_TRANSLATE_NOOP("QObject", "Alarm modified") },
};

// Process-wide providers. Walks hold the lock so that a provider being unregistered is not asked
// any more once unregistration returns.
struct Providers
{
    std::mutex mutex;
    QVector<IfDvrEventInfo*> list;
};

Providers& providers()
{
    static Providers instance;
    return instance;
}

QString failureText(const char* format, const QDvrEvent& event)
{
    return tr(format).arg(event.data, QCmdUtils::statusText(int(event.flags)));
}

QString channelName(const QDvrEvent& event) { return QChannelInfo(event).name(); }
} // namespace

QString dvrEventTypeName(int type)
{
    for (const TypeName& entry : builtInTypes) {
        if (entry.type == type)
            return tr(entry.name);
    }
    Providers& registry = providers();
    std::lock_guard<std::mutex> lock(registry.mutex);
    for (IfDvrEventInfo* provider : qAsConst(registry.list)) {
        const QString name = provider->typeName(type);
        if (!name.isEmpty())
            return name;
    }
    return QString();
}

QString dvrEventSeverityName(int severity)
{
    static const char* const names[] = {
        QT_TRANSLATE_NOOP("QObject", "Report"),
        QT_TRANSLATE_NOOP("QObject", "Normal"),
        QT_TRANSLATE_NOOP("QObject", "Warning"),
        QT_TRANSLATE_NOOP("QObject", "Critical"),
    };
    return severity >= 0 && severity < int(std::size(names)) ? tr(names[severity]) : QString();
}

QString serverTypeName(int type)
{
    static const char* const names[] = {
        QT_TRANSLATE_NOOP("QObject", "Active"),
        QT_TRANSLATE_NOOP("QObject", "Passive"),
        QT_TRANSLATE_NOOP("QObject", "Vantor"),
    };
    return type >= 0 && type < int(std::size(names)) ? tr(names[type]) : QString();
}

QString dvrEventDescription(const QDvrEvent& event)
{
    if (!event.message.isEmpty())
        return translateObjectText(event.message);
    if (event.type == 1 && event.flags > 0) {
        if (event.flags == 1)
            return tr(QT_TRANSLATE_NOOP("QObject", "Configuration changed: %1")).arg(event.data);
        return failureText(QT_TRANSLATE_NOOP("QObject", "Configuration change failed! (%1) - %2"), event);
    }
    if (event.type == 3 && event.flags > 0) {
        if (event.flags != 1)
            return failureText(QT_TRANSLATE_NOOP("QObject", "Operation failed! (%1) - %2"), event);
        if (event.data == QLatin1String("SetOutput")) {
            return event.value != 0 ? tr(QT_TRANSLATE_NOOP("QObject", "Output switched on"))
                                    : tr(QT_TRANSLATE_NOOP("QObject", "Output switched off"));
        }
        return tr(QT_TRANSLATE_NOOP("QObject", "%1: %2)")).arg(event.data, QString::number(event.value));
    }
    if (event.type == 15) {
        return event.value != 0 ? tr(QT_TRANSLATE_NOOP("QObject", "Recording enabled"))
                                : tr(QT_TRANSLATE_NOOP("QObject", "Recording disabled"));
    }
    return dvrEventTypeName(event.type);
}

QString dvrEventIconName(const QDvrEvent& event)
{
    QString name;
    QString suffix;
    const QLatin1String error("error");
    const QLatin1String warning("warning");
    switch (event.type) {
    case 1:
        name = QStringLiteral("config");
        if (event.flags >= 2)
            suffix = error;
        break;
    case 2:
        name = error;
        break;
    case 3:
        name = event.dvrId;
        if (event.flags > 0) {
            name = QStringLiteral("request");
            if (event.flags >= 2)
                suffix = error;
        }
        if (!event.sourceType.isEmpty()) {
            name = channelName(event);
            if (event.value == 1)
                name.prepend(QLatin1String("on_"));
        }
        break;
    case 4:
        name = QStringLiteral("lpr");
        suffix = warning;
        break;
    case 10:
        name = QStringLiteral("info");
        break;
    case 11:
        name = QStringLiteral("play");
        break;
    case 12:
        name = QStringLiteral("debug");
        break;
    case 13:
        name = QStringLiteral("backup");
        break;
    case 14:
        name = QStringLiteral("time");
        break;
    case 15:
        name = event.value != 0 ? QStringLiteral("circle_red") : QStringLiteral("circle_gray");
        break;
    case 16:
        name = event.dvrId;
        suffix = QStringLiteral("unc");
        break;
    case 30:
    case 32:
        name = channelName(event);
        suffix = warning;
        break;
    case 40:
        name = QLatin1String("on_") + channelName(event);
        break;
    case 50:
        name = channelName(event);
        break;
    case 70:
    case 72:
    case 101:
        name = QStringLiteral("user");
        break;
    case 71:
    case 73:
    case 76:
        name = QStringLiteral("user");
        suffix = warning;
        break;
    case 74:
        name = QStringLiteral("administrator");
        break;
    case 75:
        name = QStringLiteral("administrator");
        suffix = warning;
        break;
    case 90:
        name = QStringLiteral("access_control");
        break;
    case 91:
        name = QStringLiteral("packages");
        break;
    case 100:
        if (event.severity == 3)
            name = error;
        else if (event.severity == 2)
            name = warning;
        break;
    default:
        break;
    }
    if (name.isEmpty()) {
        const QChannelInfo channel(event);
        if (channel.isValid())
            name = channel.name();
    }
    if (name.isEmpty() && event.severity == 3)
        name = error;
    if (name.isEmpty())
        name = QStringLiteral("message");
    if (suffix.isEmpty())
        return name;
    return QLatin1Char('_') + suffix + QLatin1Char('_') + name;
}

QList<int> dvrEventTypes()
{
    QList<int> types { 1, 2, 3, 4, 10, 11, 12, 13, 14, 15, 16, 30, 32, 50, 40, 70, 71, 72, 73, 74, 75, 76, 90,
        91, 100 };
    Providers& registry = providers();
    std::lock_guard<std::mutex> lock(registry.mutex);
    for (IfDvrEventInfo* provider : qAsConst(registry.list))
        types += provider->types();
    return types;
}

QList<int> dvrEventTypesForSource(const QString& sourceType)
{
    if (sourceType.isEmpty())
        return { 1, 2, 3, 4, 10, 11, 12, 13, 14, 15, 16, 70, 71, 72, 73, 74, 75, 76, 90, 91, 100 };
    QList<int> types { 1, 2, 3 };
    if (sourceType == QLatin1String("video"))
        types << 4 << 30 << 32;
    else if (sourceType == QLatin1String("output"))
        types << 50;
    else if (sourceType == QLatin1String("input"))
        types << 40;
    Providers& registry = providers();
    std::lock_guard<std::mutex> lock(registry.mutex);
    for (IfDvrEventInfo* provider : qAsConst(registry.list))
        types += provider->types(sourceType);
    return types;
}

bool isGeneralEventType(int type)
{
    switch (type) {
    case 30:
    case 32:
    case 40:
    case 50:
        return false;
    default:
        return type < 70 || type > 76;
    }
}

void registerDvrEventInfo(IfDvrEventInfo* provider)
{
    if (!provider)
        return;
    Providers& registry = providers();
    std::lock_guard<std::mutex> lock(registry.mutex);
    if (!registry.list.contains(provider))
        registry.list.append(provider);
}

void unregisterDvrEventInfo(IfDvrEventInfo* provider)
{
    if (!provider)
        return;
    Providers& registry = providers();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.list.removeAll(provider);
}
