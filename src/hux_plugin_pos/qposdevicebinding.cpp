#include "qposdevicebinding.h"

#include "channels/qchannelinfo.h"
#include "ifapp.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "qposimagesclient.h"

namespace {

QString currentDevice(HuxInterface* app)
{
    return app && app->current() ? app->current()->device() : QString();
}

} // namespace

QPosDeviceBinding::QPosDeviceBinding(HuxInterface* app, const QString& viewName, QObject* parent)
    : QObject(parent)
    , m_app(app)
{
    const int at = viewName.indexOf(QLatin1String(".."));
    QString deviceId = at < 0 ? QString() : viewName.mid(at + 2);
    if (deviceId.isEmpty()) {
        m_followsCurrent = true;
        deviceId = currentDevice(app);
    }
    bind(deviceId);
}

QPosDeviceBinding::~QPosDeviceBinding() { unbind(); }

void QPosDeviceBinding::bindCurrent()
{
    unbind();
    bind(currentDevice(m_app));
}

void QPosDeviceBinding::unbind()
{
    if (m_device)
        m_device->release();
    m_device = nullptr;
    delete m_images;
    m_images = nullptr;
}

void QPosDeviceBinding::bind(const QString& deviceId)
{
    m_deviceId = deviceId;
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (core && core->devices() && !m_deviceId.isEmpty() && !core->devices()->device(m_deviceId, &m_device))
        m_device = nullptr;
    if (!m_deviceId.isEmpty())
        m_images = new QPosImagesClient(m_deviceId, m_app, this);
}

IfObjectProxy* QPosDeviceBinding::findObject(const QString& object) const
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (!m_device || !core || !core->objects())
        return nullptr;
    IfObjectProxy* proxy = nullptr;
    const QString name = m_device->configItemObject(object);
    if (name.isEmpty() || !core->objects()->object(name, &proxy))
        return nullptr;
    return proxy;
}

QString QPosDeviceBinding::videoChannel(int camera, int archive) const
{
    return QChannelInfo(m_deviceId, QStringLiteral("video"), camera, archive).name();
}
