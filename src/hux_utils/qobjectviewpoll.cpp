#include "qobjectviewpoll.h"

#include "devices/qconfigiteminfo.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "qassert.h"

#include <QtWidgets/QWidget>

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

void bindViewHost(QWidget* page, QWidget* host, const char* slot)
{
    if (!host)
        return;
    host->setProperty("applyButton", true);
    if (host->metaObject()->indexOfSignal("apply()") >= 0)
        QObject::connect(host, SIGNAL(apply()), page, slot);
}

int viewPollInterval(HuxInterface* app, int ms)
{
    CmdLineInterface* options = app ? app->cmdLine() : nullptr;
    if (ms <= 0 || !options || !options->value(QStringLiteral("debug.Hux.testConfig"), false).toBool())
        return ms;
    bool ok = false;
    const int percent = options->value(QStringLiteral("debug.Hux.viewPollPercent"), 100).toInt(&ok);
    if (!ok || percent < 1 || percent > 100)
        return ms;
    return qMax(1, int(qint64(ms) * percent / 100));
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
