#pragma once

// The central server's own command server as its settings page reaches it: bound as
// "object.network.server..centralServer" on the central server's registry, it hands each of the five
// command-server commands, with the user of its connection, to the real command server's object
// ("object.ces.cmdServer", QCmdServer's handlers, administrators only) and answers with that
// server's status and response. Its own queue waits for the real server, which runs on the network
// thread. Header only.

#include "callbacks/qobjectproxyobserver.h"
#include "general/qcmdservermessages.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "tasks/qcmdwait.h"

#include <atomic>

class FakeCmdServerMirror
{
public:
    static QString objectName() { return QStringLiteral("object.network.server..centralServer"); }

    FakeCmdServerMirror(
        IfApp* app, IfTaskQueue* queue, const QString& target = QStringLiteral("object.ces.cmdServer"))
        : m_app(app)
        , m_target(target)
        , observer(queue)
    {
        observer.registerHandler<IfNetGetCmdServerInfo>(
            this, &FakeCmdServerMirror::forward<IfNetGetCmdServerInfo>);
        observer.registerHandler<IfNetSetCmdServerInfo>(
            this, &FakeCmdServerMirror::forward<IfNetSetCmdServerInfo>);
        observer.registerHandler<IfNetGetLoggedUsers>(
            this, &FakeCmdServerMirror::forward<IfNetGetLoggedUsers>);
        observer.registerHandler<IfNetGetBlockedUsers>(
            this, &FakeCmdServerMirror::forward<IfNetGetBlockedUsers>);
        observer.registerHandler<IfNetBlockUser>(this, &FakeCmdServerMirror::forward<IfNetBlockUser>);
    }
    ~FakeCmdServerMirror() { observer.disconnect(); }
    FakeCmdServerMirror(const FakeCmdServerMirror&) = delete;
    FakeCmdServerMirror& operator=(const FakeCmdServerMirror&) = delete;

    bool bind() { return observer.connectEx(m_app->objects(), objectName()); }
    // Commands handed on so far.
    int forwarded() const { return m_forwarded.load(); }

private:
    template <class I> void forward(int, I* cmd)
    {
        ++m_forwarded;
        I* copy = nullptr;
        IfObjectProxy* proxy = nullptr;
        if (!m_app->ioManager()->create(&copy) || !copy) {
            cmd->setError(IfCmdBase::Cancelled);
            return;
        }
        if (!m_app->objects()->object(m_target, &proxy) || !proxy) {
            copy->release();
            cmd->setError(10);
            return;
        }
        copy->req() = cmd->req();
        copy->setUser(cmd->user());
        proxy->send(copy);
        QCmdWait::execute(copy, nullptr, 10000, true);
        if (copy->isSuccess()) {
            cmd->res() = copy->res();
            cmd->setResult(true);
        } else {
            cmd->setError(copy->state() > 1 ? copy->state() : int(IfCmdBase::Cancelled));
        }
        proxy->release();
        copy->release();
    }

    IfApp* m_app;
    QString m_target;
    std::atomic<int> m_forwarded { 0 };

public:
    QObjectProxyObserver observer;
};
