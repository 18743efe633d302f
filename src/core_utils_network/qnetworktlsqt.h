#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtNetwork/QSslCertificate>
#include <QtNetwork/QSslConfiguration>
#include <QtNetwork/QSslKey>

class IfAppLog;
class IfSettings;

// The TLS material of the Qt network stack. TLS is off unless a connection asks for it; a server can
// only offer it with a certificate and its key. Files are PEM; paths come from the settings.
class QNetworkTlsQt
{
public:
    static const char* const CertificateKey;
    static const char* const PrivateKeyKey;
    static const char* const CaCertificatesKey;
    static const char* const VerifyPeerKey;

    // Reads the paths from the settings and loads the files; what cannot be loaded is logged and makes
    // TLS unavailable rather than weaker.
    static QNetworkTlsQt fromSettings(IfSettings* settings, IfAppLog* log);
    static QNetworkTlsQt fromFiles(const QString& certificateFile, const QString& keyFile,
        const QString& caFile, bool verifyPeer, QString* error = nullptr);

    // Qt's defaults with the peer always verified, the configured CAs added and, when configured, the
    // client's own certificate. Null when the configured material could not be loaded.
    QSslConfiguration clientConfiguration() const;
    // The certificate and key, the configured CAs, and client certificates demanded when verifyPeer is
    // set. Null without a certificate and key.
    QSslConfiguration serverConfiguration() const;

    bool isBroken() const { return m_broken; }
    bool hasCertificate() const { return !m_chain.isEmpty() && !m_key.isNull(); }

private:
    // The own certificate first, then any intermediates of its file.
    QList<QSslCertificate> m_chain;
    QSslKey m_key;
    QList<QSslCertificate> m_caCertificates;
    bool m_verifyPeer = false;
    bool m_broken = false;
};
