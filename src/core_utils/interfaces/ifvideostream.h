#pragma once

#include "ifunknown.h"

class IfFrame;
class IfNotify;

// One of the four streams of a video channel, where the stream's producer and its consumers meet.
// Owned by its channel (no reference count; it lives as long as the channel). A consumer is
// identified by a key, normally its own address (rawActivate(this, cx, cy)); it releases with the
// kind it activated with. Notifiers fire after the stream's lock has been released.
class IfVideoStream : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{319C3C17-6A0C-4464-86F9-64E079B25D50}")

    // A consumer of decoded pictures (and text frames) wanting cx x cy; false when the key is
    // registered already, with either kind.
    virtual bool rawActivate(const void* consumer, int cx, int cy) = 0;
    // A consumer of encoded frames.
    virtual bool encActivate(const void* consumer, int cx, int cy) = 0;
    // False for a key that is not registered.
    virtual bool setPrefSize(const void* consumer, int cx, int cy) = 0;
    // False for a key that is not registered or when no consumer of that kind is left.
    virtual bool rawRelease(const void* consumer) = 0;
    virtual bool encRelease(const void* consumer) = 0;
    virtual bool hasRawConsumers() const = 0;
    virtual bool hasEncConsumers() const = 0;
    virtual bool isActive() const = 0;
    // The largest width and the largest height any consumer asked for; either pointer may be null.
    virtual void prefSize(int* cx, int* cy) const = 0;
    // The last decoded picture's size (0 x 0 before the first), the last encoded frame's codec (0
    // before the first) and the frame and byte rates of the last completed meter window. No pointer
    // may be null.
    virtual void info(int* cx, int* cy, int* codec, int* framesPerSecond, qint64* bytesPerSecond) const = 0;
    // Fired with each encoded frame (argument 0), on the producer's thread.
    virtual IfNotify* encodedNotifier() = 0;
    // Fired with each decoded picture or text frame (argument 0), on the producer's thread.
    virtual IfNotify* rawNotifier() = 0;
    // The last decoded picture with one reference; false when there is none or out is null.
    virtual bool lastRawFrame(IfFrame** out) const = 0;
    // A flag of the producer's (what it means is the producer's business).
    virtual bool state() const = 0;
    // Fired (sender null, argument 0) when state() changes.
    virtual IfNotify* stateNotifier() = 0;
};
