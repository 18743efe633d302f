#include "qdevicebinding.h"

#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"
#include "ifapp.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"

#include <QtCore/QObject>

QDeviceBinding::QDeviceBinding(HuxInterface* app)
    : m_app(app)
    , m_callbacks(new QCoreCallback(app ? app->guiThread() : nullptr))
{
}

QDeviceBinding::~QDeviceBinding() { release(); }

void QDeviceBinding::release()
{
    m_callbacks->disconnectAll();
    m_device.reset();
    m_proxy.reset();
}

QDeviceBinding::Result QDeviceBinding::bind(const QString& deviceId, const QString& configItem)
{
    release();
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfDeviceInfo* device = nullptr;
    if (deviceId.isEmpty() || !core || !core->devices() || !core->devices()->device(deviceId, &device)
        || !device)
        return NoDevice;
    m_device = QIfPtr<IfDeviceInfo>::adopt(device);
    IfObjectProxy* proxy = nullptr;
    if (!core->objects() || !core->objects()->object(device->configItemObject(configItem), &proxy) || !proxy)
        return NoObject;
    m_proxy = QIfPtr<IfObjectProxy>::adopt(proxy);
    return Bound;
}

void QDeviceBinding::listen(MessageHandler onMessage, std::function<void()> onDeviceChange)
{
    if (!m_proxy)
        return;
    m_onMessage = std::move(onMessage);
    m_onDeviceChange = std::move(onDeviceChange);
    if (m_onDeviceChange)
        m_callbacks->connectEmpty(m_device->notifier(), this, &QDeviceBinding::deviceNotified);
    m_callbacks->connect(m_proxy->messageNotify(), this, &QDeviceBinding::messageNotified);
}

void QDeviceBinding::messageNotified(IfUnknownObject* message, int)
{
    if (m_onMessage)
        m_onMessage(message);
}

void QDeviceBinding::deviceNotified()
{
    if (m_onDeviceChange)
        m_onDeviceChange();
}

QString QDeviceBinding::currentDevice(HuxInterface* app)
{
    CurrentItemInterface* current = app ? app->current() : nullptr;
    return current ? current->device() : QString();
}

void QDeviceBinding::followCurrentDevice(HuxInterface* app, QObject* receiver, const char* slot)
{
    if (QObject* current = app ? dynamic_cast<QObject*>(app->current()) : nullptr)
        QObject::connect(current, SIGNAL(deviceChanged()), receiver, slot);
}
