#pragma once

#include <QtCore/QHash>
#include <QtCore/QPair>
#include <QtCore/QPointer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QSslError>

#include <memory>

class QAbstractSocket;
class QHttpAnswerReader;
class QTimer;

// One HTTP(S) request on a connection of its own, its answer read by QHttpAnswerReader in the
// thread that asked for it: the status line and headers are bounded, and the reply holds at most
// its read buffer size (1 MiB unless set; 0 is that too) of the body unread, so that a server
// sending faster than the reader reads waits in its socket. The reader reads as the body arrives.
// abort() ends it at once, between any two reads. A time-out given is the request's total time,
// however slowly its bytes come. A body is asked for unpacked ("identity") and never inflated.
// A 401 is answered (Digest MD5 or Basic) with the credentials the manager's authenticationRequired
// gives, as long as it gives some, MaxAuthorizations times at the most; a Digest nonce gone stale is
// answered again without asking, as Qt does. Errors and their texts are those of Qt's own HTTP
// replies where Qt has them.
class QBoundedHttpReply : public QNetworkReply
{
    Q_OBJECT

public:
    static constexpr qint64 DefaultReadBufferBytes = 1024 * 1024;
    // What the socket holds before the reader took it.
    static constexpr qint64 SocketBufferBytes = 64 * 1024;
    // Answers to challenges one request gets at the most.
    static constexpr int MaxAuthorizations = 8;

    // timeoutMsec 0: no time-out.
    QBoundedHttpReply(QNetworkAccessManager* manager, QNetworkAccessManager::Operation operation,
        const QNetworkRequest& request, const QByteArray& body, int timeoutMsec);
    ~QBoundedHttpReply() override;

    void abort() override;
    void close() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }
    void setReadBufferSize(qint64 size) override;

public slots:
    void ignoreSslErrors() override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    void ignoreSslErrorsImplementation(const QList<QSslError>& errors) override;

private:
    void start();
    void send();
    void pump();
    void schedulePump();
    // The head is in: false when the request goes again with credentials instead.
    bool takeHead();
    bool authorize();
    QByteArray digest(const QHash<QByteArray, QByteArray>& challenge) const;
    QByteArray target() const;
    void socketFailed();
    void fail(NetworkError code, const QString& text);
    void complete();
    // The end's signals, after end().
    void finishWith(NetworkError code, const QString& text);
    void end();
    void dropSocket();
    qint64 room() const;

    QPointer<QNetworkAccessManager> m_manager;
    QByteArray m_verb;
    QByteArray m_body;
    QAbstractSocket* m_socket = nullptr;
    std::unique_ptr<QHttpAnswerReader> m_reader;
    QByteArray m_buffer;
    qint64 m_readBufferSize = DefaultReadBufferBytes;
    qint64 m_received = 0;
    QTimer* m_deadline = nullptr;
    bool m_ended = false;
    bool m_headTaken = false;
    bool m_pumpQueued = false;
    bool m_peerClosed = false;
    bool m_ignoreAllSslErrors = false;
    QList<QSslError> m_ignoredSslErrors;
    QByteArray m_authorization;
    // The credentials last given.
    QPair<QString, QString> m_credentials;
    int m_authorizations = 0;
};

// A network access manager whose HTTP(S) GET, POST, PUT and DELETE go through QBoundedHttpReply;
// other schemes and verbs are Qt's own. The transfer time-out (the request's, else the manager's)
// is the request's total time.
class QBoundedNetworkAccess : public QNetworkAccessManager
{
    Q_OBJECT

public:
    explicit QBoundedNetworkAccess(QObject* parent = nullptr);

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* outgoingData) override;
};
