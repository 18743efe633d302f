#include "qauthclient.h"

#include "ifapp.h"
#include "ifapplog.h"
#include "qassert.h"
#include "auth/qdomainauthclient.h"

std::unique_ptr<QAuthClient> QAuthClient::create(int authType, IfApp* app)
{
    IfAppLog* log = app ? app->log() : nullptr;
    switch (authType) {
    case 0:
        return std::make_unique<QAuthPasswordClient>(log);
    case 1:
        return std::make_unique<QAuthDomainClient>(app);
    default:
        return std::make_unique<QAuthUnknownClient>(log);
    }
}

void QAuthClient::log(const QString& text, const QString& category) const
{
    if (m_log)
        m_log->info(text, QStringLiteral("Authorization"), category);
}

bool QAuthPasswordClient::createLoginRequest(
    const QString& login, const QString& password, const QString& serverAddress, QNetLoginData* out)
{
    log(QStringLiteral("Password authorization"), serverAddress);
    if (!out || login.isEmpty() || password.isEmpty())
        return false;
    *out = QNetLoginData();
    out->login = login;
    out->password = password;
    out->authType = 0;
    return true;
}

bool QAuthPasswordClient::processServerReply(const QNetAuthData&, QNetLoginData*)
{
    // A password login is answered by the login status only.
    Q_ASSERTL(!"password login has no second step");
    return false;
}

QAuthDomainClient::QAuthDomainClient(IfApp* app)
    : QAuthClient(app ? app->log() : nullptr)
    , m_backEnd(new QDomainAuthClient(app))
{
}

QAuthDomainClient::~QAuthDomainClient() = default;

bool QAuthDomainClient::createLoginRequest(const QString&, const QString&, const QString&, QNetLoginData* out)
{
    if (!out)
        return false;
    *out = QNetLoginData();
    out->authType = 1;
    const int result = m_backEnd->start(&out->authData);
    return result == QDomainAuth::Success || result == QDomainAuth::Continue;
}

bool QAuthDomainClient::processServerReply(const QNetAuthData& reply, QNetLoginData* out)
{
    if (!out)
        return false;
    *out = QNetLoginData();
    out->authType = 1;
    const int result = m_backEnd->process(reply.authData, &out->authData);
    return result == QDomainAuth::Success || result == QDomainAuth::Continue;
}

bool QAuthUnknownClient::createLoginRequest(const QString&, const QString&, const QString&, QNetLoginData*)
{
    log(QStringLiteral("createLoginRequest: Unknown authorization type !!!"), QStringLiteral("Core"));
    return false;
}

bool QAuthUnknownClient::processServerReply(const QNetAuthData&, QNetLoginData*)
{
    Q_ASSERTL(!"unknown authorization type");
    log(QStringLiteral("processServerReply: Unknown authorization type !!!"), QStringLiteral("Core"));
    return false;
}
