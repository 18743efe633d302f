#include "qmediabitrate.h"

QMediaBitrate::QMediaBitrate() { m_clock.start(); }

void QMediaBitrate::add(int bytes)
{
    const qint64 t = now();
    if (t - m_windowStart > m_window) {
        m_windowStart = t;
        m_lastFrames = m_frames;
        m_lastBytes = m_bytes;
        m_frames = 1;
        m_bytes = bytes;
        return;
    }
    m_frames += 1;
    m_bytes += bytes;
}

qint64 QMediaBitrate::byteRate() const { return m_lastBytes / (m_window / 1000); }

qint64 QMediaBitrate::frameRate() const { return m_lastFrames / (m_window / 1000); }

qint64 QMediaBitrate::now() const { return m_clock.elapsed(); }
