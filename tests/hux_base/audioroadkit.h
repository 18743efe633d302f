#pragma once
// What the GUI's sound roads share: a GUI root over a running engine, and the power of one tone in
// what a sound server recorded.

#include "fakehux.h"
#include "qcoretaskscheduler2.h"

#include <QtCore/QByteArray>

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

} // namespace
