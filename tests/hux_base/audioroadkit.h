#pragma once
// What the GUI's sound roads share: a GUI root over a running engine, and the power of one tone in
// what a sound server recorded.

#include "fakehux.h"
#include "tasks/qcoretaskscheduler2.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QString>

#include <cmath>

namespace {

// The GUI root of a sound road: the engine, a GUI thread of its own and, where the road talks to a
// camera, the current item.
class EngineHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfTaskScheduler* guiThread() override { return &gui; }
    CurrentItemInterface* current() override { return currentItem; }
    IfApp* coreApp = nullptr;
    CurrentItemInterface* currentItem = nullptr;
    QCoreTaskScheduler2 gui;
};

// Power of one frequency in 16-bit mono PCM.
inline double power(const QByteArray& pcm, int rate, double hz)
{
    const int n = pcm.size() / 2;
    const auto* s = reinterpret_cast<const qint16*>(pcm.constData());
    double re = 0;
    double im = 0;
    for (int i = 0; i < n; ++i) {
        re += s[i] * std::cos(2 * M_PI * hz * i / rate);
        im += s[i] * std::sin(2 * M_PI * hz * i / rate);
    }
    return n ? (re * re + im * im) / n : 0;
}

// A mu-law recording (what the test servers' back channels write), decoded to 16-bit PCM at 8 kHz.
inline QByteArray ulawRecordingAsPcm(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray ulaw = file.readAll();
    QByteArray pcm(2 * ulaw.size(), '\0');
    auto* out = reinterpret_cast<qint16*>(pcm.data());
    for (int i = 0; i < ulaw.size(); ++i) {
        const int u = ~quint8(ulaw[i]) & 0xff;
        const int magnitude = (((u & 0x0f) << 3) + 0x84) << ((u & 0x70) >> 4);
        out[i] = qint16((u & 0x80) ? 0x84 - magnitude : magnitude - 0x84);
    }
    return pcm;
}

// Some 200 ms of the mu-law recording carry the 440 Hz sine well over 1 kHz.
inline bool sineInUlawRecording(const QString& path)
{
    const QByteArray pcm = ulawRecordingAsPcm(path);
    const int window = 2 * 1600;
    for (int at = 0; at + window <= pcm.size(); at += window) {
        const QByteArray part = pcm.mid(at, window);
        const double p = power(part, 8000, 440);
        if (p > 1e4 && p > 100 * power(part, 8000, 1000))
            return true;
    }
    return false;
}

} // namespace
