#pragma once

#include "ifmsgsocket.h"
#include "channels/qcyclicbuffer.h"
#include "qlendablebuffer.h"
#include "qmsgframe.h"
#include "qnetworktls.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

// Framed messages over one TCP connection, on the thread that runs the I/O service. Outgoing frames
// wait in a send buffer and are written in the background; incoming frames go to the observer one by
// one. Outstanding handlers hold a reference, so a socket released by its owner lives until they ran.
class QMsgSocket : public QRefCounted<IfMsgSocket>
{
public:
    // From this many queued bytes on the send observer hears that the buffer is full.
    static constexpr int SendFullLevel = 2097152;
    static constexpr int InitialSendBuffer = 65536;

    QMsgSocket(quint32 id, boost::asio::io_context& io, IfMsgSocketObserver* observer);
    ~QMsgSocket() override;

    bool queryInterface(const QGuid& iid, void** out) override;

    quint32 id() const override { return m_id; }
    int state() const override { return m_state; }
    QString errorString() const override { return m_error; }
    QString remoteAddress() const override;
    quint16 remotePort() const override;
    void setObserver(IfMsgSocketObserver* observer, quint32 socketId) override;
    void setSendBufferSize(int bytes) override;
    void setReceiveBufferSize(int bytes) override;
    bool send(quint32 kind, const void* data, quint32 size) override;
    // Queues one frame whose payload fill writes in place (at most maxSize bytes; it answers how many
    // it wrote, or -1 to queue nothing). Spares the copy of a payload built only to be sent.
    bool sendFrame(quint32 kind, quint32 maxSize, const std::function<qint64(char*)>& fill);
    void connectToHost(const QByteArray& host, quint16 port) override;
    void setReadEnabled(bool enabled) override;
    void setSendObserver(IfMsgSocketSendObserver* observer) override;
    void disconnectFromHost() override;
    void abort() override;

    // The server side: the connection was accepted into tcpSocket(); the socket starts as connected.
    // With TLS it becomes connected once the handshake succeeded; ready tells which way it went.
    boost::asio::ip::tcp::socket& tcpSocket() { return m_socket; }
    void startAccepted(std::function<void(bool)> ready = {});
    // TLS over the connection, set before connectToHost or startAccepted. A client verifies the
    // server's certificate and that it names the host it connected to.
    void setTls(std::shared_ptr<boost::asio::ssl::context> context);
    bool isTls() const { return bool(m_tlsContext); }
    // A handshake that takes longer than this closes the connection.
    static constexpr int HandshakeTimeoutMsec = 10000;
    int queuedBytes() const { return m_sendBuffer.insertedBytes(); }
    // Frames larger than this end the connection in Error with a warning (a server caps what
    // unknown peers may send); never above QMsgFrame::MaxSize.
    void setMaxFrameSize(quint32 bytes);
    quint32 maxFrameSize() const { return m_maxFrameSize; }

private:
    using Results = boost::asio::ip::tcp::resolver::results_type;

    void setState(int state);
    // what: the step that failed, put before the system's reason in the error text.
    void errorPath(const boost::system::error_code& error, const QString& what = QString());
    void tryConnect(Results results, Results::iterator it);
    void connected();
    void readHeader();
    void readMore();
    void inputRead(const boost::system::error_code& error, std::size_t read);
    // Delivers the complete frames in the input buffer; false when reading stops here.
    bool processInput();
    void deliver(const char* data, quint32 size);
    void setNoDelay();
    void startWrite();
    void finishClose();
    void becomeConnected();
    void startHandshake(bool server, std::function<void(bool)> done);
    void closeTcp();
    using Handler = std::function<void(const boost::system::error_code&, std::size_t)>;
    void asyncReadSome(char* data, std::size_t size, Handler handler);
    // The buffers must stay as they are until the handler ran.
    void asyncWrite(const std::vector<boost::asio::const_buffer>& buffers, Handler handler);
    bool isOpen() const { return m_socket.is_open(); }

    quint32 m_id;
    int m_state = Unconnected;
    QString m_error;
    bool m_writerIdle = true;
    bool m_readEnabled = true;
    bool m_readPending = false;
    IfMsgSocketObserver* m_observer;
    IfMsgSocketSendObserver* m_sendObserver = nullptr;
    bool m_sendFull = false;
    boost::asio::io_context& m_io;
    boost::asio::ip::tcp::socket m_socket;
    boost::asio::ip::tcp::resolver m_resolver;
    QCyclicBuffer m_sendBuffer;
    // Large arrays sent from their own bytes, in stream order: at is the stream offset of their room
    // in the send buffer, counted like m_sentTotal, the bytes written since the start.
    struct Splice
    {
        qint64 at;
        QByteArray bytes;
    };
    std::deque<Splice> m_splices;
    qint64 m_sentTotal = 0;
    std::vector<boost::asio::const_buffer> m_writeBuffers;
    quint32 m_kind = 0;
    // What was read and not yet delivered, from the buffer's start: whole frames are delivered from
    // here in place, one read burst at a time.
    QLendableBuffer m_in;
    size_t m_inEnd = 0;
    bool m_delivering = false;
    quint32 m_maxFrameSize = QMsgFrame::MaxSize;
    struct Tls;
    std::shared_ptr<boost::asio::ssl::context> m_tlsContext;
    std::unique_ptr<Tls> m_tls;
    std::string m_host;
    mutable QString m_remoteAddress;
    // Set by disconnectFromHost while frames are still queued: they are written, then the socket closes.
    bool m_closeAfterWrite = false;
};
