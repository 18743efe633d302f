#pragma once

#include <QtCore/QHash>
#include <QtCore/QPair>
#include <QtCore/QSize>
#include <QtCore/QStringList>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QImage>

class QPainter;

// The picture of one receipt block, pixel for pixel what QVideoLayerPos paints into a fresh
// transparent picture (paintBlock), made from one band of rows per shown line kept from the last
// paint: a receipt that moves on by a line lays out and paints only its new line. A band holds the
// background with the line's shadows and text, and where the line above reaches down into it (a
// descender's shadow) that line's ink too, painted in the same order. A line whose ink reaches above
// its own band or further down than the next one makes the block paint whole. Video thread only.
class QPosReceiptBlock
{
public:
    struct Style
    {
        QSize size;
        QFont font;
        int lineHeight = 0;
        QColor colour;
        int transparency = 0;

        bool operator==(const Style& o) const
        {
            return size == o.size && font == o.font && lineHeight == o.lineHeight && colour == o.colour
                && transparency == o.transparency;
        }
        bool operator!=(const Style& o) const { return !(*this == o); }
    };

    // Whether the picture of these lines in this style differs from the last one painted (always
    // true after clear()).
    bool changes(const Style& style, const QStringList& lines) const;
    // The block's RGBA8888 picture; lines beyond size.height() / lineHeight make it paint whole.
    QImage paint(const Style& style, const QStringList& lines);
    // Forgets the bands and the last picture's lines.
    void clear();

    // Counts for tests and the bench: bands painted, and pictures with lines painted whole.
    int bandsPainted() const { return m_bandsPainted; }
    int wholePaints() const { return m_wholePaints; }
    int keptBands() const { return m_alone.size() + m_pairs.size(); }

    // Paints a block: the background over the whole size (alpha 0 without lines), then line i at
    // y = i * lineHeight, three shadow copies and the text.
    static void paintBlock(QPainter& painter, const QSize& size, const QFont& font, int lineHeight,
        const QStringList& lines, const QColor& colour, int transparency);
    // What paintBlock gives on a fresh transparent picture with the video painter's hints.
    static QImage paintWhole(const Style& style, const QStringList& lines);

private:
    struct Line
    {
        // The line alone over the background, its band's rows.
        QImage band;
        // Its ink stays within its band and the next one.
        bool fits = false;
        // Its ink reaches into the next band.
        bool reachesDown = false;
    };
    using Pair = QPair<QString, QString>;

    static void fillBlock(QPainter& painter, const QRect& rect, const QFont& font, int alpha);
    // Draws one line with its shadows; with ink, the rectangle its glyphs' outlines may cover.
    static void paintLine(QPainter& painter, int top, int width, const QString& line, const QColor& colour,
        QRectF* ink = nullptr);
    Line measure(const QString& line) const;
    // The band of the second line under the first one's ink.
    QImage pairBand(const QString& above, const QString& line) const;

    Style m_style;
    bool m_painted = false;
    QStringList m_lines;
    QHash<QString, Line> m_alone;
    QHash<Pair, QImage> m_pairs;
    QImage m_background;
    int m_bandsPainted = 0;
    int m_wholePaints = 0;
};
