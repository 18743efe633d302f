// Feeds arbitrary bytes to the command deserialiser directly, then as a byte stream from a peer to a
// command socket on a loopback connection: frame headers, payloads cut short by the end of the stream,
// requests, replies and notifications of every registered message type.

#include "general/qcmdservermessages.h"
#include "general/qgeneralmessages.h"
#include "qassert.h"
#include "qcmdserializer.h"
#include "qcmdsocket.h"
#include "qiomanager.h"
#include "qmessagefamilies.h"
#include "qmsgsocket.h"
#include "qnetworkscheduler.h"
#include "qnetworkserver.h"

#include <QtCore/QtGlobal>

#include <boost/asio/write.hpp>

#include <chrono>
#include <cstdint>
#include <cstdlib>

namespace {

class PeerUser : public QRefCounted<IfUnknownObject>
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
};

// Answers every command at once, so that replies are written too.
class Observer : public IfCmdServerObserver, public IfCmdSocketObserver
{
public:
    void newConnection(quint32, IfCmdSocket* socket) override
    {
        QPeerUser user;
        QPeerUser::make(m_user.get(), &user);
        static_cast<QCmdSocket*>(socket)->setPeerUser(user);
        accepted = QIfPtr<IfCmdSocket>(socket);
    }
    void stateChanged(quint32, int) override {}
    void commandReceived(quint32, const QString&, IfCmd* cmd) override { cmd->setResult(true); }
    void dataReceived(quint32, quint32, const char*, quint32) override {}
    void messageReceived(quint32, const QString&, IfMsg*) override {}

    QIfPtr<IfCmdSocket> accepted;

private:
    QIfPtr<PeerUser> m_user { new PeerUser };
};

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}
void quietAssert(const char*, const char*, int) {}

struct World
{
    World()
    {
        qInstallMessageHandler(quiet);
        qSetAssertSink(quietAssert);
        // The engine root registers the general and command-server families itself.
        registerGeneralMessages(&registry);
        registerCmdServerMessages(&registry);
        registerMessageFamilies(&registry);
        registry.init(nullptr);
        server = QIfPtr<QNetworkServer>(
            new QNetworkServer(1, io, nullptr, &registry, &scheduler, &observer, &observer));
        if (!server->listen("127.0.0.1", 0))
            std::abort();
    }

    boost::asio::io_context io;
    QNetworkScheduler scheduler { io };
    QIoManager registry;
    Observer observer;
    QIfPtr<QNetworkServer> server;
};

void deserialise(World& world, const char* data, size_t size)
{
    QCmdSerializer serializer(&world.registry);
    QByteArray id;
    QString name;
    IfCmd* cmd = nullptr;
    if (serializer.readCommand(data, qint64(size), &id, &name, &cmd) == QCmdSerializer::Success) {
        if (id.size() != QCmdSerializer::UUID_SIZE)
            std::abort();
        QByteArray again;
        serializer.writeCommand(id, name, cmd, &again);
        if (size >= 20)
            serializer.readReply(cmd, data + 16, qint64(size) - 16);
        cmd->release();
    }
    IfMsg* msg = nullptr;
    if (serializer.readMessage(data, qint64(size), &name, &msg) == QCmdSerializer::Success)
        msg->release();
}

void stream(World& world, const char* data, size_t size)
{
    using boost::asio::ip::tcp;
    tcp::socket peer(world.io);
    boost::system::error_code ec;
    peer.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), world.server->port()), ec);
    if (ec)
        std::abort();
    while (!world.observer.accepted)
        world.io.run_one();
    QIfPtr<IfCmdSocket> socket = std::move(world.observer.accepted);
    boost::asio::write(peer, boost::asio::buffer(data, size), ec);
    peer.shutdown(tcp::socket::shutdown_send, ec);
    while (socket->state() == IfMsgSocket::Connected)
        world.io.run_one();
    socket->abort();
    socket.reset();
    peer.close(ec);
    world.io.restart();
    world.io.poll();
    world.io.restart();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World* world = new World;
    const char* bytes = reinterpret_cast<const char*>(data);
    deserialise(*world, bytes, size);
    stream(*world, bytes, size);
    return 0;
}
