#include "qobjectviewpoll.h"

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
    if (!(core && core->objects() && !objectName.isEmpty() && core->objects()->object(objectName, &proxy)))
        qAssertL(false, failure);
    return proxy;
}
