#pragma once

#include <QtCore/QVector>
#include <QtCore/QtGlobal>

// Assembles a PTZ panorama from YCbCr 4:2:0 pictures taken at known positions.
class IfPtzPanoramaCreator
{
public:
    virtual ~IfPtzPanoramaCreator() = default;
    // The picture is width x height luma pixels; lumaPitch and chromaPitch are the byte steps from
    // one row to the next (one chroma sample per 2 x 2 luma pixels). (x, y) is the panorama position
    // of its top-left pixel. False, with nothing changed, for a position or size out of range.
    virtual bool addFrame(const uchar* luma, const uchar* cb, const uchar* cr, int lumaPitch, int chromaPitch,
        int width, int height, int x, int y)
        = 0;
    // Bytes copyTo writes for the whole panorama: 4 a pixel.
    virtual qint64 size() const = 0;
    // Blue, green, red and 255 for every pixel that fits in the buffer.
    virtual void copyTo(uchar* buffer, qint64 bufferSize) const = 0;
};

// Blends every pixel into the panorama with a weight that is 1 at a picture's border and grows
// towards its centre, so that overlapping pictures fade into each other; pictures that run past
// the right edge continue at the left (the panorama is a full turn). No threads, no I/O.
class QPtzPanoramaCreator : public IfPtzPanoramaCreator
{
public:
    // Sizes below 1 make an empty panorama.
    QPtzPanoramaCreator(int cx, int cy);

    bool addFrame(const uchar* luma, const uchar* cb, const uchar* cr, int lumaPitch, int chromaPitch, int width,
        int height, int x, int y) override;
    qint64 size() const override { return qint64(m_pixels) * 4; }
    void copyTo(uchar* buffer, qint64 bufferSize) const override;

    int cx() const { return m_cx; }
    int cy() const { return m_cy; }
    // The accumulated weight of a pixel.
    qint32 weight(int x, int y) const { return m_weight.at(y * m_cx + x); }

    // The weight map of a w x h picture, row by row.
    static QVector<qint32> weightMap(int w, int h);

private:
    int m_cx = 0;
    int m_cy = 0;
    int m_pixels = 0;
    QVector<uchar> m_red;
    QVector<uchar> m_green;
    QVector<uchar> m_blue;
    QVector<qint32> m_weight;
};
