#pragma once

#include "interfaces/ifvideostream.h"
#include "qnotify.h"

#include <QtCore/QHash>
#include <QtCore/QSize>

#include <functional>
#include <mutex>

// One stream of a video channel: counts its raw and encoded consumers with the size each wants,
// tells the channel when the first consumer of a kind comes, when the last one leaves and when the
// largest wanted size changes, keeps the last decoded picture and meters the encoded frames. Frames
// are passed on to the observers of its notifiers, never copied or queued here.
class QVideoStream : public IfVideoStream
{
public:
    // Milliseconds of a monotonic clock.
    using Clock = std::function<qint64()>;

    QVideoStream();
    // Warns about consumers still registered.
    ~QVideoStream() override;
    QVideoStream(const QVideoStream&) = delete;
    QVideoStream& operator=(const QVideoStream&) = delete;

    // IfUnknownInterface and IfVideoStream; no reference (the channel owns the stream).
    bool queryInterface(const QGuid& iid, void** out) override;

    bool rawActivate(const void* consumer, int cx, int cy) override;
    bool encActivate(const void* consumer, int cx, int cy) override;
    bool setPrefSize(const void* consumer, int cx, int cy) override;
    bool rawRelease(const void* consumer) override;
    bool encRelease(const void* consumer) override;
    bool hasRawConsumers() const override;
    bool hasEncConsumers() const override;
    bool isActive() const override;
    void prefSize(int* cx, int* cy) const override;
    void info(int* cx, int* cy, int* codec, int* framesPerSecond, qint64* bytesPerSecond) const override;
    IfNotify* encodedNotifier() override { return &m_encoded; }
    IfNotify* rawNotifier() override { return &m_raw; }
    bool lastRawFrame(IfFrame** out) const override;
    bool state() const override;
    IfNotify* stateNotifier() override { return &m_stateNotify; }

    // The channel's size and activity notifiers, fired with the stream number (sender null).
    void bind(QNotify* sizeNotifier, QNotify* activityNotifier, int number);
    int number() const { return m_number; }
    // The largest wanted size.
    QSize prefSize() const;
    // An encoded frame for the encoded consumers; metered.
    bool encFrame(IfFrame* frame);
    // A decoded picture or a text frame for the raw consumers; kept as the last picture.
    bool rawFrame(IfFrame* frame);
    void setState(bool on);
    // Replaces the meter's clock (tests); the current window starts anew at its present value.
    void setClock(const Clock& clock);

    static constexpr qint64 MeterWindowMsec = 2000;

private:
    enum Kind { Raw, Enc };
    bool activate(Kind kind, const void* consumer, int cx, int cy);
    bool releaseConsumer(Kind kind, const void* consumer);
    void recompute();
    void notifyChanges(bool sizeChanged, bool activityChanged);

    mutable std::mutex m_mutex;
    IfFrame* m_lastFrame = nullptr;
    int m_number = 0;
    QNotify* m_sizeNotifier = nullptr;
    QNotify* m_activityNotifier = nullptr;
    int m_codec = 0;
    bool m_state = false;
    QNotify m_encoded;
    QNotify m_raw;
    QNotify m_stateNotify;
    // Byte and frame meter over fixed windows.
    Clock m_clock;
    qint64 m_windowStart = 0;
    qint64 m_windowFrames = 0;
    qint64 m_windowBytes = 0;
    qint64 m_lastFrames = 0;
    qint64 m_lastBytes = 0;
    QSize m_prefSize { 0, 0 };
    QHash<const void*, QSize> m_consumers;
    int m_refCountRaw = 0;
    int m_refCountEnc = 0;
};
