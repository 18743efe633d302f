#include "app/qappstandins.h"

#include "ifmsg.h"

bool QAppFrameAllocatorStandIn::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfFrameAllocator, IfUnknownInterface>(this, iid, out);
}

bool QAppFrameAllocatorStandIn::createMeta(int kind, IfMsg** out)
{
    Q_UNUSED(kind)
    Q_UNUSED(out)
    return false;
}

QAppNetworkStandIn::QAppNetworkStandIn(IfApp* app)
{
    Q_UNUSED(app)
    setObjectName(QStringLiteral("networkThread"));
}

QAppNetworkStandIn::~QAppNetworkStandIn() { stop(); }

void QAppNetworkStandIn::stop()
{
    quit();
    wait();
}

IfNetworkCmdDispatcher* QAppNetworkStandIn::createDispatcher() { return new QAppCmdDispatcherStandIn; }

void QAppCmdDispatcherStandIn::post(const QString& objectName, IfMsgBase* msg, const QString& address, int port,
    const QString& user, const QString& password, int timeoutMsec, int loginMode, int reserved)
{
    Q_UNUSED(objectName)
    Q_UNUSED(address)
    Q_UNUSED(port)
    Q_UNUSED(user)
    Q_UNUSED(password)
    Q_UNUSED(timeoutMsec)
    Q_UNUSED(loginMode)
    Q_UNUSED(reserved)
    if (msg && msg->isCommand())
        msg->setError(8);
}


