#include "fakeioprovider.h"

FakeIoProvider::FakeIoProvider(IfTaskQueue* queue, const QString& device)
    : observer(queue, device)
{
    observer.registerHandler<IfMsgBase>(this, &FakeIoProvider::onMessage);
}

FakeIoProvider::~FakeIoProvider() { observer.disconnect(); }

bool FakeIoProvider::bind(IfObjectManager* objects, const QString& name)
{
    return observer.connectEx(objects, name);
}

bool FakeIoProvider::unbind() { return observer.disconnect(); }

void FakeIoProvider::setAnswer(int status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answer = status;
}

void FakeIoProvider::setReply(std::function<void(IfMsgBase*)> reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_reply = std::move(reply);
}

void FakeIoProvider::onMessage(int, IfMsgBase* message)
{
    int answer = 0;
    std::function<void(IfMsgBase*)> reply;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_messages.append(QIfPtr<IfMsgBase>(message));
        m_threads.append(std::this_thread::get_id());
        answer = m_answer;
        reply = m_reply;
    }
    if (reply && message->isCommand())
        reply(message);
    if (answer != 0 && message->isCommand() && message->isReady())
        message->setError(answer);
}

QStringList FakeIoProvider::received() const
{
    QStringList out;
    for (const QIfPtr<IfMsgBase>& message : messages())
        out << QString::fromLatin1(message->name());
    return out;
}

QList<QIfPtr<IfMsgBase>> FakeIoProvider::messages() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages;
}

QList<std::thread::id> FakeIoProvider::threads() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_threads;
}

void FakeIoProvider::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messages.clear();
    m_threads.clear();
}
