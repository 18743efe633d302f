#pragma once

#include <QtCore/QString>
#include <QtCore/QtGlobal>

class IfMediaStream;

// Told by a playback stream that its next position or its readiness changed. Called on the stream's
// own thread; the observer must not block on it.
class IfMediaStreamObserver
{
public:
    virtual ~IfMediaStreamObserver() = default;
    virtual void stateChanged(IfMediaStream* stream, qint64 nextPosition) = 0;
};

// A playback stream of recorded media: one camera's (owned by whoever plays that camera) or the
// combination of all cameras of one archive. Not reference-counted: streams are owned by their
// creators. Times are milliseconds since 1970.
class IfMediaStream
{
public:
    // nextPosition values that mean that no next frame is known.
    enum : qint64 {
        NothingToPlay = -2,
        NotReady = -1,
        // Ready, without a position yet.
        Ready = 0,
    };

    virtual QString name() const = 0;
    // One observer at a time: false when another is set (or, for unregister, when it is not this one).
    virtual bool registerObserver(IfMediaStreamObserver* observer) = 0;
    virtual bool unregisterObserver(IfMediaStreamObserver* observer) = 0;
    virtual bool hasObserver() const = 0;
    // The time range the stream can play; 0 when unknown.
    virtual qint64 firstTime() const = 0;
    virtual qint64 lastTime() const = 0;
    // The time of the frame delivered last.
    virtual qint64 position() const = 0;
    // mode 0 plays forward, 1 backward; speed is passed on unchanged.
    virtual void setPlayMode(int mode, int speed) = 0;
    virtual int mode() const = 0;
    virtual int speed() const = 0;
    virtual bool seek(qint64 time) = 0;
    // The time of the next frame the stream can deliver, or one of the values above.
    virtual qint64 nextPosition() const = 0;
    // Delivers the next frame.
    virtual bool next() = 0;

    virtual ~IfMediaStream() = default;
};
