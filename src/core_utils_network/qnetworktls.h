#pragma once
#include <QtCore/QString>
#include <memory>

class IfAppLog;
class IfSettings;

namespace boost {
namespace asio {
namespace ssl {
class context;
}
} // namespace asio
} // namespace boost

// The TLS material of the Asio network stack, from PEM files named in the settings. Off unless a
// connection asks for it. Clients always verify the server (against the configured CA, or the
// system's CAs without one) and its name; a server offers TLS only with a certificate and its key
// and, with verifyPeer, demands a client certificate signed by the configured CA.
class QNetworkTls
{
public:
    static const char* const CertificateKey; // "tls.certificate"
    static const char* const PrivateKeyKey; // "tls.privateKey"
    static const char* const CaCertificatesKey; // "tls.caCertificates"
    static const char* const VerifyPeerKey; // "tls.verifyPeer"

    QNetworkTls() = default;
    // What cannot be loaded is logged and makes TLS unavailable rather than weaker.
    static QNetworkTls fromSettings(IfSettings* settings, IfAppLog* log);
    static QNetworkTls fromFiles(const QString& certificateFile, const QString& keyFile,
        const QString& caFile, bool verifyPeer, QString* error = nullptr);

    // Null when the configured material could not be loaded.
    std::shared_ptr<boost::asio::ssl::context> clientContext() const { return m_client; }
    // Null without a certificate and key.
    std::shared_ptr<boost::asio::ssl::context> serverContext() const { return m_server; }
    bool isBroken() const { return m_broken; }

private:
    std::shared_ptr<boost::asio::ssl::context> m_client;
    std::shared_ptr<boost::asio::ssl::context> m_server;
    bool m_broken = false;
};
