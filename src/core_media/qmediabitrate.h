#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QtGlobal>

// The byte rate and frame rate of a stream, measured over windows of two seconds: the rates are those
// of the last completed window and change only when a frame arrives after the end of a window.
class QMediaBitrate
{
public:
    QMediaBitrate();
    virtual ~QMediaBitrate() = default;

    void add(int bytes);
    qint64 byteRate() const;
    qint64 frameRate() const;

protected:
    // Milliseconds on the meter's clock; tests drive their own.
    virtual qint64 now() const;

private:
    qint64 m_frames = 0;
    qint64 m_lastFrames = 0;
    qint64 m_bytes = 0;
    qint64 m_lastBytes = 0;
    qint64 m_windowStart = 0;
    int m_window = 2000;
    QElapsedTimer m_clock;
};
