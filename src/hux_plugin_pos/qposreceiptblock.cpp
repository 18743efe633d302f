#include "qposreceiptblock.h"

#include <QtGui/QGlyphRun>
#include <QtGui/QPainter>
#include <QtGui/QRawFont>
#include <QtGui/QTextLayout>

#include <cstring>
#include <vector>

namespace {

// The hints the video painter (QVideoPainter) starts with.
constexpr QPainter::RenderHints painterHints
    = QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform;

QImage freshPicture(const QSize& size)
{
    QImage image(size, QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    return image;
}

bool sameRow(const QImage& image, int y, const uchar* row)
{
    return std::memcmp(image.constScanLine(y), row, size_t(image.width()) * 4) == 0;
}

} // namespace

void QPosReceiptBlock::fillBlock(QPainter& painter, const QRect& rect, const QFont& font, int alpha)
{
    painter.setFont(font);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect, QColor(0, 0, 0, qBound(0, alpha, 255)));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void QPosReceiptBlock::paintLine(
    QPainter& painter, int top, int width, const QString& line, const QColor& colour, QRectF* ink)
{
    struct Pass
    {
        int x, y, alpha;
    };
    static const Pass shadow[] = { { 1, 2, 16 }, { 2, 1, 16 }, { 2, 2, 32 } };
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::NoWrap);
    // The line is shaped once; its glyphs are drawn for the three shadows and the text.
    QTextLayout layout(line, painter.font());
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine textLine = layout.createLine();
    if (textLine.isValid())
        textLine.setLineWidth(width);
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    for (const Pass& p : shadow) {
        painter.setPen(QColor(0, 0, 0, p.alpha));
        for (const QGlyphRun& run : runs)
            painter.drawGlyphRun(QPointF(p.x, top + p.y), run);
    }
    painter.setPen(QColor(colour.red(), colour.green(), colour.blue(), 255));
    for (const QGlyphRun& run : runs)
        painter.drawGlyphRun(QPointF(1, top + 1), run);
    if (!ink)
        return;
    // The outlines' extent where the text is drawn, widened by the shadows' offset and a pixel of
    // antialiasing on every side.
    QRectF extent;
    for (const QGlyphRun& run : runs) {
        const QRawFont font = run.rawFont();
        const QVector<quint32> glyphs = run.glyphIndexes();
        const QVector<QPointF> positions = run.positions();
        for (int k = 0; k < glyphs.size() && k < positions.size(); ++k) {
            const QRectF box = font.boundingRect(glyphs[k]);
            if (!box.isEmpty())
                extent |= box.translated(positions[k]);
        }
    }
    *ink = extent.isNull() ? QRectF() : extent.translated(1, top + 1).adjusted(-1, -1, 2, 2);
}

void QPosReceiptBlock::paintBlock(QPainter& painter, const QSize& size, const QFont& font, int lineHeight,
    const QStringList& lines, const QColor& colour, int transparency)
{
    if (!painter.isActive())
        return;
    fillBlock(painter, QRect(QPoint(0, 0), size), font, lines.isEmpty() ? 0 : transparency);
    for (int i = 0; i < lines.size(); ++i)
        paintLine(painter, i * lineHeight, size.width(), lines[i], colour);
}

QImage QPosReceiptBlock::paintWhole(const Style& style, const QStringList& lines)
{
    QImage image = freshPicture(style.size);
    QPainter painter(&image);
    painter.setRenderHints(painterHints);
    paintBlock(painter, style.size, style.font, style.lineHeight, lines, style.colour, style.transparency);
    painter.end();
    return image;
}

QPosReceiptBlock::Line QPosReceiptBlock::measure(const QString& line) const
{
    // The line's band with a band of margin above and below: ink above its band, or beyond the next
    // one, would change pixels that the neighbours' bands hold.
    const int w = m_style.size.width();
    const int h = m_style.lineHeight;
    QImage image = freshPicture(QSize(w, 3 * h));
    QPainter painter(&image);
    painter.setRenderHints(painterHints);
    fillBlock(painter, image.rect(), m_style.font, m_style.transparency);
    QRectF ink;
    paintLine(painter, h, w, line, m_style.colour, &ink);
    painter.end();
    Line measured;
    if (!ink.isNull() && (ink.top() < 0 || ink.bottom() > 3 * h))
        return measured;
    const uchar* background = m_background.constScanLine(0);
    for (int y = 0; y < h; ++y)
        if (!sameRow(image, y, background))
            return measured;
    for (int y = 2 * h; y < 3 * h && !measured.reachesDown; ++y)
        measured.reachesDown = !sameRow(image, y, background);
    measured.fits = true;
    measured.band = image.copy(0, h, w, h);
    return measured;
}

