#include "qnetworktlsqt.h"

#include "ifapplog.h"
#include "interfaces/ifsettings.h"

#include <QtCore/QFile>

const char* const QNetworkTlsQt::CertificateKey = "tls.certificate";
const char* const QNetworkTlsQt::PrivateKeyKey = "tls.privateKey";
const char* const QNetworkTlsQt::CaCertificatesKey = "tls.caCertificates";
const char* const QNetworkTlsQt::VerifyPeerKey = "tls.verifyPeer";

namespace {

bool readFile(const QString& path, QByteArray* data, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Can't read %1: %2").arg(path, file.errorString());
        return false;
    }
    *data = file.readAll();
    return true;
}

} // namespace

QNetworkTlsQt QNetworkTlsQt::fromFiles(const QString& certificateFile, const QString& keyFile,
    const QString& caFile, bool verifyPeer, QString* error)
{
    QNetworkTlsQt tls;
    tls.m_verifyPeer = verifyPeer;
    QString problem;
    QByteArray data;
    if (certificateFile.isEmpty() != keyFile.isEmpty()) {
        problem = QStringLiteral("A TLS certificate needs its private key");
    } else if (!certificateFile.isEmpty()) {
        if (readFile(certificateFile, &data, &problem)) {
            const QList<QSslCertificate> chain = QSslCertificate::fromData(data, QSsl::Pem);
            if (chain.isEmpty())
                problem = QStringLiteral("No certificate in %1").arg(certificateFile);
            else
                tls.m_chain = chain;
        }
        if (problem.isEmpty() && readFile(keyFile, &data, &problem)) {
            for (QSsl::KeyAlgorithm algorithm : { QSsl::Rsa, QSsl::Ec, QSsl::Dsa }) {
                tls.m_key = QSslKey(data, algorithm, QSsl::Pem, QSsl::PrivateKey);
                if (!tls.m_key.isNull())
                    break;
            }
            if (tls.m_key.isNull())
                problem = QStringLiteral("No private key in %1").arg(keyFile);
        }
    }
    if (problem.isEmpty() && !caFile.isEmpty() && readFile(caFile, &data, &problem)) {
        tls.m_caCertificates = QSslCertificate::fromData(data, QSsl::Pem);
        if (tls.m_caCertificates.isEmpty())
            problem = QStringLiteral("No certificate in %1").arg(caFile);
    }
    if (problem.isEmpty() && verifyPeer && tls.m_caCertificates.isEmpty())
        problem = QStringLiteral("Verifying TLS clients needs the CA certificates");
    if (!problem.isEmpty()) {
        tls = QNetworkTlsQt();
        tls.m_broken = true;
    }
    if (error)
        *error = problem;
    return tls;
}

QNetworkTlsQt QNetworkTlsQt::fromSettings(IfSettings* settings, IfAppLog* log)
{
    if (!settings)
        return QNetworkTlsQt();
    QString error;
    const QNetworkTlsQt tls = fromFiles(settings->value(QLatin1String(CertificateKey)).toString(),
        settings->value(QLatin1String(PrivateKeyKey)).toString(),
        settings->value(QLatin1String(CaCertificatesKey)).toString(),
        settings->value(QLatin1String(VerifyPeerKey), false).toBool(), &error);
    if (!error.isEmpty() && log)
        log->warning(error, QStringLiteral("NetworkPlugins"), QStringLiteral("Core"));
    return tls;
}

QSslConfiguration QNetworkTlsQt::clientConfiguration() const
{
    if (m_broken)
        return QSslConfiguration();
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!m_caCertificates.isEmpty())
        configuration.addCaCertificates(m_caCertificates);
    if (hasCertificate()) {
        configuration.setLocalCertificateChain(m_chain);
        configuration.setPrivateKey(m_key);
    }
    return configuration;
}

QSslConfiguration QNetworkTlsQt::serverConfiguration() const
{
    if (m_broken || !hasCertificate())
        return QSslConfiguration();
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(m_chain);
    configuration.setPrivateKey(m_key);
    if (!m_caCertificates.isEmpty())
        configuration.addCaCertificates(m_caCertificates);
    configuration.setPeerVerifyMode(m_verifyPeer ? QSslSocket::VerifyPeer : QSslSocket::VerifyNone);
    return configuration;
}
