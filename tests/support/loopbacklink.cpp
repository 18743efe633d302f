#include "loopbacklink.h"

#include "ifiomanager.h"
#include "ifmsg.h"
#include "interfaces/iftask.h"
#include "qbinio.h"
#include "qnotify.h"

#include <functional>
#include <mutex>
#include <vector>

namespace {

class LoopbackTask final : public QRefCounted<IfTask>
{
public:
    explicit LoopbackTask(std::function<void()> work)
        : m_work(std::move(work))
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfTask, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    void run() override
    {
        if (m_work)
            m_work();
    }

private:
    std::function<void()> m_work;
};

bool post(IfTaskQueue* queue, std::function<void()> work)
{
    if (!queue)
        return false;
    const QIfPtr<IfTask> task(new LoopbackTask(std::move(work)));
    return queue->queue(task.get());
}

template <class I> QIfPtr<I> createByName(IfIoManager* io, const QByteArray& name)
{
    IfMsgBase* base = nullptr;
    if (!io || !io->create(name.constData(), &base) || !base)
        return QIfPtr<I>();
    const QIfPtr<IfMsgBase> held = QIfPtr<IfMsgBase>::adopt(base);
    return held.query<I>();
}

QByteArray messageBytes(IfMsg* message)
{
    QBinIoWriter writer(message->dataSize());
    return message->writeData(writer) ? writer.bytes() : QByteArray();
}

} // namespace

class ReplyCallback;

struct LoopbackLink::State
{
    LoopbackLink::Engine client;
    LoopbackLink::Engine server;
    std::mutex mutex;
    bool closed = false;
    // Read and written on their own engine's queue thread only.
    std::atomic<QDeviceClient*> clientSide { nullptr };
    std::atomic<QDeviceServer*> serverSide { nullptr };
    std::vector<QIfPtr<ReplyCallback>> pending;
    std::atomic<int> replies { 0 };
};

// Watches the server-side copy of a command and carries its response and status back to the original.
class ReplyCallback final : public QRefCounted<IfCallback>
{
public:
    ReplyCallback(std::shared_ptr<LoopbackLink::State> state, IfCmdBase* original)
        : m_state(std::move(state))
        , m_original(original)
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfCallback, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    void watch(IfCmd* copy)
    {
        m_copy = copy;
        copy->notifier()->connect(this, nullptr);
    }
    // The copy's notifier fires once, on its completion, while the copy is alive.
    bool call(void*, IfUnknownObject*, int) override
    {
        IfCmd* copy = m_copy;
        if (!copy || copy->isReady())
            return false;
        QByteArray response;
        if (copy->isSuccess()) {
            QBinIoWriter writer(copy->responseSize());
            if (copy->writeResponse(writer))
                response = writer.bytes();
        }
        reply(copy->state(), response);
        return true;
    }
    // status 8 when the connection goes before the reply.
    void reply(int status, const QByteArray& response)
    {
        if (m_done.exchange(true))
            return;
        QIfPtr<IfCmdBase> original = m_original;
        std::shared_ptr<LoopbackLink::State> state = m_state;
        ::post(state->client.queue, [state, original, status, response] {
            if (!response.isEmpty()) {
                const QIfPtr<IfCmd> full = original.query<IfCmd>();
                QBinIoReader reader(response);
                if (full && !full->readResponse(reader)) {
                    original->setError(IfCmdBase::CommunicationError);
                    return;
                }
            }
            // Counted before the command completes: a test on another thread reads the count as
            // soon as it sees the command finished.
            ++state->replies;
            original->setError(status);
        });
    }

private:
    const std::shared_ptr<LoopbackLink::State> m_state;
    const QIfPtr<IfCmdBase> m_original;
    IfCmd* m_copy = nullptr;
    std::atomic<bool> m_done { false };
};

LoopbackLink::LoopbackLink(const Engine& client, const Engine& server)
    : m_state(std::make_shared<State>())
{
    m_state->client = client;
    m_state->server = server;
}

LoopbackLink::~LoopbackLink() { close(); }

int LoopbackLink::replies() const { return m_state->replies.load(); }

void LoopbackLink::attach(QDeviceClient* client) { m_state->clientSide.store(client); }

