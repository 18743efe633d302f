#pragma once

#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifobjectproxyservice.h"
#include "objects/qobjectproxybase.h"
#include "objects/qobjectproxycounted.h"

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
