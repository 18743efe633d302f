#include "qnetworktls.h"

#include "ifapplog.h"
#include "interfaces/ifsettings.h"

#include <boost/asio/ssl/context.hpp>

const char* const QNetworkTls::CertificateKey = "tls.certificate";
const char* const QNetworkTls::PrivateKeyKey = "tls.privateKey";
const char* const QNetworkTls::CaCertificatesKey = "tls.caCertificates";
const char* const QNetworkTls::VerifyPeerKey = "tls.verifyPeer";

namespace {

using boost::asio::ssl::context;

std::shared_ptr<context> makeContext(context::method method)
{
    auto ctx = std::make_shared<context>(method);
    ctx->set_options(context::default_workarounds | context::no_sslv2 | context::no_sslv3 | context::no_tlsv1
        | context::no_tlsv1_1 | context::single_dh_use);
    return ctx;
}

} // namespace

QNetworkTls QNetworkTls::fromSettings(IfSettings* settings, IfAppLog* log)
{
    if (!settings)
        return QNetworkTls();
    QString error;
    QNetworkTls tls = fromFiles(settings->value(QLatin1String(CertificateKey)).toString(),
        settings->value(QLatin1String(PrivateKeyKey)).toString(),
        settings->value(QLatin1String(CaCertificatesKey)).toString(),
        settings->value(QLatin1String(VerifyPeerKey), false).toBool(), &error);
    if (!error.isEmpty() && log)
        log->warning(error, QStringLiteral("NetworkPlugins"), QStringLiteral("Core"));
    return tls;
}

QNetworkTls QNetworkTls::fromFiles(const QString& certificateFile, const QString& keyFile,
    const QString& caFile, bool verifyPeer, QString* error)
{
    QNetworkTls tls;
    const auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        tls = QNetworkTls();
        tls.m_broken = true;
        return tls;
    };
    if (certificateFile.isEmpty() != keyFile.isEmpty())
        return fail(QStringLiteral("TLS needs both a certificate and its private key"));
    boost::system::error_code ec;

    std::shared_ptr<context> client = makeContext(context::tls_client);
    client->set_verify_mode(boost::asio::ssl::verify_peer, ec);
    if (!caFile.isEmpty())
        client->load_verify_file(caFile.toLocal8Bit().toStdString(), ec);
    else
        client->set_default_verify_paths(ec);
    if (ec)
        return fail(QStringLiteral("TLS CA certificates not loaded: %1").arg(caFile));

    std::shared_ptr<context> server;
    if (!certificateFile.isEmpty()) {
        server = makeContext(context::tls_server);
        for (context* ctx : { server.get(), client.get() }) {
            ctx->use_certificate_chain_file(certificateFile.toLocal8Bit().toStdString(), ec);
            if (ec)
                return fail(QStringLiteral("TLS certificate not loaded: %1").arg(certificateFile));
            ctx->use_private_key_file(keyFile.toLocal8Bit().toStdString(), context::pem, ec);
            if (ec)
                return fail(QStringLiteral("TLS private key not loaded: %1").arg(keyFile));
        }
        if (verifyPeer) {
            if (caFile.isEmpty())
                return fail(QStringLiteral("TLS client verification needs CA certificates"));
            server->load_verify_file(caFile.toLocal8Bit().toStdString(), ec);
            if (ec)
                return fail(QStringLiteral("TLS CA certificates not loaded: %1").arg(caFile));
            server->set_verify_mode(
                boost::asio::ssl::verify_peer | boost::asio::ssl::verify_fail_if_no_peer_cert, ec);
        }
    }
    tls.m_client = client;
    tls.m_server = server;
    return tls;
}
