#pragma once

#include "ifunknown.h"

#include <QtCore/QString>

// The registry of named engine objects (the engine root's objects()).
class IfObjectManager : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{82751A52-13BE-4CED-A9C3-EE357077362D}")

    // Hands out the requested interface of the named object's proxy with one reference. A name
    // that is not registered is retried without its last "."-separated section; false when no
    // object answers. *out must be null before the call.
    virtual bool object(const QString& name, const QGuid& iid, void** out) = 0;

    template <class I> bool object(const QString& name, I** out)
    {
        return object(name, I::IID, reinterpret_cast<void**>(out));
    }
};
