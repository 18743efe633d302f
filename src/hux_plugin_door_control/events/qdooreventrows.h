#pragma once

#include "door/qdoormessages.h"
#include "persons/qpersonmessages.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

class HuxInterface;
class IfDeviceInfo;
class IfDoorEventQuery;
class IfObjectProxy;
class PersonControllerInterface;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// What the door event views share: the rows of an event list, the person controller of a device,
// the device a door is queried under, and where a door's layout or camera is shown.
namespace QDoorEventRows {

enum Column { TimeColumn, DoorColumn, DirectionColumn, TypeColumn, StateColumn, CardColumn, UserColumn };
constexpr int SecondRole = Qt::UserRole + 1;

QStringList headers();
// The event type's name; empty for a type outside 0 to 9.
QString typeName(int type);
// "door_in", "door_out" or empty; "In", "Out" or empty.
QString directionIcon(int direction);
QString directionText(int direction);
// "<first name> <last name>" of a person the controller knows, else empty.
QString personName(PersonControllerInterface* persons, qint64 personId);

// A peer's text as a tool tip that is never read as markup.
QString plainToolTip(const QString& text);
// One row of the live view (stateValue false: the state cell keeps the state's text as its data)
// or of the browser (true: the state code). Texts from the peer are set as plain cell texts.
void fill(QTreeWidgetItem* item, const QDoorEvent& event, HuxInterface* app, PersonControllerInterface* persons,
    bool stateValue);

// The persons plugin's controller of the device; null without the plugin or the device.
PersonControllerInterface* personController(HuxInterface* app, const QString& deviceId);
// The device an access-control service knows its own doors by: "hux" for the local engine, else
// "kols".
QString queryDevice(const QString& deviceId);

// The layout linked to a door, else its camera; empty when none.
QString doorTarget(HuxInterface* app, const QString& doorObject);
// The window after the given one in the window list (the current window when empty), cyclic; empty
// with fewer than two windows. A window missing from the list logs and counts as the first.
QString nextWindow(HuxInterface* app, const QString& window);
// Makes the archive tab ("UserDoorArchView", else "ArchView") of the window current and shows the
// target there; false when the window or both tabs are missing.
bool showInArchiveTab(HuxInterface* app, const QString& window, const QString& target);
// Shows the target in the window (the current window when empty).
void showInWindow(HuxInterface* app, const QString& window, const QString& target);

// Runs a query through the proxy behind the wait dialog; the events, or false (the failure was
// shown by the wait dialog).
bool runQuery(HuxInterface* app, IfObjectProxy* proxy, const QDoorEventQueryReq& request, QWidget* parent,
    const QString& errorText, QList<QDoorEvent>* events);

// The current time in ms since the epoch (the system clock when null); tests set their own.
using Clock = std::function<qint64()>;
void setClock(Clock clock);
qint64 now();

} // namespace QDoorEventRows
