#pragma once
#include "general/qcmdservermessages.h"

#include <QtCore/QString>
#include <memory>

class IfApp;
class IfAppLog;
class QDomainAuthClient;

// The client side of one login attempt on a command connection.
class QAuthClient
{
public:
    explicit QAuthClient(IfAppLog* log)
        : m_log(log)
    {
    }
    virtual ~QAuthClient() = default;
    QAuthClient(const QAuthClient&) = delete;
    QAuthClient& operator=(const QAuthClient&) = delete;

    virtual bool createLoginRequest(
        const QString& login, const QString& password, const QString& serverAddress, QNetLoginData* out)
        = 0;
    virtual bool processServerReply(const QNetAuthData& reply, QNetLoginData* out) = 0;

    // 0 password, 1 domain, anything else the unknown-type client.
    static std::unique_ptr<QAuthClient> create(int authType, IfApp* app);

protected:
    void log(const QString& text, const QString& category) const;

    IfAppLog* const m_log;
};

class QAuthPasswordClient : public QAuthClient
{
public:
    using QAuthClient::QAuthClient;
    bool createLoginRequest(const QString& login, const QString& password, const QString& serverAddress,
        QNetLoginData* out) override;
    bool processServerReply(const QNetAuthData& reply, QNetLoginData* out) override;
};

class QAuthDomainClient : public QAuthClient
{
public:
    explicit QAuthDomainClient(IfApp* app);
    ~QAuthDomainClient() override;
    bool createLoginRequest(const QString& login, const QString& password, const QString& serverAddress,
        QNetLoginData* out) override;
    bool processServerReply(const QNetAuthData& reply, QNetLoginData* out) override;

private:
    std::unique_ptr<QDomainAuthClient> m_backEnd;
};

class QAuthUnknownClient : public QAuthClient
{
public:
    using QAuthClient::QAuthClient;
    bool createLoginRequest(const QString& login, const QString& password, const QString& serverAddress,
        QNetLoginData* out) override;
    bool processServerReply(const QNetAuthData& reply, QNetLoginData* out) override;
};
