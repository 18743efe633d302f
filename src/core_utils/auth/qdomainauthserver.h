#pragma once

#include "auth/qdomainauth.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <memory>

class IfApp;
class IfAppLog;
class IfCmdLine;

namespace wsspi {
class SspiServer;
}

// The server side of a domain login: accepts the client's security tokens and, once the package
// reports success, reads the client's identity into the domain user record. Belongs to one
// connection and its thread; a login that failed or finished takes no further token.
class QDomainAuthServer
{
public:
    // Options and log of the engine root (either may be absent).
    explicit QDomainAuthServer(IfApp* app);
    QDomainAuthServer(IfCmdLine* cmdLine, IfAppLog* log);
    ~QDomainAuthServer();
    QDomainAuthServer(const QDomainAuthServer&) = delete;
    QDomainAuthServer& operator=(const QDomainAuthServer&) = delete;

    // The client's token (the package's raw bytes) and the reply to send.
    int process(const QByteArray& clientToken, QByteArray* token);
    // Filled after a step that gave 0, empty otherwise.
    const QDomainUser& user() const { return m_user; }

    QString package() const { return m_package; }
    bool simpleAuthentication() const { return m_simpleAuthentication; }
    bool isInitialized() const { return m_server != nullptr; }

private:
    int completeLogin();

    IfAppLog* m_log = nullptr;
    QString m_package;
    bool m_simpleAuthentication = false;
    std::unique_ptr<wsspi::SspiServer> m_server;
    QDomainUser m_user;
};
