#pragma once

#include <QtCore/QString>

class HuxInterface;
class IfDvrController;
class QTreeWidgetItem;
struct QDvrEvent;

// The row of one system event as the live view and the browser show it: ten columns (id, message,
// server, source, user, type, severity, begin, end, duration), icons and the severity colour of the
// message cell.
namespace QDvrEventItem {

enum Column { Id, Message, Dvr, Source, User, Type, Severity, Begin, End, Duration, ColumnCount };

// The header texts and icons of the ten columns.
void setupHeader(QTreeWidgetItem* header);
// The display name of a server or device: the device manager's, else the controller's record's,
// else "..."; a sub-device "subdevice.<name>.<parent>" with both parts set reads the parent's name,
// " - " and its own.
QString dvrName(HuxInterface* app, IfDvrController* controller, const QString& id);
void fill(QTreeWidgetItem* item, const QDvrEvent& event, HuxInterface* app, IfDvrController* controller);

} // namespace QDvrEventItem
