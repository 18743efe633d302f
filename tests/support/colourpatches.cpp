#include "colourpatches.h"

#include "interfaces/ifframe.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>

#include <cstdlib>
#include <cstring>

namespace colourpatches {

const QVector<Yuv>& values()
{
    static const QVector<Yuv> patches = {
        // White, black and grey of limited range.
        { 235, 128, 128 },
        { 16, 128, 128 },
        { 126, 128, 128 },
        // BT.709's 100 % bars: yellow, cyan, green, magenta, red, blue.
        { 219, 16, 138 },
        { 188, 154, 16 },
        { 173, 42, 26 },
        { 78, 214, 230 },
        { 63, 102, 240 },
        { 32, 240, 118 },
        // BT.601's.
        { 210, 16, 146 },
        { 170, 166, 16 },
        { 145, 54, 34 },
        { 106, 202, 222 },
        { 81, 90, 240 },
        { 41, 240, 110 },
        // Mid values, away from every clip.
        { 100, 150, 90 },
        { 180, 100, 170 },
        { 60, 140, 150 },
        { 150, 120, 100 },
        // The ends of full range.
        { 255, 128, 128 },
        { 0, 128, 128 },
        { 128, 200, 60 },
        { 200, 60, 200 },
        { 128, 128, 128 },
    };
    return patches;
}

const QVector<ColourCase>& colourCases()
{
    using M = IfFrameMeta;
    static const QVector<ColourCase> cases = {
        { "unnamed", M::MatrixUnnamed, M::RangeUnnamed, M::MatrixBt601, M::RangeLimited, false },
        { "BT.601 limited", M::MatrixBt601, M::RangeLimited, M::MatrixBt601, M::RangeLimited, false },
        { "BT.601 full", M::MatrixBt601, M::RangeFull, M::MatrixBt601, M::RangeFull, true },
        { "BT.709 limited", M::MatrixBt709, M::RangeLimited, M::MatrixBt709, M::RangeLimited, true },
        { "BT.709 full", M::MatrixBt709, M::RangeFull, M::MatrixBt709, M::RangeFull, true },
        { "BT.709 of no range", M::MatrixBt709, M::RangeUnnamed, M::MatrixBt709, M::RangeLimited, true },
        { "full range of no matrix", M::MatrixUnnamed, M::RangeFull, M::MatrixBt601, M::RangeFull, true },
        // FCC's weights are BT.601's but for a hundredth.
        { "FCC", M::MatrixFcc, M::RangeLimited, M::MatrixFcc, M::RangeLimited, false },
        { "SMPTE 240M", M::MatrixSmpte240, M::RangeLimited, M::MatrixSmpte240, M::RangeLimited, true },
        { "BT.2020", M::MatrixBt2020, M::RangeLimited, M::MatrixBt2020, M::RangeLimited, true },
    };
    return cases;
}

QPoint centre(int patch)
{
    return QPoint((patch % Columns) * Side + Side / 2, (patch / Columns) * Side + Side / 2);
}

QByteArray packed420()
{
    QByteArray out(Width * Height * 3 / 2, '\0');
    char* y = out.data();
    char* u = y + Width * Height;
    char* v = u + Width * Height / 4;
    const QVector<Yuv>& patches = values();
    for (int row = 0; row < Height; ++row)
        for (int x = 0; x < Width; ++x) {
            const Yuv& p = patches.at((row / Side) * Columns + x / Side);
            y[row * Width + x] = char(p.y);
            if (row % 2 == 0 && x % 2 == 0) {
                u[(row / 2) * (Width / 2) + x / 2] = char(p.u);
                v[(row / 2) * (Width / 2) + x / 2] = char(p.v);
            }
        }
    return out;
}

void copyPacked420(const QByteArray& packed, IfFrame* frame)
{
    const char* from = packed.constData();
    for (int plane = 0; plane < 3; ++plane) {
        const int w = plane ? Width / 2 : Width;
        const int h = plane ? Height / 2 : Height;
        uchar* to = frame->data() + frame->raw()->offset(plane);
        for (int line = 0; line < h; ++line, from += w)
            std::memcpy(to + line * frame->raw()->stride(plane), from, size_t(w));
    }
}

QString matrixName(int matrix)
{
    switch (matrix) {
    case IfFrameMeta::MatrixBt709:
        return QStringLiteral("bt709");
    case IfFrameMeta::MatrixFcc:
        return QStringLiteral("fcc");
    case IfFrameMeta::MatrixSmpte240:
        return QStringLiteral("smpte240m");
    case IfFrameMeta::MatrixBt2020:
        return QStringLiteral("bt2020");
    default:
        return QStringLiteral("bt601");
    }
}

QString rangeName(int range)
{
    return range == IfFrameMeta::RangeFull ? QStringLiteral("pc") : QStringLiteral("tv");
}

bool runFfmpeg(const QStringList& arguments, QByteArray* out, QString* error)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList { "-v", "error", "-y", "-nostdin" } + arguments);
    ffmpeg.closeWriteChannel();
    QByteArray output;
    // Read while it runs, so that a picture larger than the pipe does not stall it.
    while (!ffmpeg.waitForFinished(100) && ffmpeg.state() != QProcess::NotRunning)
        output += ffmpeg.readAllStandardOutput();
    output += ffmpeg.readAllStandardOutput();
    if (out)
        *out = output;
    const bool ok = ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
    if (!ok && error)
        *error = QString::fromLocal8Bit(ffmpeg.readAllStandardError()) + ffmpeg.errorString();
    return ok;
}

QByteArray ffmpegRgb(const QString& dir, int matrix, int range, QString* error)
{
    const QString path = QDir(dir).filePath(QStringLiteral("patches.yuv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(packed420()) != Width * Height * 3 / 2)
        return QByteArray();
    file.close();
    QByteArray rgb;
    const QString scale
        = QStringLiteral("scale=in_color_matrix=%1:in_range=%2").arg(matrixName(matrix), rangeName(range));
    if (!runFfmpeg(
            { "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", QStringLiteral("%1x%2").arg(Width).arg(Height),
                "-i", path, "-vf", scale, "-pix_fmt", "rgb24", "-f", "rawvideo", "-" },
            &rgb, error)
        || rgb.size() != Width * Height * 3)
        return QByteArray();
    return rgb;
}

QByteArray ffmpegDecodedRgb(const QString& path, QString* error)
{
    QByteArray rgb;
    if (!runFfmpeg({ "-i", path, "-frames:v", "1", "-pix_fmt", "rgb24", "-f", "rawvideo", "-" }, &rgb, error))
        return QByteArray();
    return rgb;
}

bool near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

std::string name(const QColor& c)
{
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue()).toStdString();
}

QColor at(const QByteArray& rgb, QPoint p, int width)
{
    const qint64 i = (qint64(p.y()) * width + p.x()) * 3;
    if (i < 0 || i + 3 > rgb.size())
        return QColor();
    return QColor(quint8(rgb[int(i)]), quint8(rgb[int(i + 1)]), quint8(rgb[int(i + 2)]));
}

} // namespace colourpatches
