#include "auth/qdomainauthclient.h"

#include "ifapp.h"
#include "sspiclient.h"
#include "sspiexception.h"
#include "wsspi.h"

QDomainAuthClient::QDomainAuthClient(IfApp* app)
    : QDomainAuthClient(app ? app->cmdLine() : nullptr, app ? app->log() : nullptr)
{
}

QDomainAuthClient::QDomainAuthClient(IfCmdLine* cmdLine, IfAppLog* log)
    : m_log(log)
{
    m_package = QDomainAuth::authType(cmdLine);
    QDomainAuth::initializeProvider(m_log);
    m_principal = QDomainAuth::userPrincipalName(cmdLine);
    QDomainAuth::log(m_log,
        QStringLiteral("sspi client authorization created for principal `%1`.").arg(m_principal), m_package);
    if (QDomainAuth::takesTarget(m_package))
        m_targetName = m_principal;
    try {
        auto client = std::make_unique<wsspi::SspiClient>(wsspi::SspiPackage(m_package), m_targetName);
        client->acquireCredentials();
        m_client = std::move(client);
    } catch (const wsspi::SspiException& e) {
        QDomainAuth::log(m_log, QDomainAuth::exceptionText(e), m_package);
    } catch (...) {
        QDomainAuth::log(m_log, QStringLiteral("null sspi exception"), m_package);
    }
}

QDomainAuthClient::~QDomainAuthClient()
{
    QDomainAuth::log(m_log, QStringLiteral("sspi client authorization deleted."), m_package);
}

int QDomainAuthClient::start(QByteArray* token)
{
    if (token)
        token->clear();
    if (!m_client) {
        QDomainAuth::log(m_log, QStringLiteral("Authorization failure (not initialized) !"), m_package);
        return QDomainAuth::Error;
    }
    m_client->restart();
    return process(QByteArray(), token);
}

int QDomainAuthClient::process(const QByteArray& serverToken, QByteArray* token)
{
    if (token)
        token->clear();
    if (!m_client) {
        QDomainAuth::log(m_log, QStringLiteral("Authorization failure (not initialized) !"), m_package);
        return QDomainAuth::Error;
    }
    QDomainAuth::log(m_log, QStringLiteral("Processing server data ..."), m_package);
    if (!token) {
        QDomainAuth::log(m_log, QStringLiteral("Client authorization error !"), m_package);
        return QDomainAuth::Error;
    }
    int32_t state = wsspi::StatusError;
    try {
        const QByteArray block
            = m_client->nextToken(serverToken.isEmpty() ? QByteArray() : wsspi::makeTokenBlock(serverToken));
        if (!block.isEmpty() && !wsspi::readTokenBlock(block, token))
            state = wsspi::StatusError;
        else
            state = m_client->status();
    } catch (const wsspi::SspiException& e) {
        QDomainAuth::log(m_log, QDomainAuth::exceptionText(e), m_package);
        state = wsspi::StatusError;
    } catch (...) {
        QDomainAuth::log(m_log, QStringLiteral("null sspi exception"), m_package);
        state = wsspi::StatusError;
    }
    switch (state) {
    case wsspi::StatusDone:
        QDomainAuth::log(m_log, QStringLiteral("Client authorization success !"), m_package);
        return QDomainAuth::Success;
    case wsspi::StatusRefused:
        QDomainAuth::log(m_log, QStringLiteral("Client authorization failed !"), m_package);
        return QDomainAuth::Failed;
    case wsspi::StatusContinue:
        QDomainAuth::log(m_log, QStringLiteral("Client authorization continue ..."), m_package);
        return QDomainAuth::Continue;
    default:
        token->clear();
        QDomainAuth::log(m_log, QStringLiteral("Client authorization error !"), m_package);
        return QDomainAuth::Error;
    }
}
