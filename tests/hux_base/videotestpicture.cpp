#include "videotestpicture.h"

#include "interfaces/ifframeallocator.h"

#include <QtCore/QString>

#include <cmath>
#include <cstdlib>

namespace {

uchar clampByte(double v) { return uchar(qBound(0, int(std::lround(v)), 255)); }

} // namespace

QIfPtr<IfFrame> colourGridPicture(IfFrameAllocator* allocator, int width, int height, int cols, int rows,
                                  const QVector<QColor>& colours)
{
    IfFrame* frame = nullptr;
    if (!allocator || cols <= 0 || rows <= 0 || colours.size() < cols * rows
        || !allocator->allocateVideo(&frame, width, height, 0))
        return {};
    frame->meta()->setCodec(IfFrame::RawVideo);
    QVector<uchar> yuv[3];
    for (const QColor& c : colours) {
        const double r = c.red() / 255.0, g = c.green() / 255.0, b = c.blue() / 255.0;
        yuv[0] << clampByte(16 + 65.481 * r + 128.553 * g + 24.966 * b);
        yuv[1] << clampByte(128 - 37.797 * r - 74.203 * g + 112.0 * b);
        yuv[2] << clampByte(128 + 112.0 * r - 93.786 * g - 18.214 * b);
    }
    for (int plane = 0; plane < 3; ++plane) {
        const int pw = plane ? width / 2 : width, ph = plane ? height / 2 : height;
        uchar* data = frame->data() + frame->raw()->offset(plane);
        const int stride = frame->raw()->stride(plane);
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw; ++x)
                data[y * stride + x] = yuv[plane][(y * rows / ph) * cols + x * cols / pw];
    }
    return QIfPtr<IfFrame>::adopt(frame);
}

bool nearColour(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

QString describeColour(const QColor& c)
{
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}
