#include "qobjectviewpoll.h"

#include "devices/qconfigiteminfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "qassert.h"

QString viewObjectName(const QString& viewName)
{
    const int dot = viewName.indexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : viewName.mid(dot + 1);
}

IfObjectProxy* viewObjectProxy(HuxInterface* app, const QString& objectName, const char* failure)
{
    IfObjectProxy* proxy = nullptr;
    IfApp* core = app ? app->core() : nullptr;
    if (!(core && core->objects() && !objectName.isEmpty() && core->objects()->object(objectName, &proxy))
        && failure)
        qAssertL(false, failure);
    return proxy;
}

IfDeviceInfo* viewObjectDevice(HuxInterface* app, const QString& objectName, const char* failure)
{
    IfDeviceInfo* device = nullptr;
    IfApp* core = app ? app->core() : nullptr;
    const QConfigItemInfo info(objectName);
    if (!(core && core->devices() && !info.device.isEmpty() && core->devices()->device(info.device, &device)))
        qAssertL(false, failure);
    return device;
}
