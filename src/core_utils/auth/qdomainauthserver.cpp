#include "auth/qdomainauthserver.h"

#include "ifapp.h"
#include "sspiexception.h"
#include "sspiserver.h"
#include "wsspi.h"

QDomainAuthServer::QDomainAuthServer(IfApp* app)
    : QDomainAuthServer(app ? app->cmdLine() : nullptr, app ? app->log() : nullptr)
{
}

QDomainAuthServer::QDomainAuthServer(IfCmdLine* cmdLine, IfAppLog* log)
    : m_log(log)
{
    m_package = QDomainAuth::authType(cmdLine);
    m_simpleAuthentication = QDomainAuth::simpleAuthentication(cmdLine);
    QDomainAuth::initializeProvider(m_log);
    QDomainAuth::log(m_log, QStringLiteral("sspi server authorization created."), m_package);
    try {
        auto server = std::make_unique<wsspi::SspiServer>(wsspi::SspiPackage(m_package));
        server->acquireCredentials();
        m_server = std::move(server);
    } catch (const wsspi::SspiException& e) {
        QDomainAuth::log(m_log, QDomainAuth::exceptionText(e), m_package);
    } catch (...) {
        QDomainAuth::log(m_log, QStringLiteral("null sspi exception"), m_package);
    }
}

QDomainAuthServer::~QDomainAuthServer()
{
    QDomainAuth::log(m_log, QStringLiteral("sspi server authorization deleted."), m_package);
}

int QDomainAuthServer::process(const QByteArray& clientToken, QByteArray* token)
{
    if (token)
        token->clear();
    m_user = QDomainUser();
    if (!m_server) {
        QDomainAuth::log(m_log, QStringLiteral("Authorization failure (not initialized) !"), m_package);
        return QDomainAuth::Error;
    }
    QDomainAuth::log(m_log, QStringLiteral("Processing client data ..."), m_package);
    int32_t state = wsspi::StatusError;
    try {
        if (!token)
            throw wsspi::SspiException(QStringLiteral("src\\SspiServer"), 102,
                wsspi::SspiException::ErrorNullPointer, 0, QStringLiteral("no place for the reply token"));
        const QByteArray block
            = m_server->accept(clientToken.isEmpty() ? QByteArray() : wsspi::makeTokenBlock(clientToken));
        state = (!block.isEmpty() && !wsspi::readTokenBlock(block, token)) ? wsspi::StatusError
                                                                           : m_server->status();
    } catch (const wsspi::SspiException& e) {
        QDomainAuth::log(m_log, QDomainAuth::exceptionText(e), m_package);
        state = wsspi::StatusError;
    } catch (...) {
        QDomainAuth::log(m_log, QStringLiteral("null sspi exception"), m_package);
        state = wsspi::StatusError;
    }
    switch (state) {
    case wsspi::StatusDone:
        return completeLogin();
    case wsspi::StatusRefused:
        QDomainAuth::log(m_log, QStringLiteral("Authorization failed !"), m_package);
        return QDomainAuth::Failed;
    case wsspi::StatusContinue:
        QDomainAuth::log(m_log, QStringLiteral("Authorization continue ..."), m_package);
        return QDomainAuth::Continue;
    default:
        if (token)
            token->clear();
        QDomainAuth::log(m_log, QStringLiteral("Authorization error !"), m_package);
        return QDomainAuth::Error;
    }
}

int QDomainAuthServer::completeLogin()
{
    QDomainUser user;
    try {
        m_server->impersonate();
        try {
            user.userName = m_server->userName();
            if (!m_simpleAuthentication) {
                user.userSid = m_server->userSid();
                user.groupSids = m_server->groupSids();
            }
        } catch (...) {
            m_server->revert();
            throw;
        }
        m_server->revert();
    } catch (const wsspi::SspiException& e) {
        QDomainAuth::log(m_log, QDomainAuth::exceptionText(e), m_package);
        user = QDomainUser();
    } catch (...) {
        QDomainAuth::log(m_log, QStringLiteral("null sspi exception"), m_package);
        user = QDomainUser();
    }
    if (user.userName.isEmpty()) {
        QDomainAuth::log(m_log, QStringLiteral("Can't get current user !"), m_package);
        return QDomainAuth::Error;
    }
    user.domain = 1;
    m_user = user;
    QDomainAuth::log(
        m_log, QStringLiteral("Domain authorization success for user `%1`!").arg(m_user.userName), m_package);
    return QDomainAuth::Success;
}
