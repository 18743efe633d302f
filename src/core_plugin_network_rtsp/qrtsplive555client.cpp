#include "qrtsplive555client.h"

QRtspLive555Client::QRtspLive555Client(QRtspLive555ClientObserver* connection, rtsp::UsageEnvironment& env,
    const QByteArray& url, int verbosity, const QByteArray& applicationName, const QByteArray& login,
    const QByteArray& password, quint16 tunnelOverHttpPort)
    : rtsp::RtspClient(env, url, verbosity, applicationName, tunnelOverHttpPort, login, password)
    , m_connection(connection)
{
}

rtsp::RtspClient::ResponseHandler QRtspLive555Client::responseHandler()
{
    return [this](rtsp::RtspClient*, int code, const QByteArray& text) {
        if (m_connection)
            m_connection->onResponse(this, code, text);
    };
}

rtsp::RtspClient::ResponseHandler QRtspLive555Client::teardownHandler()
{
    return [this](rtsp::RtspClient*, int code, const QByteArray& text) {
        if (m_connection)
            m_connection->onTeardownResponse(this, code, text);
    };
}
