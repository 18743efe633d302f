// Feeds arbitrary bytes to the command deserialiser directly, then as a byte stream from a peer to a
// command socket on an accepted connection: frame headers, payloads cut short by the end of the
// stream, requests, replies and notifications of every registered message type. Warnings are
// silent; an assertion line is a finding.

#include "general/qcmdservermessages.h"
#include "general/qgeneralmessages.h"
#include "qassert.h"
#include "qcmdserializer.h"
#include "qcmdsocket.h"
#include "objects/qiomanager.h"
#include "qmessagefamilies.h"
#include "qmsgsocket.h"
#include "qnetworkscheduler.h"

#include <QtCore/QtGlobal>

#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include <sys/socket.h>
#include <unistd.h>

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
class Observer : public IfCmdSocketObserver
{
public:
    void adopt(QCmdSocket* socket)
    {
        QPeerUser user;
        QPeerUser::make(m_user.get(), &user);
        socket->setPeerUser(user);
    }
    void stateChanged(quint32, int) override {}
    void commandReceived(quint32, const QString&, IfCmd* cmd) override { cmd->setResult(true); }
    void dataReceived(quint32, quint32, const char*, quint32) override {}
    void messageReceived(quint32, const QString&, IfMsg*) override {}

private:
    QIfPtr<PeerUser> m_user { new PeerUser };
};

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}
// Assertions are for this program's own faults: one that a peer's bytes raise is a finding.
void assertIsAFinding(const char*, const char*, int) { std::abort(); }

struct World
{
    World()
    {
        qInstallMessageHandler(quiet);
        qSetAssertSink(assertIsAFinding);
        // The engine root registers the general and command-server families itself.
        registerGeneralMessages(&registry);
        registerCmdServerMessages(&registry);
        registerMessageFamilies(&registry);
        registry.init(nullptr);
    }

    boost::asio::io_context io;
    QNetworkScheduler scheduler { io };
    QIoManager registry;
    Observer observer;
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

// The peer's bytes come through one end of a socket pair whose other end the message socket adopts
// as an accepted connection: no port is spent per input, so a long run cannot run out of them. When
// the pair cannot be made the input is skipped: that is the harness's failure, not the input's.
void stream(World& world, const char* data, size_t size)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return;
    QIfPtr<QMsgSocket> connection(new QMsgSocket(1, world.io, nullptr));
    boost::system::error_code ec;
    connection->tcpSocket().assign(boost::asio::ip::tcp::v6(), ends[0], ec);
    if (ec) {
        ::close(ends[0]);
        ::close(ends[1]);
        return;
    }
    QIfPtr<QCmdSocket> socket(
        new QCmdSocket(nullptr, &world.registry, connection.get(), &world.scheduler, &world.observer));
    world.observer.adopt(socket.get());
    connection->startAccepted();
    // Written as the socket takes it, so that a large input cannot block the one thread.
    size_t sent = 0;
    while (sent < size) {
        const ssize_t n = ::send(ends[1], data + sent, size - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            sent += size_t(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            world.io.run_one_for(std::chrono::milliseconds(10));
        } else {
            break; // the socket closed on what it read so far
        }
    }
    ::shutdown(ends[1], SHUT_WR);
    while (socket->state() == IfMsgSocket::Connected)
        world.io.run_one_for(std::chrono::milliseconds(100));
    socket->abort();
    socket.reset();
    connection.reset();
    ::close(ends[1]);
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
