#pragma once

#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifobjectproxyservice.h"

#include <QtCore/QString>

class IfFrame;
class IfNotify;

// The consumer face of an audio channel object: listeners count themselves in and out.
class IfAudioChannel : public IfObjectProxy
{
public:
    Q_INTERFACE_ID("{C08F9060-991F-48B2-90EA-E1A3F95E4559}")

    // The first listener of a kind makes the channel announce its activity; always true.
    virtual bool rawActivate() = 0;
    virtual bool encActivate() = 0;
    // False when the count reached 0; a release at 0 is reported.
    virtual bool rawRelease() = 0;
    virtual bool encRelease() = 0;

    // Added later; the defaults describe a channel without a schema name or frame notifiers.
    // The channel's name in its device's schema.
    virtual QString name() const { return QString(); }
    // The sample rate and the sample count of the last raw frame; 0 until one passed. Null outs
    // are skipped.
    virtual void audioFormat(int* sampleRate, int* samples) const
    {
        if (sampleRate)
            *sampleRate = 0;
        if (samples)
            *samples = 0;
    }
    // Fired with every frame the provider sends (the frame as sender, argument 0).
    virtual IfNotify* encodedNotify() { return nullptr; }
    // Fired with every raw audio frame (the frame as sender, argument 0).
    virtual IfNotify* rawNotify() { return nullptr; }
};

// The provider face of an audio channel object.
class IfAudioChannelService : public IfObjectProxyService
{
public:
    Q_INTERFACE_ID("{EF06A8B3-7717-473B-A2AD-6B3CB8355615}")

    virtual bool isRawActive() = 0;
    virtual bool isEncActive() = 0;
    // Raw plus encoded listeners above 0.
    virtual bool isActive() = 0;
    // A decoded frame for the raw listeners.
    virtual void sendRawFrame(IfFrame* frame) = 0;
    // A frame of the provider: to every frame observer, then raw audio to the raw listeners and
    // encoded audio to the channel's decoder while raw listeners exist.
    virtual void sendFrame(IfFrame* frame) = 0;
    // Fired with the channel as sender and 0 when the listener counts start or stop.
    virtual IfNotify* activityNotify() = 0;
};
