#include "qheatmaprendering.h"

#include "files/qimagesmanager.h"
#include "qframeresizer.h"

#include <QtGui/QPainter>

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace QHeatmapRendering {

QVector<QRgb> buildPalette()
{
    QVector<QRgb> palette;
    palette.reserve(PaletteSize);
    palette << qRgba(0, 0, 0, 0);
    for (int i = 0; i <= 254; ++i)
        palette << qRgba(0, i, 255, i);
    for (int i = 255; i >= 0; --i)
        palette << qRgba(0, 255, i, 255);
    for (int i = 0; i <= 254; ++i)
        palette << qRgba(i, 255, 0, 255);
    for (int i = 255; i >= 0; --i)
        palette << qRgba(255, i, 0, 255);
    return palette;
}

bool isDrawable(const QHeatmapData& heatmap)
{
    if (heatmap.values.isEmpty() || heatmap.rows <= 0 || heatmap.columns <= 0)
        return false;
    return qint64(heatmap.rows) * qint64(heatmap.columns) <= MaxValues;
}

quint16 level(qint32 value, int intensity)
{
    const qint64 scaled = qint64(value) * PaletteSize / qint64(qMax(1, intensity));
    return quint16(qBound<qint64>(0, scaled, 65535));
}

namespace {

// The levels of the matrix at scratch[0 .. rows x columns), room for the resized ones after them;
// null when the matrix cannot be drawn.
quint16* matrixLevels(const QHeatmapData& heatmap, int intensity, QVector<quint16>& scratch)
{
    if (!isDrawable(heatmap))
        return nullptr;
    const int count = heatmap.rows * heatmap.columns;
    const int given = heatmap.values.size();
    scratch.resize(count + ImageSide * ImageSide);
    quint16* levels = scratch.data();
    const int known = qMin(count, given);
    const QList<qint32>& values = heatmap.values;
    if (intensity == PaletteSize) { // the slider's start: a value is its level, with no division
        for (int i = 0; i < known; ++i)
            levels[i] = quint16(qBound<qint32>(0, values.at(i), 65535));
    } else {
        for (int i = 0; i < known; ++i)
            levels[i] = level(values.at(i), intensity);
    }
    std::fill(levels + known, levels + count, quint16(0));
    return levels;
}

// The levels of the matrix resized to ImageSide x ImageSide at scratch + rows x columns; null when
// the matrix cannot be drawn.
const quint16* resizedLevels(
    const QHeatmapData& heatmap, int intensity, QFrameResizer& resizer, QVector<quint16>& scratch)
{
    quint16* levels = matrixLevels(heatmap, intensity, scratch);
    if (!levels)
        return nullptr;
    quint16* resized = levels + heatmap.rows * heatmap.columns;
    // Without a whole plane the scratch holds an earlier matrix's levels.
    return resizer.scalePlane16(heatmap.columns, heatmap.rows, levels, ImageSide, ImageSide, resized) ? resized
                                                                                                      : nullptr;
}

constexpr int TopLevel = PaletteSize - 1;
constexpr int Opacity = 204; // 0.8 of 255

// Where a tile pixel's centre falls on a line of the overlay, as a smooth scaled draw maps it: the
// overlay sample before it and the weight of the one after, in 64ths (small enough that a level
// times a weight stays within 16 bits).
struct Tap
{
    quint16 index;
    quint16 weight;
};

std::vector<Tap> taps(int tileSide)
{
    std::vector<Tap> out(std::size_t(qMax(0, tileSide)));
    for (int i = 0; i < tileSide; ++i) {
        const qint64 at = qint64(2 * i + 1) * ImageSide * 64 / (2 * qint64(tileSide)) - 32;
        const qint64 bounded = qBound<qint64>(0, at, qint64(ImageSide - 1) * 64);
        int index = int(bounded >> 6);
        int weight = int(bounded & 63);
        if (index >= ImageSide - 1) {
            index = ImageSide - 2;
            weight = 64;
        }
        out[std::size_t(i)] = { quint16(index), quint16(weight) };
    }
    return out;
}

quint32 byteScaled(quint32 pixel, quint32 factor)
{
    quint32 rb = (pixel & 0x00ff00ffu) * factor + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    quint32 ag = ((pixel >> 8) & 0x00ff00ffu) * factor + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
    return ag | rb;
}

// Premultiplied colours over premultiplied (or opaque) pixels.
void blendPixels(quint32* dst, const quint32* colours, int from, int count)
{
    for (int x = from; x < count; ++x)
        dst[x] = colours[x] + byteScaled(dst[x], 255u - (colours[x] >> 24));
}

// The same, four pixels at a time: each channel times what is left of the colour's alpha in 16-bit
// lanes, divided by 255 as (p + 128) x 257 / 65536, which is exact for every product of two bytes.
void blendLine(quint32* dst, const quint32* colours, int count)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi32(255);
    const __m128i half = _mm_set1_epi16(128);
    const __m128i by257 = _mm_set1_epi16(257);
    for (; x + 4 <= count; x += 4) {
        const __m128i colour = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colours + x));
        const __m128i below = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + x));
        __m128i left = _mm_sub_epi32(full, _mm_srli_epi32(colour, 24));
        left = _mm_or_si128(left, _mm_slli_epi32(left, 16)); // in both 16-bit halves of its pixel
        __m128i low = _mm_mullo_epi16(_mm_unpacklo_epi8(below, zero), _mm_unpacklo_epi32(left, left));
        __m128i high = _mm_mullo_epi16(_mm_unpackhi_epi8(below, zero), _mm_unpackhi_epi32(left, left));
        low = _mm_mulhi_epu16(_mm_add_epi16(low, half), by257);
        high = _mm_mulhi_epu16(_mm_add_epi16(high, half), by257);
        const __m128i kept = _mm_packus_epi16(low, high);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_add_epi8(kept, colour));
    }
