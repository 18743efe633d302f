#pragma once

#include "ifobjectproxy.h"
#include "ifobjectproxyservice.h"

#include <QtCore/QSize>
#include <QtCore/QString>

class IfFrame;
class IfNotify;

// A video channel carries at most this many streams (0 main, 1 second, 2 third, 3 reserved).
#define VIDEO_CHANNEL_STREAM_MAX 4

// The consumer face of a video channel object.
class IfVideoChannel : public IfObjectProxy
{
public:
    Q_INTERFACE_ID("{83973517-390F-486E-B196-6A3AE917E666}")

    virtual int streamCount() const = 0;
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
    // The largest width and height the stream's consumers asked for; invalid when none.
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
};
