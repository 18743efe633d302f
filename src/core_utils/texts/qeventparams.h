#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QVariant>

class IfApp;
class IfSchedulerEvent;

// Texts of scheduler actions carry %Name% placeholders that stand for facts about the triggering
// event. Parameter sets map a name to its value; description tables map a name to its help text.
using QEventParameters = QHash<QString, QVariant>;
using QEventParameterTexts = QHash<QString, QString>;

// "DeviceName" and "DeviceId", plus the three source parameters unless deviceOnly.
QEventParameterTexts eventParameterDescriptions(bool deviceOnly);

// The five event-source parameters; the device and source names come from the engine's device
// manager and are empty when the device or source is unknown (or there is no device manager).
QEventParameters eventParameters(
    IfApp* app, const QString& deviceId, const QString& sourceType, int sourceNumber);
// deviceOnly: name is a device identifier and only "DeviceName" and "DeviceId" are given; otherwise
// name is a channel name and the result is eventParameters of its device, type and number.
QEventParameters objectEventParameters(IfApp* app, const QString& name, bool deviceOnly);

// The six action parameters with their translated help texts.
QEventParameterTexts actionParameterDescriptions();
// Values at the given moment (local time); "EventName" only when an event is given.
QEventParameters actionParameters(const IfSchedulerEvent* event, const QDateTime& now);
QEventParameters actionParameters(const IfSchedulerEvent* event);

// Replaces the %Name% placeholders of text by their values in one pass from the start: inserted
// values are never searched again, so a value that holds "%" or a placeholder (an event's name, a
// camera's name) appears as it stands. A placeholder whose name has no valid value is removed.
QString substituteEventParameters(const QString& text, const QEventParameters& parameters);
