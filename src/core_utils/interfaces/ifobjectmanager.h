#pragma once

#include "ifunknown.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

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

    // The operations below were added later; their defaults let small stand-ins keep only object().

    // Every registered name, in no defined order.
    virtual QStringList names() const { return QStringList(); }
    // The exact name is registered; no factory is asked.
    virtual bool contains(const QString&) const { return false; }
    // Registers the object under a new name of letters, digits, "." and "_" with one reference of
    // the registry; false for a taken or malformed name or a null object.
    virtual bool registerObject(const QString&, IfUnknownObject*) { return false; }
};

// A registry entry that makes the objects of the names below its own on their first lookup.
class IfObjectFactory : public IfUnknownObject
{
public:
    Q_INTERFACE_ID("{01251B07-53F4-400E-9AD4-0EAEB90930BB}")

    // A new object for the full name with one reference for the caller; false when it makes none.
    // Runs under the registry's lock: it must not call back into the registry.
    virtual bool create(const QString& name, IfUnknownObject** out) = 0;
};

// An object that wants to hear the engine's life-cycle stages from the registry.
class IfObjectStage : public IfUnknownObject
{
public:
    Q_INTERFACE_ID("{DC73A282-5AAE-4C6E-B663-33947788B55D}")

    enum Stage { Init = 1, Start = 2, Load = 3, Save = 4, Stop = 5, Exit = 6 };

    // Runs under the registry's lock: it must not call back into the registry.
    virtual void setStage(int stage) = 0;
};