#endif
    blendPixels(dst, colours, x, count);
}

// The levels of a tile row along the whole overlay row, from the overlay rows above and below it;
// written for the compiler to do sixteen at a time.
inline void mixRowsInline(const quint16* above, const quint16* below, quint16 lower, quint16* levels)
{
    const quint16 upper = quint16(64 - lower);
    for (int j = 0; j < ImageSide; ++j) {
        const quint16 a = qMin<quint16>(above[j], TopLevel);
        const quint16 b = qMin<quint16>(below[j], TopLevel);
        levels[j] = quint16(quint16(quint16(a * upper) + quint16(b * lower) + 32) >> 6);
    }
}

void mixRows(const quint16* above, const quint16* below, quint16 lower, quint16* levels)
{
    mixRowsInline(above, below, lower, levels);
}

// A tile pixel's level from the overlay levels around it: both in one load.
quint32 mixedLevel(const quint16* levels, Tap column)
{
    quint32 pair;
    std::memcpy(&pair, levels + column.index, sizeof pair);
    const quint32 first = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? pair & 0xffffu : pair >> 16;
    const quint32 second = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? pair >> 16 : pair & 0xffffu;
    return (first * (64u - column.weight) + second * column.weight + 32u) >> 6;
}

// Pixels [from, width) of a tile row: levels mixed, coloured, blended; every count and table an
// argument, so that the stores cannot be taken to change them.
void mixLine(const quint16* levels, const Tap* across, int from, int width, const quint32* colourOf,
    quint32* colours, quint32* dst)
{
    for (int x = from; x < width; ++x)
        colours[x] = colourOf[mixedLevel(levels, across[x])];
    blendLine(dst + from, colours + from, width - from);
}

// Room after an overlay row's levels for the 32-byte loads of its last group.
constexpr int LinePadding = 32;

// Eight tile pixels whose level pairs lie within 16 levels from the first one's (a tile at least
// half the overlay's width): their pairs come from two loads and two lane permutations instead of
// a gather. A pair at an even distance d from base is the 32-bit lane d / 2 of the levels from base;
// at an odd one, the same lane of the levels from base + 1.
struct PairGroup
{
    qint32 lane[8];
    qint32 odd[8]; // all bits set where d is odd
    qint32 base;
    bool near;
};

std::vector<PairGroup> pairGroups(const std::vector<Tap>& across)
{
    std::vector<PairGroup> groups(across.size() / 8);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        PairGroup& group = groups[g];
        group.base = across[8 * g].index;
        group.near = true;
        for (int i = 0; i < 8; ++i) {
            const int d = across[8 * g + std::size_t(i)].index - group.base;
            group.near = group.near && d >= 0 && d <= 14;
            group.lane[i] = qBound(0, d, 14) >> 1;
            group.odd[i] = (d & 1) ? -1 : 0;
        }
    }
    return groups;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define HUX_HEATMAP_AVX2 1
static_assert(sizeof(Tap) == 4, "a tap is loaded as one 32-bit lane");

