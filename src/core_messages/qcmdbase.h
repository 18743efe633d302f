#pragma once

#include "ifapp.h"
#include "ifapplog.h"
#include "ifmsg.h"
#include "qassert.h"
#include "qmsgidentity.h"
#include "qnotify.h"

#include <atomic>
#include <mutex>

// The object model, identity, state machine and interface lookup of every command type. If is the
// type's own interface (If<Name>, derived from IfCmd); the records come with QCmd, the registry name
// and audit data with the type's class (see qmessageclass.h).
template <class If> class QCmdBase : public QRefCounted<If>
{
public:
    using Interface = If;

    // The command keeps the engine log of its creator, told once at the completion.
    explicit QCmdBase(IfApp* context)
        : m_log(context ? context->log() : nullptr)
    {
    }
    QCmdBase(const QCmdBase&) = delete;
    QCmdBase& operator=(const QCmdBase&) = delete;

    bool queryInterface(const QGuid& iid, void** result) override
    {
        Q_ASSERTL(result && *result == NULL);
        if (!qLookupInterface<If, IfCmd, IfCmdBase, IfMsgBase, IfUnknownObject>(this, iid, result))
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

    bool isCommand() const override { return true; }
    bool isReady() const override { return state() == IfCmdBase::Ready; }

    int cancel() override { return complete(IfCmdBase::Cancelled); }
    int setError(int error) override
    {
        // Ready is no completion; a handler that reports it still means a failure, and completing
        // with it would leave the command open for a second completion.
        if (!Q_ASSERTL(error != IfCmdBase::Ready))
            error = IfCmdBase::Failed;
        return complete(error);
    }
    int setError(int error, const QString& text) override
    {
        if (!Q_ASSERTL(error != IfCmdBase::Ready))
            error = IfCmdBase::Failed;
        return complete(error, &text);
    }
    QString errorText() const override
    {
        std::lock_guard<std::mutex> lock(m_errorTextMutex);
        return m_errorText;
    }
    int setResult(bool ok) override { return complete(ok ? IfCmdBase::Success : IfCmdBase::Failed); }

    IfNotify* notifier() override { return &m_notify; }
    int state() const override { return m_state.load(std::memory_order_acquire); }
    bool isFinished() const override { return !isReady(); }
    bool isSuccess() const override { return state() == IfCmdBase::Success; }
    void setRepeated() override { m_repeated.store(true, std::memory_order_release); }
    bool isRepeated() const override { return m_repeated.load(std::memory_order_acquire); }

private:
    // The first completion wins by one compare-and-set; the log and the observers hear of it once,
    // on the completing thread. Later completions answer the state they found.
    // The line is stored under the lock that the completion is won under, so that no reader sees
    // the status without it and a losing caller's line is never kept.
    int complete(int status, const QString* text = nullptr)
    {
        int found = IfCmdBase::Ready;
        {
            std::unique_lock<std::mutex> lock(m_errorTextMutex, std::defer_lock);
            if (text)
                lock.lock();
            if (!m_state.compare_exchange_strong(found, status, std::memory_order_acq_rel))
                return found;
            if (text)
                m_errorText = *text;
        }
        if (m_log)
            m_log->logCommand(this);
        return m_notify.notify(nullptr, 0) ? 1 : 0;
    }

    QNotify m_notify;
    std::atomic<int> m_state { IfCmdBase::Ready };
    std::atomic<bool> m_repeated { false };
    QMsgIdentity m_identity;
    IfAppLog* const m_log;
    mutable std::mutex m_errorTextMutex;
    QString m_errorText;
};