QImage QPosReceiptBlock::pairBand(const QString& above, const QString& line) const
{
    const int w = m_style.size.width();
    const int h = m_style.lineHeight;
    QImage image = freshPicture(QSize(w, 2 * h));
    QPainter painter(&image);
    painter.setRenderHints(painterHints);
    fillBlock(painter, image.rect(), m_style.font, m_style.transparency);
    paintLine(painter, 0, w, above, m_style.colour);
    paintLine(painter, h, w, line, m_style.colour);
    painter.end();
    return image.copy(0, h, w, h);
}

bool QPosReceiptBlock::changes(const Style& style, const QStringList& lines) const
{
    return !m_painted || style != m_style || lines != m_lines;
}

QImage QPosReceiptBlock::paint(const Style& style, const QStringList& lines)
{
    if (style != m_style) {
        m_alone.clear();
        m_pairs.clear();
        m_style = style;
        m_background = QImage();
    }
    m_painted = true;
    m_lines = lines;
    const int w = style.size.width();
    const int h = style.size.height();
    const int lh = style.lineHeight;
    // No lines: only the transparent fill.
    if (lines.isEmpty())
        return paintWhole(style, lines);
    if (w <= 0 || lh <= 0 || lines.size() > h / lh) {
        ++m_wholePaints;
        return paintWhole(style, lines);
    }
    if (m_background.isNull()) {
        m_background = freshPicture(QSize(w, 1));
        QPainter painter(&m_background);
        painter.setRenderHints(painterHints);
        fillBlock(painter, m_background.rect(), style.font, style.transparency);
    }

    // Only the bands of the lines just shown are kept for the next paint.
    QHash<QString, Line> alone;
    QHash<Pair, QImage> pairs;
    alone.reserve(lines.size());
    bool fits = true;
    for (const QString& line : lines) {
        if (alone.contains(line))
            continue;
        Line known;
        const auto old = m_alone.find(line);
        if (old != m_alone.end()) {
            known = *old;
            m_alone.erase(old);
        } else {
            known = measure(line);
            ++m_bandsPainted;
        }
        fits = fits && known.fits;
        alone.insert(line, known);
    }
    // Null: a background band.
    std::vector<QImage> bands;
    const int bandCount = qMin((h + lh - 1) / lh, lines.size() + 1);
    bands.reserve(size_t(bandCount));
    for (int b = 0; fits && b < bandCount; ++b) {
        const bool underInk = b > 0 && alone.value(lines[b - 1]).reachesDown;
        if (!underInk) {
            bands.push_back(b < lines.size() ? alone.value(lines[b]).band : QImage());
            continue;
        }
        // The line above reaches into this band (the last line's into the rows below it).
        const Pair key(lines[b - 1], b < lines.size() ? lines[b] : QString());
        auto it = pairs.constFind(key);
        if (it == pairs.constEnd()) {
            QImage band = m_pairs.take(key);
            if (band.isNull()) {
                band = pairBand(key.first, key.second);
                ++m_bandsPainted;
            }
            it = pairs.insert(key, band);
        }
        bands.push_back(*it);
    }
    m_alone.swap(alone);
    m_pairs.swap(pairs);
    if (!fits) {
        ++m_wholePaints;
        return paintWhole(style, lines);
    }
    QImage image(style.size, QImage::Format_RGBA8888);
    const uchar* background = m_background.constScanLine(0);
    const size_t bytes = size_t(w) * 4;
    for (int y = 0; y < h; ++y) {
        const size_t b = size_t(y / lh);
        const bool drawn = b < bands.size() && !bands[b].isNull();
        std::memcpy(image.scanLine(y), drawn ? bands[b].constScanLine(y % lh) : background, bytes);
    }
    return image;
}

void QPosReceiptBlock::clear()
{
    m_painted = false;
    m_lines.clear();
    m_alone.clear();
    m_pairs.clear();
    m_background = QImage();
    m_style = Style();
}
