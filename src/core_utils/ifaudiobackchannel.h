#pragma once

#include "ifobjectproxy.h"
#include "ifobjectproxyservice.h"

#include <QtCore/QString>

class IfFrame;

// The consumer face of an audio back channel (the audio that goes to a device's loudspeaker).
class IfAudioBackChannel : public IfObjectProxy
{
public:
    Q_INTERFACE_ID("{E422CA35-47E3-40EC-B4B9-E9C0917DD522}")

    virtual bool hasSessions() = 0;
    virtual bool hasSession(const QString& sessionId) = 0;
};

// The provider face of an audio back channel.
class IfAudioBackChannelService : public IfObjectProxyService
{
public:
    Q_INTERFACE_ID("{AEE38163-C1AA-4B74-9F29-1A9A2AB9E715}")

    virtual void setMixing(bool on) = 0;
    virtual void setReturnData(bool on) = 0;
    virtual void setIdleTimeout(int msec) = 0;
    virtual void pushFrame(const QString& sessionId, IfFrame* frame, int maxBufferSize) = 0;
};
