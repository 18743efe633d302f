#include "texts/qeventparams.h"

#include "ifapp.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifschedulerevent.h"
#include "channels/qchannelinfo.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QRegularExpression>

namespace {
// Past this size a value is dropped instead of being inserted.
constexpr int maxSubstitutedLength = 1 << 20;

const char* const translationContext = "QEventParams";
} // namespace

QEventParameterTexts eventParameterDescriptions(bool deviceOnly)
{
    // Shown as they stand, untranslated.
    QEventParameterTexts texts;
    texts.insert(QStringLiteral("DeviceName"), QStringLiteral("Server name"));
    texts.insert(QStringLiteral("DeviceId"), QStringLiteral("Server ID"));
    if (!deviceOnly) {
        texts.insert(QStringLiteral("SourceType"), QStringLiteral("Source type ( video, audio etc )"));
        texts.insert(QStringLiteral("SourceNumber"), QStringLiteral("Source number ( camera number etc )"));
        texts.insert(QStringLiteral("SourceName"),
            QStringLiteral("Source name ( camera name, alarm input name etc. ) "));
    }
    return texts;
}

namespace {
IfDeviceManager* deviceManager(IfApp* app) { return app ? app->devices() : nullptr; }

QEventParameters deviceParameters(IfDeviceManager* devices, const QString& deviceId)
{
    QEventParameters values;
    values.insert(QStringLiteral("DeviceName"), devices ? devices->deviceText(deviceId) : QString());
    values.insert(QStringLiteral("DeviceId"), deviceId);
    return values;
}
} // namespace

QEventParameters eventParameters(
    IfApp* app, const QString& deviceId, const QString& sourceType, int sourceNumber)
{
    IfDeviceManager* devices = deviceManager(app);
    QEventParameters values = deviceParameters(devices, deviceId);
    values.insert(QStringLiteral("SourceType"), sourceType);
    values.insert(QStringLiteral("SourceNumber"), sourceNumber);
    values.insert(QStringLiteral("SourceName"),
        devices ? devices->channelName(deviceId, sourceType, sourceNumber) : QString());
    return values;
}

QEventParameters objectEventParameters(IfApp* app, const QString& name, bool deviceOnly)
{
    IfDeviceManager* devices = deviceManager(app);
    if (deviceOnly)
        return deviceParameters(devices, name);
    const QChannelInfo info = devices ? devices->channelInfo(name) : QChannelInfo(name);
    return eventParameters(app, info.device, info.type, info.number);
}

QEventParameterTexts actionParameterDescriptions()
{
    static const struct
    {
        const char* name;
        const char* text;
    } entries[] = {
        { "EventName", QT_TRANSLATE_NOOP("QEventParams", "Name of event which triggered this action.") },
        { "Date", QT_TRANSLATE_NOOP("QEventParams", "Current date in text format.") },
        { "Time", QT_TRANSLATE_NOOP("QEventParams", "Current time in text format.") },
        { "DateNumeric", QT_TRANSLATE_NOOP("QEventParams", "Current date: year-month-day") },
        { "TimeNumeric", QT_TRANSLATE_NOOP("QEventParams", "Current time: hour-minute-second") },
        { "Percent", QT_TRANSLATE_NOOP("QEventParams", "Percent % character.") },
    };
    QEventParameterTexts texts;
    for (const auto& entry : entries)
        texts.insert(QLatin1String(entry.name), QCoreApplication::translate(translationContext, entry.text));
    return texts;
}

QEventParameters actionParameters(const IfSchedulerEvent* event, const QDateTime& now)
{
    const QDateTime local = now.toLocalTime();
    QEventParameters values;
    if (event)
        values.insert(QStringLiteral("EventName"), event->description());
    values.insert(QStringLiteral("Date"), local.date().toString());
    values.insert(QStringLiteral("Time"), local.time().toString(QStringLiteral("HH:mm:ss")));
    values.insert(QStringLiteral("DateNumeric"), local.date().toString(QStringLiteral("yyyy-MM-dd")));
    values.insert(QStringLiteral("TimeNumeric"), local.time().toString(QStringLiteral("HH-mm-ss")));
    values.insert(QStringLiteral("Percent"), QStringLiteral("%"));
    return values;
}

QEventParameters actionParameters(const IfSchedulerEvent* event)
{
    return actionParameters(event, QDateTime::currentDateTime());
}

QString substituteEventParameters(const QString& text, const QEventParameters& parameters)
{
    static const QRegularExpression placeholder(
        QStringLiteral("%(\\w+)%"), QRegularExpression::UseUnicodePropertiesOption);
    // One pass over the template: a value is inserted as it stands and never searched again, so an
    // event named "50% %Time%" keeps its name.
    QString result;
    int from = 0;
    QRegularExpressionMatchIterator matches = placeholder.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        result += text.midRef(from, match.capturedStart() - from);
        from = match.capturedEnd();
        const QVariant value = parameters.value(match.captured(1));
        // Without a valid value the placeholder goes.
        if (!value.isValid())
            continue;
        const QString replacement = value.toString();
        // Values are bounded by the texts they come from; the whole stays bounded too.
        if (result.size() + replacement.size() <= maxSubstitutedLength)
            result += replacement;
    }
    result += text.midRef(from);
    return result;
}
