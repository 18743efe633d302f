#pragma once

#include "callbacks/qobjectproxyobserver.h"

#include <QtCore/QList>
#include <QtCore/QStringList>

#include <functional>
#include <mutex>
#include <thread>

// The provider of a runtime object (an input, an output, a door, an alarm-system sensor or zone, a
// point-of-sale terminal) reduced to its observer: it binds on its queue and keeps every message that
// reaches it, with the thread it was handled on. Commands are left open unless an answer is set.
class FakeIoProvider
{
public:
    explicit FakeIoProvider(IfTaskQueue* queue, const QString& device = QString());
    ~FakeIoProvider();
    FakeIoProvider(const FakeIoProvider&) = delete;
    FakeIoProvider& operator=(const FakeIoProvider&) = delete;

    bool bind(IfObjectManager* objects, const QString& name);
    bool unbind();

    // 0 leaves commands open; any other status completes each received command with it.
    void setAnswer(int status);
    // A canned reply: runs for every received command before the answer above (it may fill the
    // response, complete the command itself, or keep it to complete later or never).
    void setReply(std::function<void(IfMsgBase*)> reply);
    // The registry names of the received messages, in order.
    QStringList received() const;
    QList<QIfPtr<IfMsgBase>> messages() const;
    QList<std::thread::id> threads() const;
    void clear();
    // The received messages of interface I, in order.
    template <class I> QList<QIfPtr<I>> receivedOf() const
    {
        QList<QIfPtr<I>> out;
        for (const QIfPtr<IfMsgBase>& message : messages()) {
            I* typed = nullptr;
            if (message->queryInterface(I::IID, reinterpret_cast<void**>(&typed)) && typed)
                out << QIfPtr<I>::adopt(typed);
        }
        return out;
    }

private:
    void onMessage(int, IfMsgBase* message);

    mutable std::mutex m_mutex;
    int m_answer = 0;
    std::function<void(IfMsgBase*)> m_reply;
    QList<QIfPtr<IfMsgBase>> m_messages;
    QList<std::thread::id> m_threads;

public:
    // Last, so that it goes first: its handler uses the members above.
    QObjectProxyObserver observer;
};
