#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

class IfDvrEventInfo;
struct QDvrEvent;

// The vocabulary shown for system events: type names, severities, descriptions, icon names and the
// type lists offered per source type. Every text is translated in the default context.

// Built-in types by name; any other code is asked of the registered providers in registration order,
// the first non-empty name winning. Empty when nobody knows the code.
QString dvrEventTypeName(int type);
// 0 "Report", 1 "Normal", 2 "Warning", 3 "Critical"; empty otherwise.
QString dvrEventSeverityName(int severity);
// 0 "Active", 1 "Passive", 2 the central server's product name; empty otherwise.
QString serverTypeName(int type);

// The event's own message (translated) when it has one, else a text built from its type, flags,
// value and data.
QString dvrEventDescription(const QDvrEvent& event);
// An icon name, or "_<suffix>_<name>" where a second icon (error, warning, ...) goes over the first.
QString dvrEventIconName(const QDvrEvent& event);

// Every built-in type followed by the types of all providers.
QList<int> dvrEventTypes();
// The types offered for a source type: for an empty one the built-in device-wide types only;
// otherwise 1, 2, 3, the source type's own built-in types and then the providers' types for it.
QList<int> dvrEventTypesForSource(const QString& sourceType);
// False for the types of channels and logins (30, 32, 40, 50, 70 to 76).
bool isGeneralEventType(int type);

// Adds a provider to the process-wide list; null and a provider already registered are ignored. The
// provider is not owned.
void registerDvrEventInfo(IfDvrEventInfo* provider);
// Takes a provider out of the list, so that its owner may delete it; waits for any walk of the list
// that is asking it. Whoever registered a provider unregisters it before deleting it.
void unregisterDvrEventInfo(IfDvrEventInfo* provider);
