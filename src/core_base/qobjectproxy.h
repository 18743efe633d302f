#pragma once

#include "ifobjectproxy.h"
#include "ifobjectproxyservice.h"
#include "qobjectproxybase.h"

class IfApp;

// The plain runtime object of service objects ("object.dvrs", "object.archive.local.status"), made by
// the registry's factory of the type "object" on the first lookup of such a name.
class QObjectProxy final : public QObjectProxyBase<IfObjectProxy, IfObjectProxyService>
{
public:
    QObjectProxy(IfApp* app, const QString& name);
    ~QObjectProxy() override;

    bool addRef() override;
    int release() override;
    int refCount() const override;

private:
    std::atomic<int> m_refCount { 0 };
};
