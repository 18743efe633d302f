#pragma once

#include "ifunknown.h"

#include <QtCore/QString>

#include <atomic>

// The set-once identity of a message (peer address, user, destination object), shared by the command
// and notification templates. The user and the object are counted references.
class QMsgIdentity
{
public:
    QMsgIdentity() = default;
    QMsgIdentity(const QMsgIdentity&) = delete;
    QMsgIdentity& operator=(const QMsgIdentity&) = delete;
    ~QMsgIdentity()
    {
        // Taken out before the release so that no other thread sees a released pointer.
        if (IfUnknownObject* object = m_object.exchange(nullptr))
            object->release();
        if (IfUnknownObject* user = m_user.exchange(nullptr))
            user->release();
    }

    // Not atomic: the network layer sets it before the message reaches any other thread.
    bool setAddress(const QString& address)
    {
        if (!m_address.isEmpty())
            return false;
        m_address = address;
        return true;
    }
    QString address() const { return m_address; }

    bool setUser(IfUnknownObject* user) { return setOnce(m_user, user); }
    IfUnknownObject* user() const { return m_user.load(std::memory_order_acquire); }
    bool setObject(IfUnknownObject* object) { return setOnce(m_object, object); }
    IfUnknownObject* object() const { return m_object.load(std::memory_order_acquire); }

private:
    // From null to the given pointer by one compare-and-set; a null on an empty field succeeds and
    // leaves it empty. The winner's pointer gets one reference; a loser's is left untouched.
    static bool setOnce(std::atomic<IfUnknownObject*>& field, IfUnknownObject* value)
    {
        IfUnknownObject* expected = nullptr;
        if (!field.compare_exchange_strong(expected, value, std::memory_order_acq_rel))
            return false;
        if (value)
            value->addRef();
        return true;
    }

    QString m_address;
    std::atomic<IfUnknownObject*> m_user { nullptr };
    std::atomic<IfUnknownObject*> m_object { nullptr };
};