// mixRows compiled for AVX2: sixteen levels at a time.
__attribute__((target("avx2"))) void mixRowsAvx2(const quint16* above, const quint16* below, quint16 lower, quint16* levels)
{
    mixRowsInline(above, below, lower, levels);
}

// Eight pixels at a time where the processor has AVX2: the level pairs from lane permutations (see
// PairGroup) or gathered, the mix as one multiply-add of 16-bit pairs, the colours gathered, the
// blend as in blendLine. Returns the pixels done; the plain loop does the rest of the row.
__attribute__((target("avx2"))) int mixLineAvx2(const quint16* levels, const Tap* across, const PairGroup* groups,
    int width, const quint32* colourOf, quint32* dst)
{
    const __m256i low = _mm256_set1_epi32(0xffff);
    const __m256i sixtyFour = _mm256_set1_epi32(64);
    const __m256i round = _mm256_set1_epi32(32);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i full = _mm256_set1_epi32(255);
    const __m256i half = _mm256_set1_epi16(128);
    const __m256i by257 = _mm256_set1_epi16(257);
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256i taps = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(across + x));
        const __m256i index = _mm256_and_si256(taps, low);
        const __m256i weight = _mm256_srli_epi32(taps, 16);
        // (64 - w) for the first level of a pair, w for the second, as the pair lies in memory.
        const __m256i weights = _mm256_or_si256(_mm256_sub_epi32(sixtyFour, weight), _mm256_slli_epi32(weight, 16));
        const PairGroup& group = groups[x / 8];
        __m256i pairs;
        if (group.near) {
            const __m256i lane = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(group.lane));
            const __m256i even = _mm256_permutevar8x32_epi32(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(levels + group.base)), lane);
            const __m256i odd = _mm256_permutevar8x32_epi32(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(levels + group.base + 1)), lane);
            pairs = _mm256_blendv_epi8(even, odd, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(group.odd)));
        } else {
            pairs = _mm256_i32gather_epi32(reinterpret_cast<const int*>(levels), index, 2);
        }
        const __m256i mixed = _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(pairs, weights), round), 6);
        const __m256i colour = _mm256_i32gather_epi32(reinterpret_cast<const int*>(colourOf), mixed, 4);
        const __m256i below = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + x));
        __m256i left = _mm256_sub_epi32(full, _mm256_srli_epi32(colour, 24));
        left = _mm256_or_si256(left, _mm256_slli_epi32(left, 16));
        __m256i lower = _mm256_mullo_epi16(_mm256_unpacklo_epi8(below, zero), _mm256_unpacklo_epi32(left, left));
        __m256i upper = _mm256_mullo_epi16(_mm256_unpackhi_epi8(below, zero), _mm256_unpackhi_epi32(left, left));
        lower = _mm256_mulhi_epu16(_mm256_add_epi16(lower, half), by257);
        upper = _mm256_mulhi_epu16(_mm256_add_epi16(upper, half), by257);
        const __m256i kept = _mm256_packus_epi16(lower, upper);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), _mm256_add_epi8(kept, colour));
    }
    return x;
}
#endif

bool vectorLines = true;

// One row of the tile from the two overlay rows around it. colourOf holds the palette
// premultiplied at the overlay's opacity.
void drawLine(const quint16* above, const quint16* below, quint16 lower, const Tap* across, const PairGroup* groups,
    int width, const quint32* colourOf, quint16* levels, quint32* colours, quint32* dst)
{
    int done = 0;
#if defined(HUX_HEATMAP_AVX2)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && vectorLines) {
        mixRowsAvx2(above, below, lower, levels);
        done = mixLineAvx2(levels, across, groups, width, colourOf, dst);
    } else
#endif
    {
        mixRows(above, below, lower, levels);
    }
    mixLine(levels, across, done, width, colourOf, colours, dst);
}

