#include "qmotionsearchthumbnail.h"

#include "files/qimagesmanager.h"

#include <QtCore/QtAlgorithms>

#include <algorithm>
#include <iterator>
#include <vector>

#if defined(__SSE2__)
#define MOTION_CELLS_SSE2 1
#include <emmintrin.h>
#endif

namespace QMotionSearchThumbnail {

namespace {

constexpr int Grid = 32;
constexpr int Block = 8;

QImage decodeBounded(const QByteArray& bytes)
{
    const int bound = QImagesManager::DefaultMaxPictureSide;
    return QImagesManager::decodeBounded(bytes, QSize(bound, bound), "JPG");
}

// A picture column (or row) sampled between grid cell `first` and the next, `weight` 256ths of the
// way to the next. Beyond the outer centres it is held on the outer cell: {0, 0} and {30, 256}.
struct Tap
{
    int first;
    int weight;
};

// Pixel centres land on the grid as a smooth scaled draw puts them, (d + 0.5) * 32 / size - 0.5,
// rounded down to 1/256 of a cell (closer to the painter's pictures than rounding to nearest). The
// numerator grows by a constant, so the quotient is stepped rather than divided for every pixel.
std::vector<Tap> taps(int size)
{
    std::vector<Tap> out(static_cast<std::size_t>(size));
    int quotient = Grid * 128 / size;
    int remainder = Grid * 128 % size;
    const int stepQuotient = Grid * 256 / size;
    const int stepRemainder = Grid * 256 % size;
    for (Tap& tap : out) {
        const int at = quotient - 128;
        if (at <= 0)
            tap = { 0, 0 };
        else if (at >= (Grid - 1) * 256)
            tap = { Grid - 2, 256 };
        else
            tap = { at >> 8, at & 255 };
        quotient += stepQuotient;
        remainder += stepRemainder;
        if (remainder >= size) {
            remainder -= size;
            ++quotient;
        }
    }
    return out;
}

// The cell colour at a coverage of 0..256, source-over a pixel, red and blue apart from alpha and
// green. A coverage of 0 gives the pixel back exactly (x * 255 / 255 rounds to x).
inline QRgb over(QRgb dst, quint32 coverage, quint32 colourRB, quint32 colourAG)
{
    const quint32 sourceRB = ((colourRB * coverage + 0x00800080u) >> 8) & 0x00ff00ffu;
    const quint32 sourceAG = ((colourAG * coverage + 0x00800080u) >> 8) & 0x00ff00ffu;
    const quint32 rest = 255 - (sourceAG >> 16);
    quint32 rb = (dst & 0x00ff00ffu) * rest;
    rb = ((rb + ((rb >> 8) & 0x00ff00ffu) + 0x00800080u) >> 8) & 0x00ff00ffu;
    quint32 ag = ((dst >> 8) & 0x00ff00ffu) * rest;
    ag = ((ag + ((ag >> 8) & 0x00ff00ffu) + 0x00800080u) >> 8) & 0x00ff00ffu;
    return ((ag + sourceAG) << 8) | (rb + sourceRB);
}

// The two grid rows' coverage across the picture (0..256 each) weighed down a picture row, back to
// 0..256.
inline quint32 coverageAt(const quint16* upper, const quint16* lower, int x, int upperWeight, int lowerWeight)
{
    return (quint32(upper[x] * upperWeight + lower[x] * lowerWeight) + 128) >> 8;
}

#if defined(MOTION_CELLS_SSE2)
// over() for four pixels, the same arithmetic in 16-bit lanes: a pixel's red and blue (or alpha and
// green) are its two lanes, and coverage16 holds each pixel's coverage in both of them.
inline __m128i over4(__m128i dst, __m128i coverage16, __m128i colourRB, __m128i colourAG)
{
    const __m128i half = _mm_set1_epi16(128);
    const __m128i opaque = _mm_set1_epi16(255);
    const __m128i sourceRB = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(colourRB, coverage16), half), 8);
    const __m128i sourceAG = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(colourAG, coverage16), half), 8);
    // Each pixel's alpha into both of its lanes.
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sourceAG, 0xf5), 0xf5);
    const __m128i rest = _mm_sub_epi16(opaque, alpha);
    __m128i rb = _mm_mullo_epi16(_mm_and_si128(dst, _mm_set1_epi16(0xff)), rest);
    rb = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(rb, _mm_srli_epi16(rb, 8)), half), 8);
    __m128i ag = _mm_mullo_epi16(_mm_srli_epi16(dst, 8), rest);
    ag = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(ag, _mm_srli_epi16(ag, 8)), half), 8);
    return _mm_or_si128(_mm_add_epi16(rb, sourceRB), _mm_slli_epi16(_mm_add_epi16(ag, sourceAG), 8));
}
#endif

