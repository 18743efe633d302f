#pragma once

#include "ifobjectproxy.h"
#include "ifobjectproxyservice.h"
#include "qobjectproxybase.h"
#include "qobjectproxycounted.h"

class IfApp;

// The plain runtime object of service objects ("object.dvrs", "object.archive.local.status"), made by
// the registry's factory of the type "object" on the first lookup of such a name.
class QObjectProxy final : public QObjectProxyCounted<QObjectProxyBase<IfObjectProxy, IfObjectProxyService>>
{
    using Base = QObjectProxyCounted<QObjectProxyBase<IfObjectProxy, IfObjectProxyService>>;

public:
    QObjectProxy(IfApp* app, const QString& name);
    ~QObjectProxy() override;
};
