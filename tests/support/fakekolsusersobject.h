#pragma once

// A recording server's users object as the GUI sees it: it answers KolsGetUsers with the list a test
// gives and takes KolsSetUsers in its place, as the recorder does, and records every list it was
// sent. Handled on the given queue. Header only: its users link core_messages, where the family lives.

#include "callbacks/qobjectproxyobserver.h"
#include "ifapp.h"
#include "interfaces/ifobjectmanager.h"
#include "kolsusers/qkolsusersmessages.h"
#include "qbinio.h"

#include <mutex>

class FakeKolsUsersObject
{
public:
    FakeKolsUsersObject(IfApp* app, IfTaskQueue* queue, const QString& name)
        : m_app(app)
        , m_name(name)
        , observer(queue)
    {
        observer.registerHandler<IfKolsGetUsers>(this, &FakeKolsUsersObject::onGet);
        observer.registerHandler<IfKolsSetUsers>(this, &FakeKolsUsersObject::onSet);
    }
    ~FakeKolsUsersObject() { observer.disconnect(); }
    FakeKolsUsersObject(const FakeKolsUsersObject&) = delete;
    FakeKolsUsersObject& operator=(const FakeKolsUsersObject&) = delete;

    bool bind() { return observer.connectEx(m_app->objects(), m_name); }

    void setUsers(const QList<QKolsUser>& users)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_users = users;
    }
    QList<QKolsUser> users() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_users;
    }
    // A status above 1 fails every later Get or Set with it; the list then stays.
    void setGetFailure(int status)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_getFailure = status;
    }
    // From 0 on, the Get reply is the list's binary form cut to that many bytes, read by the
    // reply's own reader as a recorder connection reads a cut reply; -1 answers whole.
    void setCutReply(int bytes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cutAt = bytes;
    }
    // When not null, the Get reply is these bytes as the reply's own reader reads them (a
    // recorder's answer of its own making), whatever the list.
    void setRawReply(const QByteArray& bytes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_rawReply = bytes;
    }
    void setSetFailure(int status)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_setFailure = status;
    }
    // Every list a KolsSetUsers carried, failed or not.
    QList<QList<QKolsUser>> sets() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sets;
    }
    int gets() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_gets;
    }

private:
    void onGet(int, IfKolsGetUsers* cmd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_gets;
        if (m_getFailure > 1) {
            cmd->setError(m_getFailure);
            return;
        }
        cmd->res().users = m_users;
        if (m_cutAt >= 0 || !m_rawReply.isNull()) {
            const QByteArray whole = QBinIoWriter::toBytes(cmd->res());
            const QByteArray cut = m_rawReply.isNull() ? whole.left(m_cutAt) : m_rawReply;
            QBinIoReader reader(cut);
            cmd->res().clear();
            if (!qBinRead(reader, cmd->res())) {
                cmd->setError(int(IfCmdBase::CommunicationError));
                return;
            }
        }
        cmd->setResult(true);
    }
    void onSet(int, IfKolsSetUsers* cmd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sets << cmd->req().users;
        if (m_setFailure > 1) {
            cmd->setError(m_setFailure);
            return;
        }
        m_users = cmd->req().users;
        cmd->setResult(true);
    }

    IfApp* m_app;
    QString m_name;
    mutable std::mutex m_mutex;
    QList<QKolsUser> m_users;
    QList<QList<QKolsUser>> m_sets;
    int m_gets = 0;
    int m_getFailure = 0;
    int m_setFailure = 0;
    int m_cutAt = -1;
    QByteArray m_rawReply;

public:
    QObjectProxyObserver observer;
};