// The Block pixels from x. With SSE2 (every x86-64) four at a time, those at coverage 0 coming back
// as they were: one pixel at a time the blend of a thumbnail with many moving cells took longer than
// the painter's draw. One by one elsewhere, with the same arithmetic.
inline void blendBlock(QRgb* line, const quint16* upper, const quint16* lower, int x, int upperWeight,
    int lowerWeight, quint32 colourRB, quint32 colourAG)
{
#if defined(MOTION_CELLS_SSE2)
    const __m128i weights = _mm_set1_epi32(int(quint32(upperWeight) | (quint32(lowerWeight) << 16)));
    const __m128i half = _mm_set1_epi32(128);
    const __m128i up = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + x));
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + x));
    const __m128i first = _mm_madd_epi16(_mm_unpacklo_epi16(up, low), weights);
    const __m128i second = _mm_madd_epi16(_mm_unpackhi_epi16(up, low), weights);
    const __m128i coverage = _mm_packs_epi32(
        _mm_srli_epi32(_mm_add_epi32(first, half), 8), _mm_srli_epi32(_mm_add_epi32(second, half), 8));
    const __m128i rb = _mm_set1_epi32(int(colourRB));
    const __m128i ag = _mm_set1_epi32(int(colourAG));
    __m128i* pixels = reinterpret_cast<__m128i*>(line + x);
    // A half whose four pixels no cell reaches is left alone: about a fifth of the blocks' halves
    // with a scattered mask.
    const int still = _mm_movemask_epi8(_mm_cmpeq_epi16(coverage, _mm_setzero_si128()));
    if ((still & 0x00ff) != 0x00ff)
        _mm_storeu_si128(
            pixels, over4(_mm_loadu_si128(pixels), _mm_unpacklo_epi16(coverage, coverage), rb, ag));
    if ((still & 0xff00) != 0xff00)
        _mm_storeu_si128(
            pixels + 1, over4(_mm_loadu_si128(pixels + 1), _mm_unpackhi_epi16(coverage, coverage), rb, ag));
#else
    for (int i = x; i < x + Block; ++i)
        if (const quint32 coverage = coverageAt(upper, lower, i, upperWeight, lowerWeight))
            line[i] = over(line[i], coverage, colourRB, colourAG);
#endif
}