void LoopbackLink::attach(QDeviceServer* server) { m_state->serverSide.store(server); }

void LoopbackLink::close()
{
    std::vector<QIfPtr<ReplyCallback>> pending;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->closed = true;
        pending.swap(m_state->pending);
    }
    for (const QIfPtr<ReplyCallback>& callback : pending)
        callback->reply(IfCmdBase::CommunicationError, QByteArray());
}

void LoopbackLink::forwardMsg(QDeviceClient*, const QString& name, IfMsg* message)
{
    if (!message)
        return;
    const QByteArray type = message->name();
    const QByteArray data = messageBytes(message);
    const std::shared_ptr<State> state = m_state;
    ++m_toServer;
    ::post(state->server.queue, [state, type, data, name] {
        QDeviceServer* server = state->serverSide.load();
        const QIfPtr<IfMsg> copy = createByName<IfMsg>(state->server.ioManager, type);
        QBinIoReader reader(data);
        if (!server || !copy || !copy->readData(reader))
            return;
        if (qStampFromPeer(copy.get(), state->client.user, state->client.address))
            server->post(name, copy.get());
    });
}

void LoopbackLink::forwardCmd(QDeviceClient*, const QString& name, IfCmdBase* command)
{
    if (!command)
        return;
    const QIfPtr<IfCmd> full = QIfPtr<IfCmdBase>(command).query<IfCmd>();
    QByteArray request;
    if (full) {
        QBinIoWriter writer(full->requestSize());
        if (full->writeRequest(writer))
            request = writer.bytes();
    }
    const QIfPtr<ReplyCallback> callback(new ReplyCallback(m_state, command));
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (m_state->closed || !full) {
            callback->reply(IfCmdBase::CommunicationError, QByteArray());
            return;
        }
        m_state->pending.push_back(callback);
    }
    const QByteArray type = command->name();
    const std::shared_ptr<State> state = m_state;
    ++m_commands;
    ::post(state->server.queue, [state, type, request, name, callback] {
        QDeviceServer* server = state->serverSide.load();
        if (!server) {
            callback->reply(IfCmdBase::NoObject, QByteArray());
            return;
        }
        const QIfPtr<IfCmd> copy = createByName<IfCmd>(state->server.ioManager, type);
        if (!copy) {
            callback->reply(IfCmdBase::Unrecognized, QByteArray());
            return;
        }
        // A request that cannot be decoded is answered with 2, as the network layer does.
        QBinIoReader reader(request);
        if (!copy->readRequest(reader)) {
            callback->reply(IfCmdBase::Failed, QByteArray());
            return;
        }
        if (!qStampFromPeer(copy.get(), state->client.user, state->client.address)) {
            callback->reply(IfCmdBase::PermissionDenied, QByteArray());
            return;
        }
        callback->watch(copy.get());
        server->post(name, copy.get());
    });
}

void LoopbackLink::msgFromObject(QDeviceServer*, const QString& name, IfMsg* message)
{
    IfMsg* filtered = nullptr;
    if (!qApplyFilterForPeer(message, m_state->client.user, &filtered) || !filtered)
        return;
    const QIfPtr<IfMsg> held = QIfPtr<IfMsg>::adopt(filtered);
    const QByteArray type = filtered->name();
    const QByteArray data = messageBytes(filtered);
    const std::shared_ptr<State> state = m_state;
    ++m_toClient;
    ::post(state->client.queue, [state, type, data, name] {
        QDeviceClient* client = state->clientSide.load();
        const QIfPtr<IfMsg> copy = createByName<IfMsg>(state->client.ioManager, type);
        QBinIoReader reader(data);
        if (!client || !copy || !copy->readData(reader))
            return;
        if (qStampFromPeer(copy.get(), state->server.user, state->server.address))
            client->post(name, copy.get());
    });
}

void LoopbackLink::schemaChanged(QDeviceServer* server)
{
    if (!server)
        return;
    const QString schema = server->schemaFor(m_state->client.user);
    const std::shared_ptr<State> state = m_state;
    ++m_schemas;
    ::post(state->client.queue, [state, schema] {
        if (QDeviceClient* client = state->clientSide.load())
            client->update(schema);
    });
}
