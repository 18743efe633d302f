#pragma once

#include "door/qdoormessages.h"
#include "qdevicebinding.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>

class HuxInterface;
class IfDoorEventNotify;
class QWidget;

// The access-control events of one device for a view: the device and the proxy on its
// "object.doors.events", bound anew on every device change, the recent past read through the wait
// dialog, then the device's changes and each announced event passed to the view. The live views
// listen; the browser binds its device the same way and searches through proxy() without listening.
class QDoorEventSource
{
public:
    explicit QDoorEventSource(HuxInterface* app);

    // Stops listening and drops the device and its object.
    void release() { m_binding.release(); }
    // Releases, then takes the device and its events object (without the object the device stays
    // held: NoObject).
    QDeviceBinding::Result bind(const QString& deviceId);
    IfDeviceInfo* device() const { return m_binding.device(); }
    IfObjectProxy* proxy() const { return m_binding.proxy(); }

    // With the device and its object bound: the device's changes go to deviceChanged and each
    // announced door event to message (null for an announcement without a sender).
    void listen(std::function<void()> deviceChanged, std::function<void(IfDoorEventNotify*)> message);

    // The events of the last spanMs, newest first, at most limit, as refine completes the request;
    // false when the object is not connected or the query failed (the wait dialog has said so).
    bool recent(qint64 spanMs, int limit, QWidget* parent, QList<QDoorEvent>* events,
        const std::function<void(QDoorEventQueryReq&)>& refine = {}) const;

private:
    HuxInterface* m_app;
    QDeviceBinding m_binding;
};
