#pragma once

#include "auth/qdomainauth.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <memory>

class IfApp;
class IfAppLog;
class IfCmdLine;

namespace wsspi {
class SspiClient;
}

// The client side of a domain login: produces the security tokens that the command client sends
// until the server accepts the current user. Belongs to one connection and its thread.
class QDomainAuthClient
{
public:
    // Options and log of the engine root (either may be absent).
    explicit QDomainAuthClient(IfApp* app);
    QDomainAuthClient(IfCmdLine* cmdLine, IfAppLog* log);
    ~QDomainAuthClient();
    QDomainAuthClient(const QDomainAuthClient&) = delete;
    QDomainAuthClient& operator=(const QDomainAuthClient&) = delete;

    // Starts a new exchange: the first token to send. Tokens are the package's raw bytes.
    int start(QByteArray* token);
    // The next token for the server's token (empty only at the start).
    int process(const QByteArray& serverToken, QByteArray* token);

    QString package() const { return m_package; }
    QString principal() const { return m_principal; }
    // The target principal handed to the package; empty when it takes none.
    QString targetName() const { return m_targetName; }
    // False when the security context could not be created.
    bool isInitialized() const { return m_client != nullptr; }

private:
    IfAppLog* m_log = nullptr;
    QString m_package;
    QString m_principal;
    QString m_targetName;
    std::unique_ptr<wsspi::SspiClient> m_client;
};
