#pragma once

#include "interfaces/ifframe.h"
#include "interfaces/ifframeallocator.h"
#include "qmediaframeallocator.h"

#include <QtCore/QByteArray>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QStringList>

#include <cmath>
#include <cstring>

// Synthetic pictures and the ffmpeg tools for the back end's tests.
namespace ippfixture {

inline QString tool(const char* name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

// Runs a program to completion with input on its standard input; false unless it exits with 0.
inline bool run(const QString& program, const QStringList& arguments, const QByteArray& input = QByteArray(),
    QByteArray* output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return false;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000))
        return false;
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A moving pattern with edges and flat areas, in an allocator frame with a border.
inline IfFrame* picture(IfFrameAllocator* allocator, int cx, int cy, int n)
{
    IfFrame* frame = nullptr;
    if (!allocator->allocateVideo(&frame, cx, cy, 8))
        return nullptr;
    for (int i = 0; i < 3; ++i) {
        const int w = QMediaFrameAllocator::planeSide(i, cx);
        const int h = QMediaFrameAllocator::planeSide(i, cy);
        for (int y = 0; y < h; ++y) {
            unsigned char* line = frame->data() + frame->raw()->offset(i) + y * frame->raw()->stride(i);
            for (int x = 0; x < w; ++x) {
                const int s = i ? 2 : 1;
                const bool box = ((x * s + n * 4) / 32 + (y * s) / 32) % 2 == 0;
                line[x] = i == 0 ? (box ? 200 : 40) + ((x + y + n) & 15)
                                 : (i == 1 ? 128 + ((x - n) & 31) : 100 + ((y + n) & 63));
            }
        }
    }
    frame->meta()->setTime(1000 + 40 * n);
    frame->meta()->setFrameType(n == 0 ? 1 : 2);
    return frame;
}

// The visible planes, packed as yuv420p.
inline QByteArray packedPlanes(IfFrame* frame)
{
    QByteArray out;
    const int cx = frame->meta()->cx();
    const int cy = frame->meta()->cy();
    for (int i = 0; i < 3; ++i) {
        const int w = QMediaFrameAllocator::planeSide(i, cx);
        const int h = QMediaFrameAllocator::planeSide(i, cy);
        for (int y = 0; y < h; ++y)
            out.append(reinterpret_cast<const char*>(
                           frame->data() + frame->raw()->offset(i) + qint64(y) * frame->raw()->stride(i)),
                w);
    }
    return out;
}

inline double psnr(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size() || a.isEmpty())
        return 0;
    double sum = 0;
    for (int i = 0; i < a.size(); ++i) {
        const double d = double(quint8(a[i])) - double(quint8(b[i]));
        sum += d * d;
    }
    return sum == 0 ? 1000 : 10 * std::log10(255.0 * 255.0 * a.size() / sum);
}

// Signal-to-noise ratio in dB of a decoded 16-bit signal against the original.
inline double snr(const qint16* reference, const qint16* decoded, int count)
{
    double signal = 0;
    double noise = 0;
    for (int i = 0; i < count; ++i) {
        signal += double(reference[i]) * reference[i];
        noise += (double(reference[i]) - decoded[i]) * (double(reference[i]) - decoded[i]);
    }
    return noise == 0 ? 1000 : 10 * std::log10(signal / noise);
}

} // namespace ippfixture
