#pragma once

#include "ifapp.h"
#include "ifmsg.h"
#include "qassert.h"
#include "qmsgidentity.h"

// The object model, identity and interface lookup of every notification type. If is the type's own
// interface (If<Name>, derived from IfMsg). A notification has no state and no log: the completion
// operations change nothing.
template <class If> class QMsgBase : public QRefCounted<If>
{
public:
    using Interface = If;

    // Notifications do not keep their creator's context.
    explicit QMsgBase(IfApp* = nullptr) { }
    QMsgBase(const QMsgBase&) = delete;
    QMsgBase& operator=(const QMsgBase&) = delete;

    bool queryInterface(const QGuid& iid, void** result) override
    {
        Q_ASSERTL(result && *result == NULL);
        if (!qLookupInterface<If, IfMsg, IfMsgBase, IfUnknownObject>(this, iid, result))
            return false;
        this->addRef();
        return true;
    }

    const QGuid* interfaceId() const override { return &If::IID; }
    const char* name() const override { return nullptr; }
    int auditFlags() const override { return 0; }
    qint64 auditValue() const override { return 0; }

    bool setUser(IfUnknownObject* user) override { return m_identity.setUser(user); }
    IfUnknownObject* user() const override { return m_identity.user(); }
    bool setAddress(const QString& address) override { return m_identity.setAddress(address); }
    QString address() const override { return m_identity.address(); }
    bool setObject(IfUnknownObject* object) override { return m_identity.setObject(object); }
    IfUnknownObject* object() const override { return m_identity.object(); }

    bool isCommand() const override { return false; }
    bool isReady() const override { return true; }
    int cancel() override { return 0; }
    int setError(int) override { return 0; }
    int setResult(bool) override { return 0; }

private:
    QMsgIdentity m_identity;
};
