#pragma once

#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifobjectproxyservice.h"

#include <QtCore/QSize>
#include <QtCore/QString>

class IfFrame;
class IfMsg;
class IfNotify;
class IfVideoStream;

// A video channel carries at most this many streams (0 main, 1 second, 2 third, 3 reserved).
#define VIDEO_CHANNEL_STREAM_MAX 4

// The consumer face of a video channel object.
class IfVideoChannel : public IfObjectProxy
{
public:
    Q_INTERFACE_ID("{83973517-390F-486E-B196-6A3AE917E666}")

    virtual int streamCount() const = 0;

    // The operations below were added later; their defaults describe a channel without a provider.

    // The channel's name in its device's schema.
    virtual QString name() const { return QString(); }
    // The stream to subscribe on, owned by the channel (no reference); null outside 0 to 3.
    virtual IfVideoStream* stream(int) { return nullptr; }
    virtual int mode() const { return 0; }
    virtual int secondMode() const { return 0; }
    // Any of the bits is in the provider's capability mask.
    virtual bool hasCapability(quint32) const { return false; }
    virtual int status() const { return 0; }
    // Fired (sender null, argument 0) when the status changes.
    virtual IfNotify* statusNotify() { return nullptr; }
    // The number of motion-detection windows of the camera.
    virtual int motionWindowCount() const { return 0; }
    virtual bool flag() const { return false; }
    virtual IfNotify* flagNotify() { return nullptr; }
    // Per-channel settings kept by the device's settings object; nothing without one.
    virtual void setData(IfMsg*) {}
    // The kept settings of that message type with one reference; false without a settings object.
    virtual bool data(const QGuid&, void**) { return false; }
    // The channel's lasting states (see IfChannelState).
    virtual bool state(const QGuid&, void**) { return false; }
    virtual IfNotify* stateNotify() { return nullptr; }
    // The lens as last stored by the provider: 0 none, 1 fisheye, 2 inverted fisheye.
    virtual int fisheyeType() const { return 0; }
    // The channel's title as the device manager gives it for its object name; empty without one.
    virtual void displayName(QString* out) const
    {
        if (out)
            out->clear();
    }

    // The provider publishes the camera's motion as its status (bit i set: motion in motion window i)
    // and its video signal as its flag; these are the same values by the names the scheduler uses.
    virtual quint32 motion() const { return quint32(status()); }
    virtual IfNotify* motionCallback() { return statusNotify(); }
    virtual bool hasSignal() const { return flag(); }
    virtual IfNotify* signalCallback() { return flagNotify(); }

    template <class I> bool data(I** out) { return data(I::IID, reinterpret_cast<void**>(out)); }
    template <class I> bool state(I** out) { return state(I::IID, reinterpret_cast<void**>(out)); }
};

// The provider face of a video channel object: what the camera's provider feeds and reads. Stream
// numbers outside 0 to VIDEO_CHANNEL_STREAM_MAX - 1 are refused.
class IfVideoChannelService : public IfObjectProxyService
{
public:
    Q_INTERFACE_ID("{8147126C-B894-4243-B182-11574C9284FF}")

    // Fired with the stream number when a stream's requested picture size changes.
    virtual IfNotify* sizeNotify() = 0;
    // Fired with the stream number when a stream gets its first or loses its last consumer.
    virtual IfNotify* activityNotify() = 0;
    // Only while no provider is bound.
    virtual bool setStreamCount(int count) = 0;
    virtual void setDecoding(bool on) = 0;
    virtual bool isRawActive(int stream) = 0;
    virtual bool isEncActive(int stream) = 0;
    virtual bool isActive(int stream) = 0;
    // The largest width and height the stream's consumers asked for (0 x 0 when none); invalid for a
    // bad stream number.
    virtual QSize streamSize(int stream) = 0;
    // A decoded picture or a text frame for the stream's raw consumers.
    virtual void sendRawFrame(int stream, IfFrame* frame) = 0;
    // An encoded frame; decoded for raw consumers, or with force even without them.
    virtual void sendFrame(int stream, IfFrame* frame, bool force) = 0;
    // A status text, made into a text frame by the channel.
    virtual void sendText(int stream, const QString& text) = 0;
    virtual void sendTextAll(const QString& text) = 0;
    virtual void setMode(int value) = 0;
    virtual void setSecondMode(int value) = 0;
    virtual void setStatus(int value) = 0;
    virtual void setMotionWindowCount(int value) = 0;
    virtual void setFlag(bool on) = 0;
    virtual void setStreamState(int stream, bool on) = 0;
    virtual void setCapabilities(quint32 mask) = 0;
    virtual quint32 capabilities() = 0;

    // Added later. Keeps the message as the channel's state of its type (filtered by the access
    // right when one is given) and publishes it to the consumers.
    virtual void setState(IfMsg*, const QString&) {}
    // Stores the lens type (see IfVideoChannel::fisheyeType); no notification.
    virtual void setFisheyeType(int) {}
};
