// Command round-trips and notification throughput over the Asio command sockets on loopback, at 100 B,
// 64 KiB and 1 MiB of payload, next to a bare Boost.Asio peer moving the same bytes in the same run.
//
// Command: the client sends "AudioBackDataCmd" with the payload in its data and waits for the reply
// (the server completes it at once). Bare: the same frame out, a 20-byte status frame back, and an
// echo of the whole frame. Notifications: the server sends a batch of "AudioBackDataMsg" and the client
// counts them (each is acknowledged); bare: the same frames written by a plain socket and read whole.
// The server of each pair runs on its own thread; the client runs on the benchmark's thread.

#include "general/qaudiomessages.h"
#include "general/qgeneralmessages.h"
#include "qcmdsocket.h"
#include "objects/qiomanager.h"
#include "qmessagefamilies.h"
#include "qmsgframe.h"
#include "qnetworkscheduler.h"
#include "qnetworkserver.h"
#include "qnetworksocketfactory.h"

#include <QtCore/QtGlobal>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

using boost::asio::ip::tcp;

namespace {

constexpr int kBatch = 16;

void quiet(QtMsgType, const QMessageLogContext&, const QString&) { }

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "network_bench: %s\n", what);
    std::abort();
}

class BenchUser : public QRefCounted<IfUnknownObject>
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

QPeerUser benchUser()
{
    static QIfPtr<BenchUser> user(new BenchUser);
    QPeerUser peer;
    QPeerUser::make(user.get(), &peer);
    return peer;
}

QIoManager& registry()
{
    static QIoManager* manager = [] {
        qInstallMessageHandler(quiet);
        auto* m = new QIoManager;
        registerMessageFamilies(m);
        registerGeneralMessages(m);
        m->init(nullptr);
        return m;
    }();
    return *manager;
}

template <class I> QIfPtr<I> create(const char* name)
{
    IfMsgBase* base = nullptr;
    if (!registry().create(name, &base) || !base)
        fail(name);
    QIfPtr<I> typed = QIfPtr<IfMsgBase>::adopt(base).query<I>();
    if (!typed)
        fail(name);
    return typed;
}

// A thread running an I/O service until the object goes.
struct IoThread
{
    boost::asio::io_context io;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard { io.get_executor() };
    std::thread thread;

    void start()
    {
        thread = std::thread([this] { io.run(); });
    }
    ~IoThread()
    {
        guard.reset();
        io.stop();
        if (thread.joinable())
            thread.join();
    }
};

// The engine pair: a command server on its thread answering every command at once, and a client.
class CommandPair : public IfCmdServerObserver, public IfCmdSocketObserver
{
public:
    CommandPair()
    {
        m_server = QIfPtr<QNetworkServer>(
            new QNetworkServer(1, m_serverThread.io, nullptr, &registry(), &m_serverScheduler, this, this));
        if (!m_server->listen("127.0.0.1", 0))
            fail("listen");
        m_serverThread.start();

        QNetworkSocketFactory factory(nullptr, &registry(), &m_clientScheduler, m_clientIo);
        if (!factory.create(7, &m_client, m_socket.out(), false))
            fail("client socket");
        static_cast<QCmdSocket*>(m_socket.get())->setPeerUser(benchUser());
        m_socket->connectToHost("127.0.0.1", m_server->port());
        runClientUntil([this] { return m_socket->state() == IfMsgSocket::Connected; });
        runClientUntil([this] { return m_accepted.load() != nullptr; });
    }
    ~CommandPair() override
    {
        m_socket->abort();
        m_socket.reset();
        boost::asio::post(m_serverThread.io, [this] {
            if (IfCmdSocket* accepted = m_accepted.load())
                accepted->abort();
            m_held.reset();
            m_server->close();
        });
        m_serverThread.guard.reset();
        m_serverThread.thread.join();
        m_server.reset();
        m_clientScheduler.clear();
        m_clientWork.reset();
        m_clientIo.restart();
        m_clientIo.poll();
    }

