#pragma once

#include "ifiomanager.h"
#include "qassert.h"

// Creates the objects of one message class T (a Q<Name> type). Stateless, so one allocator serves
// every thread; owned by the registry once registered.
template <class T> class QIoAllocator : public IfIoAllocator
{
public:
    bool queryInterface(const QGuid& iid, void** result) override
    {
        if (!Q_ASSERTL(result))
            return false;
        Q_ASSERTL(*result == NULL);
        return qLookupInterface<IfIoAllocator, IfUnknownInterface>(this, iid, result);
    }

    // The new object starts with the allocator's own reference; with an output the caller takes over
    // one reference (whatever *out held is overwritten, not released), without one it dies at once.
    bool create(IfMsgBase** out, IfApp* context) override
    {
        T* object = new T(context);
        object->addRef();
        bool result = false;
        if (out) {
            *out = static_cast<IfMsgBase*>(object);
            object->addRef();
            result = true;
        }
        object->release();
        return result;
    }
};

// Registers the message class T (declared with qmessageclass.h) under its identifier and name. The
// registry keeps the first registration of either and deletes a refused allocator.
template <class T> void qRegisterMessage(IfIoManager* manager)
{
    if (manager)
        manager->add(T::Interface::IID, T::RegistryName, new QIoAllocator<T>);
}

// Registers several classes in order: qRegisterMessages<QA, QB, QC>(manager).
template <class... Ts> void qRegisterMessages(IfIoManager* manager) { (qRegisterMessage<Ts>(manager), ...); }