// The cell image is one colour times a 0/1 mask, so its bilinear sample is that colour times the
// mask's bilinear coverage, which is weighed across once a grid row and down once a picture row.
// Picture rows and blocks of eight columns that no moving cell reaches are not touched: with a few
// moving cells that is most of the picture.
void blendCells(QImage& picture, const quint32 (&rows)[Grid], QRgb colour)
{
    const int width = picture.width();
    const int height = picture.height();
    const std::vector<Tap> across = taps(width);
    const std::vector<Tap> down = taps(height);

    // The grid columns each block (and the last, narrower one) reads, and the picture columns that
    // read each grid column.
    const int blocks = width / Block;
    std::vector<quint32> blockReads(std::size_t(blocks) + 1, 0);
    int from[Grid];
    int to[Grid];
    std::fill(std::begin(from), std::end(from), width);
    std::fill(std::begin(to), std::end(to), 0);
    for (int x = 0; x < width; ++x) {
        const Tap& t = across[std::size_t(x)];
        quint32 reads = 0;
        if (t.weight < 256)
            reads |= 1u << t.first;
        if (t.weight > 0)
            reads |= 2u << t.first;
        blockReads[std::size_t(std::min(x / Block, blocks))] |= reads;
        for (quint32 m = reads; m != 0; m &= m - 1) {
            const int c = int(qCountTrailingZeroBits(m));
            from[c] = std::min(from[c], x);
            to[c] = x + 1;
        }
    }

    // Each grid row's coverage across the picture; still rows share the row of zeros at slot 0.
    int slot[Grid];
    int filled = 1;
    for (int r = 0; r < Grid; ++r)
        slot[r] = rows[r] != 0 ? filled++ : 0;
    std::vector<quint16> coverage(std::size_t(filled) * std::size_t(width), 0);
    for (int r = 0; r < Grid; ++r) {
        quint16* line = coverage.data() + std::size_t(slot[r]) * std::size_t(width);
        for (quint32 m = rows[r]; m != 0; m &= m - 1) {
            const int c = int(qCountTrailingZeroBits(m));
            for (int x = from[c]; x < to[c]; ++x) {
                const Tap& t = across[std::size_t(x)];
                line[x] = quint16(line[x] + (t.first == c ? 256 - t.weight : t.weight));
            }
        }
    }

    const quint32 colourRB = colour & 0x00ff00ffu;
    const quint32 colourAG = (colour >> 8) & 0x00ff00ffu;
    for (int y = 0; y < height; ++y) {
        const Tap& t = down[std::size_t(y)];
        const int upperWeight = 256 - t.weight;
        const int lowerWeight = t.weight;
        const quint32 upperCells = upperWeight != 0 ? rows[t.first] : 0;
        const quint32 lowerCells = lowerWeight != 0 ? rows[t.first + 1] : 0;
        const quint32 moving = upperCells | lowerCells;
        if (moving == 0)
            continue;
        const quint16* upper
            = coverage.data() + std::size_t(upperCells != 0 ? slot[t.first] : 0) * std::size_t(width);
        const quint16* lower
            = coverage.data() + std::size_t(lowerCells != 0 ? slot[t.first + 1] : 0) * std::size_t(width);
        QRgb* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int k = 0; k < blocks; ++k)
            if ((moving & blockReads[std::size_t(k)]) != 0)
                blendBlock(line, upper, lower, k * Block, upperWeight, lowerWeight, colourRB, colourAG);
        if ((moving & blockReads[std::size_t(blocks)]) == 0)
            continue;
        for (int x = blocks * Block; x < width; ++x)
            if (const quint32 c = coverageAt(upper, lower, x, upperWeight, lowerWeight))
                line[x] = over(line[x], c, colourRB, colourAG);
    }
}

} // namespace

QImage picture(const QByteArray& jpeg, const QMotionLevels& levels)
{
    QImage picture = decodeBounded(jpeg);
    if (picture.isNull())
        return picture;
    // One bit a cell, a word a grid row: a still picture is returned as decoded, and the blend tests
    // whole rows and blocks of cells at once.
    quint32 rows[Grid] = {};
    bool any = false;
    for (int r = 0; r < Grid; ++r) {
        for (int c = 0; c < Grid; ++c)
            if (levels[std::size_t(r * Grid + c)] != 0)
                rows[r] |= 1u << c;
        any = any || rows[r] != 0;
    }
    if (!any)
        return picture;
    // Blended on the picture as decoded (RGB32 from JPEG, whose opaque alpha the blend keeps);
    // anything else is premultiplied first.
    if (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32_Premultiplied)
        picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    blendCells(picture, rows, qPremultiply(qRgba(85, 51, 51, 187)));
    return picture;
}

} // namespace QMotionSearchThumbnail
