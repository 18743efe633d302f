#include "qauthserver.h"

#include "ifapp.h"
#include "ifapplog.h"
#include "auth/qdomainauthserver.h"

std::shared_ptr<QAuthServer> QAuthServer::create(int authType, IfApp* app)
{
    IfAppLog* log = app ? app->log() : nullptr;
    switch (authType) {
    case 0:
        return std::make_shared<QAuthPasswordServer>(log);
    case 1:
        return std::make_shared<QAuthDomainServer>(app);
    default:
        return std::make_shared<QAuthUnknownServer>(log);
    }
}

void QAuthServer::log(const QString& text, const QString& category) const
{
    if (m_log)
        m_log->info(text, QStringLiteral("Authorization"), category);
}

int QAuthPasswordServer::processClientLoginRequest(const QNetLoginData& request, QNetAuthData*)
{
    if (request.authType == 0 && !request.login.isEmpty() && !request.password.isEmpty()) {
        log(QStringLiteral("Password authorization"), request.login);
        m_credentials = QAuthCredentials();
        m_credentials.authType = 0;
        m_credentials.login = request.login;
        m_credentials.password = request.password;
        return Accepted;
    }
    log(QStringLiteral("Password authorization : Invalid parameters !!!"), QStringLiteral("Core"));
    return Error;
}

QAuthDomainServer::QAuthDomainServer(IfApp* app)
    : QAuthServer(app ? app->log() : nullptr)
    , m_backEnd(new QDomainAuthServer(app))
{
}

QAuthDomainServer::~QAuthDomainServer() = default;

int QAuthDomainServer::processClientLoginRequest(const QNetLoginData& request, QNetAuthData* out)
{
    QNetAuthData scratch;
    QNetAuthData& reply = out ? *out : scratch;
    reply.reserved = 0;
    reply.authData.clear();
    if (request.authType != 1)
        return Error;
    const int result = m_backEnd->process(request.authData, &reply.authData);
    if (result == Accepted) {
        const QDomainUser& user = m_backEnd->user();
        m_credentials = QAuthCredentials();
        m_credentials.authType = 1;
        m_credentials.login = user.userName;
        if (!m_backEnd->simpleAuthentication()) {
            m_credentials.userSid = user.userSid;
            m_credentials.groupSids = user.groupSids;
        }
    }
    return result;
}

int QAuthUnknownServer::processClientLoginRequest(const QNetLoginData&, QNetAuthData*)
{
    log(QStringLiteral("processClientLoginRequest: Unknown authorization type !!!"), QStringLiteral("Core"));
    return Error;
}
