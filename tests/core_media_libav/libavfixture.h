#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

class IfFrame;
class IfFrameAllocator;
class IfMediaObject;

// Test media made by the ffmpeg program and read back through libavformat.
namespace libavfixture {

struct Packet
{
    QByteArray data;
    bool key = false;
    qint64 pts = 0;
};

// The ffmpeg program, or empty when it is not installed.
QString ffmpeg();
// Runs ffmpeg with the arguments (after "-hide_banner -loglevel error -y"); false on failure.
bool run(const QStringList& arguments, QByteArray* output = nullptr, QString* error = nullptr);
// frames of testsrc at cx x cy through the encoder arguments into path.
bool generate(const QString& path, int cx, int cy, int frames, const QStringList& encoder);
// The MD5 of every picture ffmpeg decodes from path, after the extra output arguments.
QList<QByteArray> frameMd5(const QString& path, const QStringList& extra = QStringList());
// The pictures ffmpeg decodes from path as packed yuv420p, after the extra output arguments.
QByteArray rawVideo(const QString& path, const QStringList& extra = QStringList());
// The stream's packets as libavformat's demuxer and parser split them.
QList<Packet> readPackets(const QString& path);

// An encoded frame of the engine's allocator holding the packet.
IfFrame* makeInput(IfFrameAllocator* allocator, const Packet& packet, int codec, int cx, int cy);
// The visible planes of a raw picture, packed as ffmpeg's rawvideo yuv420p writes them.
QByteArray packedPlanes(IfFrame* frame);
QByteArray md5(const QByteArray& bytes);
// Peak signal-to-noise ratio in dB of two equally long byte blocks; 1000 for identical ones.
double psnr(const QByteArray& a, const QByteArray& b);

} // namespace libavfixture
