#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QUrl>

#include "qwirebenchreply.h"

#include <functional>

class QAuthenticator;
class QNetworkAccessManager;
class QNetworkReply;
class QWidget;
struct QWirebenchForm;

// Wirebench's HTTP side: requests to the host and port of the connection row, over https when its
// box is on, waited for under a busy dialog whose Cancel aborts them, and the login offered to the
// server once a request.
class QWirebenchConnection : public QObject
{
    Q_OBJECT

public:
    static constexpr int AuthenticationOffers = 1;

    // window: the busy dialog's parent and the connection's owner; fail shows a failure to the user.
    QWirebenchConnection(const QWirebenchForm& form, QWidget* window, std::function<void(const QString&)> fail);

    // Ends every reply of the previous connection and starts a new one.
    void reset();
    // Null before the first reset.
    QNetworkAccessManager* network() const { return m_network; }
    // The URL of a path with query on the connection row's host and port.
    QUrl urlFor(const QString& pathAndQuery) const;
    // POSTs the body; nothing without a connection. Without a content type the server is asked to
    // answer in JSON when json holds, else in XML. The answer is asked for unpacked, and a packed
    // one is kept as it came (never inflated).
    WirebenchReply::Received post(
        const QString& pathAndQuery, const QByteArray& body, const QByteArray& contentType, bool json);
    // Why a reply failed: its error text, and for a refused TLS handshake the certificate's own
    // errors as the reply reported them.
    static QString failure(QNetworkReply* reply);
    // Keeps the TLS errors a reply reports, for failure(); the monitor's stream uses it too.
    static void keepSslErrors(QNetworkReply* reply);

private slots:
    void authenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator);

private:
    // Waits for the reply, keeping its body as it arrives and ending it at WirebenchReply::MaxBytes;
    // false when it went away meanwhile (a new connection).
    bool waitFor(QNetworkReply* reply, WirebenchReply::Received* received);

    const QWirebenchForm& m_form;
    QWidget* const m_window;
    const std::function<void(const QString&)> m_fail;
    QNetworkAccessManager* m_network = nullptr;
};
