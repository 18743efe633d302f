#pragma once

#include "ifunknown.h"

#include <QtCore/QString>

#include <functional>
#include <memory>

class HuxInterface;
class IfDeviceInfo;
class IfObjectProxy;
class QCoreCallback;
class QObject;

// A view's hold on the device it shows and on the proxy of one of that device's engine objects (the
// one its configuration item names: "object.lpr", "object.vca", "object.doors.events"), one
// reference each, taken anew whenever the view's device changes; the object's announcements and the
// device's changes reach the view on the GUI thread while it listens. The live views bind the
// current device with it; a search browser binds the device of its search the same way and
// listens to nothing.
class QDeviceBinding
{
public:
    enum Result {
        NoDevice, // the id is empty or names no device: nothing is held
        NoObject, // the device has no such object: the device alone is held
        Bound,
    };

    explicit QDeviceBinding(HuxInterface* app);
    ~QDeviceBinding();
    QDeviceBinding(const QDeviceBinding&) = delete;
    QDeviceBinding& operator=(const QDeviceBinding&) = delete;

    // Releases, then takes the device and the proxy on its configItem's object.
    Result bind(const QString& deviceId, const QString& configItem);
    // Stops listening and drops the device and its object.
    void release();

    IfDeviceInfo* device() const { return m_device.get(); }
    IfObjectProxy* proxy() const { return m_proxy.get(); }

    // Once bound: every announcement of the object goes to onMessage (its sender), and every change of
    // the device to onDeviceChange when one is given.
    using MessageHandler = std::function<void(IfUnknownObject* message)>;
    void listen(MessageHandler onMessage, std::function<void()> onDeviceChange = {});

    // The application's current device, empty without one.
    static QString currentDevice(HuxInterface* app);
    // Calls the receiver's slot (given as SLOT(name())) on every change of the current device.
    static void followCurrentDevice(HuxInterface* app, QObject* receiver, const char* slot);

private:
    void messageNotified(IfUnknownObject* message, int);
    void deviceNotified();

    HuxInterface* m_app;
    QIfPtr<IfDeviceInfo> m_device;
    QIfPtr<IfObjectProxy> m_proxy;
    std::unique_ptr<QCoreCallback> m_callbacks;
    MessageHandler m_onMessage;
    std::function<void()> m_onDeviceChange;
};
