#include "qptzpanoramacreator.h"

#include <algorithm>

namespace {

uchar blend(double value, uchar old, double fn, double fo)
{
    const double mixed = double(int(value)) * fn + double(old) * fo;
    return uchar(std::clamp(int(mixed), 0, 255));
}

} // namespace

QPtzPanoramaCreator::QPtzPanoramaCreator(int cx, int cy)
{
    if (cx < 1 || cy < 1 || qint64(cx) * cy > (qint64(1) << 28))
        return;
    m_cx = cx;
    m_cy = cy;
    m_pixels = cx * cy;
    m_red.fill(0, m_pixels);
    m_green.fill(0, m_pixels);
    m_blue.fill(0, m_pixels);
    m_weight.fill(0, m_pixels);
}

QVector<qint32> QPtzPanoramaCreator::weightMap(int w, int h)
{
    QVector<qint32> map(qMax(0, w) * qMax(0, h), 0);
    for (int i = 0; i < h / 2; ++i) {
        for (int j = 0; j < w / 2; ++j) {
            const qint32 d = qMin(i, j) + 1;
            const qint32 weight = d * d;
            map[i * w + j] = weight;
            map[(h - 1 - i) * w + j] = weight;
            map[i * w + (w - 1 - j)] = weight;
            map[(h - 1 - i) * w + (w - 1 - j)] = weight;
        }
    }
    return map;
}

bool QPtzPanoramaCreator::addFrame(const uchar* luma, const uchar* cb, const uchar* cr, int lumaPitch,
    int chromaPitch, int width, int height, int x, int y)
{
    // The picture is its own width wide: the pitches only step rows, so row padding never blends in.
    if (!luma || !cb || !cr || m_pixels == 0 || width < 1 || height < 1 || lumaPitch < width
        || chromaPitch < (width + 1) / 2 || x < 0 || y < 0 || x >= m_cx || y >= m_cy)
        return false;
    const int w = width;
    const QVector<qint32> map = weightMap(w, height);
    const int rows = qMin(height, m_cy - y);
    const auto put = [&](int r, int c, int index, int yValue, int cbValue, int crValue) {
        const qint32 wn = map.at(r * w + c);
        const qint32 a = m_weight.at(index);
        const qint32 t = wn + a;
        if (t == 0)
            return;
        m_weight[index] = t;
        const double fn = double(wn) / t;
        const double fo = double(a) / t;
        const double red = yValue + 1.402 * crValue - 179.456;
        const double green = yValue - 0.34414 * cbValue - 0.71414 * crValue + 135.45984;
        const double blue = yValue + 1.772 * cbValue - 226.816;
        m_red[index] = blend(red, m_red.at(index), fn, fo);
        m_green[index] = blend(green, m_green.at(index), fn, fo);
        m_blue[index] = blend(blue, m_blue.at(index), fn, fo);
    };
    for (int r = 0; r < rows; r += 2) {
        const uchar* cbRow = cb + qint64(r / 2) * chromaPitch;
        const uchar* crRow = cr + qint64(r / 2) * chromaPitch;
        const uchar* y0 = luma + qint64(r) * lumaPitch;
        const bool second = r + 1 < height && y + r + 1 < m_cy;
        const uchar* y1 = second ? y0 + lumaPitch : nullptr;
        for (int c = 0; c < w; ++c) {
            const int k = c / 2;
            const int column = int((qint64(x) + c) % m_cx);
            const int index = (y + r) * m_cx + column;
            put(r, c, index, y0[c], cbRow[k], crRow[k]);
            if (second)
                put(r + 1, c, index + m_cx, y1[c], cbRow[k], crRow[k]);
        }
    }
    return true;
}

void QPtzPanoramaCreator::copyTo(uchar* buffer, qint64 bufferSize) const
{
    if (!buffer)
        return;
    for (int i = 0; i < m_pixels && qint64(i) * 4 + 4 <= bufferSize; ++i) {
        buffer[4 * i] = m_blue.at(i);
        buffer[4 * i + 1] = m_green.at(i);
        buffer[4 * i + 2] = m_red.at(i);
        buffer[4 * i + 3] = 255;
    }
}
