#include "objects/qobjectproxy.h"

QObjectProxy::QObjectProxy(IfApp*, const QString& name)
    : Base(name)
{
}

QObjectProxy::~QObjectProxy() = default;