// The overlay drawn at the tile's size straight from the resized levels, each band of overlay rows
// used while the resize has just written it: the levels of the two overlay rows and columns around
// a tile pixel are interpolated, then coloured and blended at opacity 0.8. Where neighbouring
// overlay pixels differ by little (an overlay at least four times the matrix), this is the
// smooth scaled draw of the coloured overlay within a few levels, at a fraction of its cost.
bool drawEnlargedMatrix(QImage& tile, const QHeatmapData& heatmap, int intensity, const QVector<QRgb>& palette,
    QFrameResizer& resizer, QVector<quint16>& scratch)
{
    quint16* levels = matrixLevels(heatmap, intensity, scratch);
    if (!levels)
        return false;
    if (tile.format() != QImage::Format_RGB32 && tile.format() != QImage::Format_ARGB32_Premultiplied)
        tile = tile.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = tile.width();
    const int height = tile.height();
    quint32 colourOf[PaletteSize];
    for (int i = 0; i < PaletteSize; ++i)
        colourOf[i] = byteScaled(qPremultiply(palette[i]), Opacity);
    const std::vector<Tap> across = taps(width);
    const std::vector<Tap> down = taps(height);
    const std::vector<PairGroup> groups = pairGroups(across);
    std::vector<quint16> line(ImageSide + LinePadding);
    std::vector<quint32> colours(static_cast<std::size_t>(width));
    quint16* resized = levels + heatmap.rows * heatmap.columns;
    int next = 0;
    const auto drawReadyRows = [&](int ready) {
        for (; next < height; ++next) {
            const Tap row = down[std::size_t(next)];
            if (row.index + 1 >= ready)
                return;
            const quint16* above = resized + qint64(row.index) * ImageSide;
            drawLine(above, above + ImageSide, row.weight, across.data(), groups.data(), width, colourOf, line.data(),
                colours.data(), reinterpret_cast<quint32*>(tile.scanLine(next)));
        }
    };
    return resizer.scalePlane16(heatmap.columns, heatmap.rows, levels, ImageSide, ImageSide, resized, drawReadyRows);
}

} // namespace

void setVectorLines(bool enabled)
{
    vectorLines = enabled;
}

QImage heatmapImage(const QHeatmapData& heatmap, int intensity, const QVector<QRgb>& palette,
    QFrameResizer& resizer, QVector<quint16>& scratch)
{
    if (palette.size() != PaletteSize)
        return QImage();
    const quint16* resized = resizedLevels(heatmap, intensity, resizer, scratch);
    if (!resized)
        return QImage();
    QImage image(ImageSide, ImageSide, QImage::Format_ARGB32);
    const QRgb* colours = palette.constData();
    for (int y = 0; y < ImageSide; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const quint16* samples = resized + y * ImageSide;
        for (int x = 0; x < ImageSide; ++x)
            line[x] = colours[qMin<int>(samples[x], TopLevel)];
    }
    return image;
}

bool drawHeatmap(QImage& tile, const QHeatmapData& heatmap, int intensity, const QVector<QRgb>& palette,
    QFrameResizer& resizer, QVector<quint16>& scratch)
{
    if (palette.size() != PaletteSize || tile.isNull())
        return false;
    if (isDrawable(heatmap) && qint64(heatmap.columns) * 4 <= ImageSide && qint64(heatmap.rows) * 4 <= ImageSide)
        return drawEnlargedMatrix(tile, heatmap, intensity, palette, resizer, scratch);
    const quint16* resized = resizedLevels(heatmap, intensity, resizer, scratch);
    if (!resized)
        return false;
    // A fine matrix: neighbouring overlay pixels may differ by much, so the coloured overlay is
    // made whole and the painter scales it. Premultiplied, so that it blends without a converted
    // copy.
    QRgb premultiplied[PaletteSize];
    for (int i = 0; i < PaletteSize; ++i)
        premultiplied[i] = qPremultiply(palette[i]);
    QImage overlay(ImageSide, ImageSide, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < ImageSide; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(overlay.scanLine(y));
        const quint16* samples = resized + y * ImageSide;
        for (int x = 0; x < ImageSide; ++x)
            line[x] = premultiplied[qMin<int>(samples[x], TopLevel)];
    }
    QPainter painter(&tile);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setOpacity(0.8);
    painter.drawImage(tile.rect(), overlay);
    return true;
}

QImage decodeBounded(const QByteArray& bytes)
{
    const int bound = QImagesManager::DefaultMaxPictureSide;
    return QImagesManager::decodeBounded(bytes, QSize(bound, bound));
}

void drawNoData(QPixmap& pixmap, const QString& text, const QFont& font)
{
    if (pixmap.isNull())
        return;
    QPainter painter(&pixmap);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter.fillRect(pixmap.rect(), Qt::lightGray);
    QFont big = font;
    big.setPointSize(qMax(1, pixmap.width() / 20));
    painter.setFont(big);
    painter.setPen(Qt::black);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, text);
}

} // namespace QHeatmapRendering
