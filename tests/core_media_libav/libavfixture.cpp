#include "libavfixture.h"

#include "interfaces/ifframe.h"
#include "interfaces/ifframeallocator.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

#include <cmath>
#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
}

namespace libavfixture {

QString ffmpeg() { return QStandardPaths::findExecutable(QStringLiteral("ffmpeg")); }

bool run(const QStringList& arguments, QByteArray* output, QString* error)
{
    const QString program = ffmpeg();
    if (program.isEmpty())
        return false;
    QProcess process;
    process.start(
        program, QStringList { "-hide_banner", "-loglevel", "error", "-nostdin", "-y" } + arguments);
    if (!process.waitForStarted(10000))
        return false;
    process.closeWriteChannel();
    QByteArray out;
    QElapsedTimer timer;
    timer.start();
    // Reading while waiting keeps a large picture dump from filling the pipe.
    while (!process.waitForFinished(100)) {
        out += process.readAllStandardOutput();
        if (process.state() == QProcess::NotRunning)
            break;
        if (timer.elapsed() > 120000) {
            process.kill();
            process.waitForFinished(10000);
            return false;
        }
    }
    out += process.readAllStandardOutput();
    if (output)
        *output = out;
    if (error)
        *error = QString::fromLocal8Bit(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool generate(const QString& path, int cx, int cy, int frames, const QStringList& encoder)
{
    const QString source = QStringLiteral("testsrc=size=%1x%2:rate=25").arg(cx).arg(cy);
    return run(QStringList { "-f", "lavfi", "-i", source, "-frames:v", QString::number(frames) } + encoder
        + QStringList { path });
}

QList<QByteArray> frameMd5(const QString& path, const QStringList& extra)
{
    QByteArray out;
    QList<QByteArray> sums;
    if (!run(QStringList { "-i", path } + extra + QStringList { "-f", "framemd5", "-" }, &out))
        return sums;
    for (const QByteArray& line : out.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith('#'))
            continue;
        sums.append(trimmed.split(',').last().trimmed());
    }
    return sums;
}

QByteArray rawVideo(const QString& path, const QStringList& extra)
{
    QByteArray out;
    if (!run(
            QStringList { "-i", path } + extra + QStringList { "-pix_fmt", "yuv420p", "-f", "rawvideo", "-" },
            &out))
        return QByteArray();
    return out;
}

QList<Packet> readPackets(const QString& path)
{
    QList<Packet> packets;
    AVFormatContext* format = nullptr;
    const QByteArray name = path.toLocal8Bit();
    if (avformat_open_input(&format, name.constData(), nullptr, nullptr) < 0)
        return packets;
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        AVPacket* packet = av_packet_alloc();
        while (av_read_frame(format, packet) >= 0) {
            Packet p;
            p.data = QByteArray(reinterpret_cast<const char*>(packet->data), packet->size);
            p.key = packet->flags & AV_PKT_FLAG_KEY;
            p.pts = packets.size() * 40;
            packets.append(p);
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }
    avformat_close_input(&format);
    return packets;
}

IfFrame* makeInput(IfFrameAllocator* allocator, const Packet& packet, int codec, int cx, int cy)
{
    IfFrame* frame = nullptr;
    if (!allocator->allocate(qMax(1, int(packet.data.size())), &frame))
        return nullptr;
    std::memcpy(frame->data(), packet.data.constData(), size_t(packet.data.size()));
    frame->setSize(int(packet.data.size()));
    IfFrameMeta* meta = frame->meta();
    meta->setCodec(codec);
    meta->setCx(cx);
    meta->setCy(cy);
    meta->setTime(packet.pts);
    meta->setFrameType(packet.key ? IfFrameMeta::KeyFrame : 0);
    return frame;
}

QByteArray packedPlanes(IfFrame* frame)
{
    QByteArray out;
    IfFrameMeta* meta = frame->meta();
    IfFrameRaw* raw = frame->raw();
    const int cx = meta->cx();
    const int cy = meta->cy();
    for (int i = 0; i < 3; ++i) {
        const int w = i ? (cx + 1) / 2 : cx;
        const int h = i ? (cy + 1) / 2 : cy;
        const unsigned char* plane = frame->data() + raw->offset(i);
        for (int y = 0; y < h; ++y)
            out.append(reinterpret_cast<const char*>(plane + qint64(y) * raw->stride(i)), w);
    }
    return out;
}

QByteArray md5(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

double psnr(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size() || a.isEmpty())
        return 0;
    double sum = 0;
    for (int i = 0; i < a.size(); ++i) {
        const double d = double(quint8(a[i])) - double(quint8(b[i]));
        sum += d * d;
    }
    if (sum == 0)
        return 1000;
    return 10 * std::log10(255.0 * 255.0 * a.size() / sum);
}

} // namespace libavfixture
