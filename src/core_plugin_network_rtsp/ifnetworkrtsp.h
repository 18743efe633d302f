#pragma once

#include "ifunknown.h"
#include "qrtspsessionoptions.h"

class IfNotify;

// The RTSP client service of the plugin "NetworkRtsp": a caller describes a stream, gets a session
// number and watches the session's state; frames go to the channel objects the options name.
// Every operation may be called from any thread.
class IfNetworkRtsp : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{86DC8806-5014-46CF-B891-7651507766A5}")

    enum State { Closed = 0, Created = 1, Closing = 2 };

    // The session number (0 or more); -1 when the service is not started.
    virtual int createSession(const QRtspSessionOptions& options) = 0;
    // True when the session existed and was not already closing.
    virtual bool closeSession(int sessionId) = 0;
    // The defaults for a session that does not exist.
    virtual QRtspSessionOptions sessionOptions(int sessionId) = 0;
    virtual int sessionState(int sessionId) = 0;
    virtual bool isSessionCreated(int sessionId) = 0;
    // Fires an IfNetworkRtspSessionStateNotify, with the session number as value, on every change,
    // and an IfNetworkRtspSessionConnectionNotify when a session's camera answers or fails.
    virtual IfNotify* notifier() = 0;
};

class IfNetworkRtspSessionStateNotify : public IfUnknownObject
{
public:
    Q_INTERFACE_ID("{D9C3F8F3-36CE-4134-8977-76F113D77854}")

    virtual int sessionId() const = 0;
    virtual int state() const = 0;
};

// What a running session's connection came to: an empty error once the camera plays the stream,
// else the text of the failure (the camera refused, was not found, sent nothing).
class IfNetworkRtspSessionConnectionNotify : public IfUnknownObject
{
public:
    Q_INTERFACE_ID("{EBA1DA44-7E7C-4147-A589-BBFB14CA222D}")

    virtual int sessionId() const = 0;
    virtual QString error() const = 0;
};
