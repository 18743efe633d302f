#pragma once

#include "rtspclient.h"

class QRtspLive555Client;

// Receives the answers of a connection's RTSP client.
class QRtspLive555ClientObserver
{
public:
    virtual ~QRtspLive555ClientObserver() = default;
    virtual void onResponse(QRtspLive555Client* client, int resultCode, const QByteArray& resultText) = 0;
    virtual void onTeardownResponse(QRtspLive555Client* client, int resultCode, const QByteArray& resultText)
        = 0;
};

// The library client of one connection, with its credentials kept in the client's authenticator
// (never in the URL) and its answers routed to the connection.
class QRtspLive555Client : public rtsp::RtspClient
{
public:
    QRtspLive555Client(QRtspLive555ClientObserver* connection, rtsp::UsageEnvironment& env,
        const QByteArray& url, int verbosity, const QByteArray& applicationName, const QByteArray& login,
        const QByteArray& password, quint16 tunnelOverHttpPort);

    // The handler that hands an answer to the connection's onResponse.
    ResponseHandler responseHandler();
    ResponseHandler teardownHandler();

private:
    QRtspLive555ClientObserver* const m_connection;
};