    // Bounded steps: some conditions are met by the server's thread, not by a client handler.
    template <class F> void runClientUntil(F done)
    {
        while (!done())
            m_clientIo.run_one_for(std::chrono::milliseconds(1));
    }

    bool roundTrip(const QByteArray& payload)
    {
        QIfPtr<IfAudioBackDataCmd> cmd = create<IfAudioBackDataCmd>("AudioBackDataCmd");
        cmd->req().data = payload;
        m_socket->send(QStringLiteral("bench"), cmd.get());
        runClientUntil([&] { return cmd->state() != IfCmdBase::Ready; });
        return cmd->state() == IfCmdBase::Success;
    }

    void notifyBatch(const QByteArray& payload)
    {
        const int target = m_client.received + kBatch;
        boost::asio::post(m_serverThread.io, [this, payload] {
            QIfPtr<IfAudioBackDataMsg> msg = create<IfAudioBackDataMsg>("AudioBackDataMsg");
            msg->data().data = payload;
            for (int k = 0; k < kBatch; ++k)
                m_accepted.load()->sendMsg(QStringLiteral("bench"), msg.get());
        });
        runClientUntil([&] { return m_client.received >= target; });
    }

    // Server side, on its thread.
    void newConnection(quint32, IfCmdSocket* socket) override
    {
        static_cast<QCmdSocket*>(socket)->setPeerUser(benchUser());
        m_held = QIfPtr<IfCmdSocket>(socket);
        m_accepted = socket;
    }
    void stateChanged(quint32, int) override { }
    void commandReceived(quint32, const QString&, IfCmd* cmd) override { cmd->setResult(true); }
    void dataReceived(quint32, quint32, const char*, quint32) override { }
    void messageReceived(quint32, const QString&, IfMsg*) override { }

private:
    struct Client : IfCmdSocketObserver
    {
        int received = 0;
        void commandReceived(quint32, const QString&, IfCmd*) override { }
        void dataReceived(quint32, quint32, const char*, quint32) override { }
        void messageReceived(quint32, const QString&, IfMsg*) override { ++received; }
        void stateChanged(quint32, int) override { }
    };

    IoThread m_serverThread;
    QNetworkScheduler m_serverScheduler { m_serverThread.io };
    QIfPtr<QNetworkServer> m_server;
    QIfPtr<IfCmdSocket> m_held;
    std::atomic<IfCmdSocket*> m_accepted { nullptr };
    boost::asio::io_context m_clientIo;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> m_clientWork { m_clientIo.get_executor() };
    QNetworkScheduler m_clientScheduler { m_clientIo };
    Client m_client;
    QIfPtr<IfCmdSocket> m_socket;
};

// The bare pair: a plain Asio server thread that, per frame, answers a 20-byte status (kind 1), echoes
// the frame (kind 2), or writes a batch of frames of the announced size (kind 3).
class BarePair
{
public:
    BarePair()
        : m_acceptor(m_serverThread.io, tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0))
        , m_client(m_clientIo)
    {
        const quint16 port = m_acceptor.local_endpoint().port();
        m_serverThread.thread = std::thread([this] { serve(); });
        m_client.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
        m_client.set_option(tcp::no_delay(true));
    }
    ~BarePair()
    {
        boost::system::error_code ec;
        m_client.shutdown(tcp::socket::shutdown_both, ec);
        m_client.close(ec);
        m_serverThread.thread.join();
    }

    void exchange(quint32 kind, const QByteArray& payload, QByteArray* scratch)
    {
        if (kind == 3) {
            // Asks for a batch: only the size travels out.
            char size[4];
            QMsgFrame::writeU32(size, quint32(payload.size()));
            writeFrame(m_client, kind, QByteArray(size, 4));
        } else {
            writeFrame(m_client, kind, payload);
        }
        const int frames = kind == 3 ? kBatch : 1;
        for (int k = 0; k < frames; ++k)
            readFrame(m_client, scratch);
    }

