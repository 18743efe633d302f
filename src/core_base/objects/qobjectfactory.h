#pragma once

#include "ifapp.h"
#include "interfaces/ifobjectmanager.h"

#include <QtCore/QString>

// The registry's factory of one object type: makes a T (constructed with the engine application and
// the full name) for every name it is asked for, and hands it out as IfUnknownObject.
template <class T> class QObjectFactory : public QRefCounted<IfObjectFactory>
{
public:
    explicit QObjectFactory(IfApp* app)
        : m_app(app)
    {
    }

    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfObjectFactory, IfUnknownObject, IfUnknownInterface>(this, iid, out))
            return false;
        addRef();
        return true;
    }

    bool create(const QString& name, IfUnknownObject** out) override
    {
        if (!out)
            return false;
        T* object = new T(m_app, name);
        object->addRef();
        const bool ok = object->queryInterface(IfUnknownObject::IID, reinterpret_cast<void**>(out));
        object->release();
        return ok;
    }

private:
    IfApp* const m_app;
};
