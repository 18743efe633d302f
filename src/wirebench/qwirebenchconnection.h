#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QUrl>

#include <functional>

class QAuthenticator;
class QNetworkAccessManager;
class QNetworkReply;
class QWidget;
struct QWirebenchForm;

// Wirebench's HTTP side: requests to the host and port of the connection row, over https when its
// box is on, waited for under a busy dialog whose Cancel aborts them, and the login offered to the
// server a few times at the most.
class QWirebenchConnection : public QObject
{
    Q_OBJECT

public:
    static constexpr int AuthenticationOffers = 3;

    // window: the busy dialog's parent and the connection's owner; fail shows a failure to the user.
    QWirebenchConnection(const QWirebenchForm& form, QWidget* window, std::function<void(const QString&)> fail);

    // Ends every reply of the previous connection and starts a new one.
    void reset();
    // Null before the first reset.
    QNetworkAccessManager* network() const { return m_network; }
    // The URL of a path with query on the connection row's host and port.
    QUrl urlFor(const QString& pathAndQuery) const;
    // POSTs the body; empty without a connection. status: the HTTP status, 0 without one. Without a
    // content type the server is asked to answer in JSON when json holds, else in XML. At most
    // WirebenchReply::MaxBytes of the reply are returned; size: the whole reply's size.
    QByteArray post(const QString& pathAndQuery, const QByteArray& body, int* status,
        const QByteArray& contentType, bool json, qint64* size = nullptr);

private slots:
    void authenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator);

private:
    // Waits for the reply, keeping the start of its body and counting the rest as it arrives; false
    // when it went away meanwhile (a new connection).
    bool waitFor(QNetworkReply* reply, QByteArray* kept, qint64* size);

    const QWirebenchForm& m_form;
    QWidget* const m_window;
    const std::function<void(const QString&)> m_fail;
    QNetworkAccessManager* m_network = nullptr;
};