private:
    static void writeFrame(tcp::socket& socket, quint32 kind, const QByteArray& payload)
    {
        char header[QMsgFrame::HeaderSize];
        QMsgFrame::writeU32(header, kind);
        QMsgFrame::writeU32(header + 4, quint32(payload.size()));
        const std::array<boost::asio::const_buffer, 2> parts = { boost::asio::buffer(header, sizeof header),
            boost::asio::buffer(payload.constData(), payload.size()) };
        boost::asio::write(socket, parts);
    }
    static bool readFrame(tcp::socket& socket, QByteArray* payload, quint32* kind = nullptr)
    {
        char header[QMsgFrame::HeaderSize];
        boost::system::error_code ec;
        boost::asio::read(socket, boost::asio::buffer(header, sizeof header), ec);
        if (ec)
            return false;
        payload->resize(int(QMsgFrame::readU32(header + 4)));
        boost::asio::read(socket, boost::asio::buffer(payload->data(), size_t(payload->size())), ec);
        if (kind)
            *kind = QMsgFrame::readU32(header);
        return !ec;
    }
    void serve()
    {
        tcp::socket peer(m_serverThread.io);
        m_acceptor.accept(peer);
        peer.set_option(tcp::no_delay(true));
        QByteArray payload;
        quint32 kind = 0;
        const QByteArray status(20, '\0');
        while (readFrame(peer, &payload, &kind)) {
            if (kind == 1)
                writeFrame(peer, 1503, status);
            else if (kind == 2)
                writeFrame(peer, 1503, payload);
            else if (payload.size() == 4) {
                const QByteArray stream(int(QMsgFrame::readU32(payload.constData())), 'n');
                for (int k = 0; k < kBatch; ++k)
                    writeFrame(peer, 1501, stream);
            }
        }
    }

    IoThread m_serverThread;
    tcp::acceptor m_acceptor;
    boost::asio::io_context m_clientIo;
    tcp::socket m_client;
};

void BM_CommandRoundTrip(benchmark::State& state)
{
    CommandPair pair;
    const QByteArray payload(int(state.range(0)), 'c');
    for (auto _ : state) {
        if (!pair.roundTrip(payload)) {
            state.SkipWithError("command failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_BareAsioStatusReply(benchmark::State& state)
{
    BarePair pair;
    const QByteArray payload(int(state.range(0)), 'c');
    QByteArray scratch;
    for (auto _ : state)
        pair.exchange(1, payload, &scratch);
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_BareAsioEcho(benchmark::State& state)
{
    BarePair pair;
    const QByteArray payload(int(state.range(0)), 'c');
    QByteArray scratch;
    for (auto _ : state)
        pair.exchange(2, payload, &scratch);
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}

void BM_NotificationThroughput(benchmark::State& state)
{
    CommandPair pair;
    const QByteArray payload(int(state.range(0)), 'n');
    for (auto _ : state)
        pair.notifyBatch(payload);
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.SetBytesProcessed(state.iterations() * kBatch * state.range(0));
}

void BM_BareAsioStream(benchmark::State& state)
{
    BarePair pair;
    const QByteArray payload(int(state.range(0)), 'n');
    QByteArray scratch;
    for (auto _ : state)
        pair.exchange(3, payload, &scratch);
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.SetBytesProcessed(state.iterations() * kBatch * state.range(0));
}

} // namespace

BENCHMARK(BM_CommandRoundTrip)->Arg(100)->Arg(65536)->Arg(1048576)->UseRealTime();
BENCHMARK(BM_BareAsioStatusReply)->Arg(100)->Arg(65536)->Arg(1048576)->UseRealTime();
BENCHMARK(BM_BareAsioEcho)->Arg(100)->Arg(65536)->Arg(1048576)->UseRealTime();
BENCHMARK(BM_NotificationThroughput)->Arg(100)->Arg(65536)->Arg(1048576)->UseRealTime();
BENCHMARK(BM_BareAsioStream)->Arg(100)->Arg(65536)->Arg(1048576)->UseRealTime();

BENCHMARK_MAIN();
