#pragma once

#include "general/qaudiomessages.h"
#include "interfaces/ifaudiosource.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifobjectproxyservice.h"

#include <QtCore/QString>

class IfFrame;

// The consumer face of an audio back channel (the audio that goes to a device's loudspeaker).
class IfAudioBackChannel : public IfObjectProxy
{
public:
    Q_INTERFACE_ID("{E422CA35-47E3-40EC-B4B9-E9C0917DD522}")

    virtual bool hasSessions() = 0;
    virtual bool hasSession(const QString& sessionId) = 0;

    // Added later; the defaults describe a channel without sessions.
    // Copies of the published session identifiers, their users and the provider's state.
    virtual QAudioBackSessionData sessionData() { return QAudioBackSessionData(); }
    virtual int sessionState() { return 0; }
    // Fired with a null sender after the session data changed.
    virtual IfNotify* sessionNotify() { return nullptr; }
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

    // Added later; the defaults describe a channel that cannot mix.
    // Publishes the data as "AudioBackSessionStateNotify" when it differs from the current one.
    virtual void setSessionData(const QAudioBackSessionData&) { }
    // The mixed sound of every session; valid while the caller holds the channel. Null when the
    // channel offers none.
    virtual IfAudioSource* audioSource() { return nullptr; }
};
