#pragma once

// What the renderer's drawing tests and its presenting tests share: a raw 4:2:0 picture of their own
// layout and the comparison of colours.

#include "interfaces/ifframe.h"
#include "qmediaframe.h"

#include <QtCore/QString>
#include <QtGui/QColor>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace videoglkit {

// A raw 4:2:0 picture of our own layout: each plane's rows are stride bytes apart.
struct Picture
{
    Picture(int cx, int cy, int strideY, int strideC)
    {
        const int bytes = strideY * cy + 2 * strideC * (cy / 2);
        frame = new QMediaFrame(nullptr, bytes + 512);
        frame->addRef();
        frame->setSize(bytes);
        frame->meta()->setCodec(IfFrame::RawVideo);
        frame->meta()->setCx(cx);
        frame->meta()->setCy(cy);
        frame->raw()->setStride(0, strideY);
        frame->raw()->setStride(1, strideC);
        frame->raw()->setStride(2, strideC);
        frame->raw()->setOffset(0, 0);
        frame->raw()->setOffset(1, strideY * cy);
        frame->raw()->setOffset(2, strideY * cy + strideC * (cy / 2));
    }
    ~Picture() { frame->release(); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    uchar* plane(int i) { return frame->data() + frame->raw()->offset(i); }
    // Every pixel of the picture one YUV value.
    void fill(int y, int u, int v)
    {
        const int cx = frame->meta()->cx(), cy = frame->meta()->cy();
        for (int r = 0; r < cy; ++r)
            std::memset(plane(0) + r * frame->raw()->stride(0), y, size_t(cx));
        for (int p = 1; p < 3; ++p)
            for (int r = 0; r < cy / 2; ++r)
                std::memset(plane(p) + r * frame->raw()->stride(p), p == 1 ? u : v, size_t(cx / 2));
    }
    QMediaFrame* frame;
};

inline bool near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

inline QString describe(const QColor& c)
{
    return QStringLiteral("(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

} // namespace videoglkit
