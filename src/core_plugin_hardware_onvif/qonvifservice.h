#pragma once

// The posting and reply skeleton that every ONVIF service object of a camera shares: its own
// network access manager, the request builder with the camera's login, the reply tags, the SOAP
// fault text, HTTP authentication, the body cap and the debug trace. A service fills in only how
// it dispatches a reply by its kind. Everything runs on the Qt network thread; nothing is locked.

#include "qonvifmessagecreator.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtNetwork/QNetworkAccessManager>

class IfAppLog;
class QAuthenticator;
class QNetworkReply;
class QOnvifMessageParser;

class QOnvifService : public QObject
{
    Q_OBJECT

public:
    // How a posted request is tagged so that its reply finds its way back.
    enum class Tagging {
        ReplyType, // reply property "replyType", only when the kind is greater than 0 (camera)
        ReplyTypeAlways, // reply property "replyType", always (event subscription)
        CmdType, // reply properties "cmdType" (kind > 0) and "exData" (extra not null) (I/O, media)
        RequestAttribute, // request attributes User and User + 1 (recording search and replay)
        XAddr, // reply property "xAddr" = the target URL (discovery)
    };

    struct Options
    {
        QString source; // log source, e.g. "OnvifCamera"
        Tagging tagging = Tagging::ReplyType;
        bool httpAuthentication = false; // the camera and device I/O answer HTTP challenges
        bool faultUnderFault = false; // fault paths below SOAP-ENV:Fault (camera, events)
    };

    // A body larger than this is aborted and handled as a network error.
    static constexpr qint64 MaxReplyBytes = 16 * 1024 * 1024;
    // What a reply holds unread before the transfer waits for this thread.
    static constexpr qint64 ReadChunkBytes = 1024 * 1024;
    // A request that transfers nothing for this long is aborted and handled as a network error.
    static constexpr int TransferTimeoutMsec = 30000;
    // The answers to HTTP challenges one request gets; the next challenge ends it.
    static constexpr int MaxAuthenticationAnswers = 3;
    // A trace entry is cut beyond this many characters.
    static constexpr int MaxTraceChars = 65536;

    QOnvifService(IfAppLog* log, const Options& options, QObject* parent = nullptr);
    ~QOnvifService() override;

    // The device address, the category of every log line.
    void setAddress(const QString& address) { m_address = address; }
    const QString& address() const { return m_address; }
    // The camera's hardware id, named in the warning about a reply that cannot be read.
    void setCameraName(const QString& name) { m_cameraName = name; }
    const QString& cameraName() const { return m_cameraName; }
    void setDebugTrace(bool on) { m_debugTrace = on; }
    bool debugTrace() const { return m_debugTrace; }
    // Tests shorten it.
    void setTransferTimeout(int msec) { m_transferTimeout = msec; }
    int transferTimeout() const { return m_transferTimeout; }
    QOnvifMessageCreator& creator() { return m_creator; }

    // Creates the network access manager; an earlier one goes to deferred deletion.
    void connectService();
    // Drops the manager: replies that still arrive are released unparsed.
    void disconnectService();
    // The same, but the manager stays until that reply has finished, so a last request (an
    // Unsubscribe) still reaches the camera; its reply is not read.
    void disconnectServiceAfter(QNetworkReply* last);
    QNetworkAccessManager* networkManager() const { return m_networkManager; }

    // Posts a serialised envelope to a service address. Returns the reply, or null when nothing
    // was sent (empty or invalid address, no manager: logged as an assertion). The transfer
    // time-out is the service's unless one is given (a pull the camera may hold).
    QNetworkReply* postRequest(const QByteArray& body, const QString& service, int kind,
        const QVariant& extra = {}, int transferTimeout = 0);

    // The trace text of a body: indented one space per level, the texts of wsse:Password and
    // wsse:Nonce and any password inside a URL masked, cut beyond MaxTraceChars; empty for a body
    // the parser refuses (not XML, too deep, too many elements, a document type).
    static QString traceText(const QByteArray& body);
    // "%1 %2" of the SOAP 1.2 fault reason and detail, or empty.
    QString faultText(QOnvifMessageParser& parser) const;
    // Caps a reply's body as its bytes arrive (beyond MaxReplyBytes the reply is aborted), for
    // replies of other managers too; takeBody then gives the whole body, or nothing when too large.
    static void watchSize(QNetworkReply* reply);
    static QByteArray takeBody(QNetworkReply* reply, bool& tooLarge);

signals:
    // After every reply handled (for owners that wait on replies, and for tests).
    void replyHandled(int kind);

protected:
    // Replies are read only while this holds (events: subscription running; discovery: running).
    virtual bool acceptsReplies() const { return true; }
    // The service's own parsing of a reply; failed when the reply reported an HTTP or network error
    // (the error list then already holds its error string). Errors added here are logged too.
    virtual void handleReply(int kind, const QVariant& extra, QOnvifMessageParser& parser,
        QNetworkReply* reply, bool failed, QStringList& errors)
        = 0;

    void log(const QString& text) const;
    void trace(const QByteArray& body) const;

private slots:
    void networkReplyFinished(QNetworkReply* reply);
    void provideAuthentication(QNetworkReply* reply, QAuthenticator* authenticator);

private:
    void tag(QNetworkReply* reply, int kind, const QVariant& extra, const QString& url) const;
    void readTag(QNetworkReply* reply, int& kind, QVariant& extra) const;
    void watchAttempts(QNetworkReply* reply);
    void authenticationFailed(QNetworkReply* reply);

    IfAppLog* m_log;
    Options m_options;
    QString m_address;
    QString m_cameraName;
    bool m_debugTrace = false;
    int m_transferTimeout = TransferTimeoutMsec;
    QOnvifMessageCreator m_creator;
    QPointer<QNetworkAccessManager> m_networkManager;
};
