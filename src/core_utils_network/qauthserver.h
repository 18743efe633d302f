#pragma once
#include "general/qcmdservermessages.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <memory>

class IfApp;
class IfAppLog;
class QDomainAuthServer;

// What a successful server-side check established about the peer.
struct QAuthCredentials
{
    qint32 authType = -1;
    QString login;
    QString password;
    QString userSid;
    QStringList groupSids;
    QByteArray data;
    QString address;
    qint32 flag = 0;
};

// The server side of one login in progress on a command connection.
class QAuthServer
{
public:
    enum Result { Accepted = 0, Refused = 1, Continue = 2, Error = 3 };

    explicit QAuthServer(IfAppLog* log)
        : m_log(log)
    {
    }
    virtual ~QAuthServer() = default;
    QAuthServer(const QAuthServer&) = delete;
    QAuthServer& operator=(const QAuthServer&) = delete;

    virtual int processClientLoginRequest(const QNetLoginData& request, QNetAuthData* out) = 0;
    virtual QAuthCredentials credentials() const = 0;

    static std::shared_ptr<QAuthServer> create(int authType, IfApp* app);

protected:
    void log(const QString& text, const QString& category) const;

    IfAppLog* const m_log;
};

class QAuthPasswordServer : public QAuthServer
{
public:
    using QAuthServer::QAuthServer;
    int processClientLoginRequest(const QNetLoginData& request, QNetAuthData* out) override;
    QAuthCredentials credentials() const override { return m_credentials; }

private:
    QAuthCredentials m_credentials;
};

class QAuthDomainServer : public QAuthServer
{
public:
    explicit QAuthDomainServer(IfApp* app);
    ~QAuthDomainServer() override;
    int processClientLoginRequest(const QNetLoginData& request, QNetAuthData* out) override;
    QAuthCredentials credentials() const override { return m_credentials; }

private:
    std::unique_ptr<QDomainAuthServer> m_backEnd;
    QAuthCredentials m_credentials;
};

class QAuthUnknownServer : public QAuthServer
{
public:
    using QAuthServer::QAuthServer;
    int processClientLoginRequest(const QNetLoginData& request, QNetAuthData* out) override;
    QAuthCredentials credentials() const override { return QAuthCredentials(); }
};
