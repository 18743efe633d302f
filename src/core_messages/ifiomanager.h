#pragma once

#include "ifapp.h"
#include "ifmsg.h"

#include <QtCore/QByteArrayList>

class IfApp;

// Creates message objects of one type. Owned by the registry once registered; not reference-counted.
class IfIoAllocator : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{DF321B72-C5AC-4F10-81FD-347AEA6F5148}")

    // context: the IfApp handed over by the registry (null for frame attachments).
    virtual bool create(IfMsgBase** out, IfApp* context) = 0;
};

// The message registry (QIoManager).
class IfIoManager : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{49D2DD50-BCE5-4BCF-91EA-FDDAF086FC88}")

    virtual QByteArrayList names() const = 0;
    // The first registration of an identifier or a name wins; a refused allocator is deleted.
    virtual void add(const QGuid& iid, const char* name, IfIoAllocator* allocator) = 0;
    virtual bool create(const char* name, IfMsgBase** out) = 0;
    virtual bool create(const QGuid& iid, IfMsgBase** out) = 0;

    // Typed forms: ioManager()->create(&cmd) takes the identifier from the pointer's interface.
    template <class I>
    bool create(I** out)
    {
        if (!out)
            return create(I::IID, static_cast<IfMsgBase**>(nullptr));
        IfMsgBase* base = nullptr;
        if (!create(I::IID, &base) || !base)
            return false;
        // The allocator registered under I::IID makes objects of I; the lookup confirms it.
        I* typed = nullptr;
        bool ok = base->queryInterface(I::IID, reinterpret_cast<void**>(&typed));
        base->release();
        *out = ok ? typed : nullptr;
        return ok;
    }
    template <class I>
    bool create(const char* name, I** out)
    {
        IfMsgBase* base = nullptr;
        if (!out || !create(name, &base) || !base)
            return false;
        I* typed = nullptr;
        bool ok = base->queryInterface(I::IID, reinterpret_cast<void**>(&typed));
        base->release();
        *out = ok ? typed : nullptr;
        return ok;
    }
};

// A new message of the registered type I with the caller's reference; null when there is no
// registry or it cannot make one.
template <class I> QIfPtr<I> qCreateMessage(IfIoManager* io)
{
    I* created = nullptr;
    if (!io || !io->create(&created) || !created)
        return QIfPtr<I>();
    return QIfPtr<I>::adopt(created);
}

template <class I> QIfPtr<I> qCreateMessage(IfApp* app) { return qCreateMessage<I>(app ? app->ioManager() : nullptr); }

// The same through a root that hands out the engine as core() (the GUI's).
template <class I, class Root>
auto qCreateMessage(Root* root) -> decltype(root->core(), QIfPtr<I>())
{
    return qCreateMessage<I>(root ? root->core() : static_cast<IfApp*>(nullptr));
}
