// The block-difference detector over pictures made here: 64 x 64 pictures are compared as they are,
// larger ones are scaled first.
#include "qmotiondetector.h"

#include "interfaces/ifframe.h"
#include "qmediaframeallocator.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct Picture
{
    qint64 time = 0;
    // Changes applied to a flat grey picture: (plane, row, column, value).
    QVector<std::array<int, 4>> pixels;
};

QIfPtr<IfFrame> picture(QMediaFrameAllocator& allocator, const Picture& p, int side = 64)
{
    IfFrame* frame = nullptr;
    if (!allocator.allocateVideo(&frame, side, side, 0) || !frame)
        return {};
    QIfPtr<IfFrame> held = QIfPtr<IfFrame>::adopt(frame);
    frame->meta()->setTime(p.time);
    IfFrameRaw* raw = frame->raw();
    for (int plane = 0; plane < 3; ++plane) {
        const int rows = plane == 0 ? side : side / 2;
        for (int r = 0; r < rows; ++r)
            std::fill_n(frame->data() + raw->offset(plane) + r * raw->stride(plane), plane == 0 ? side : side / 2,
                uchar(plane == 0 ? 100 : 128));
    }
    for (const auto& px : p.pixels)
        frame->data()[raw->offset(px[0]) + px[1] * raw->stride(px[0]) + px[2]] = uchar(px[3]);
    return held;
}

int maxLevel(const QMotionLevels& levels) { return *std::max_element(levels.begin(), levels.end()); }

} // namespace

TEST(MotionDetector, ComparesPicturesCellByCellAsTheTableSays)
{
    struct Case
    {
        const char* name;
        QVector<Picture> pictures;
        QVector<bool> accepted;
        // The cell that must hold the level, and the level; every other cell is 0.
        int cell;
        int level;
    };
    const QVector<Case> cases {
        { "identical pictures 250 ms apart", { { 1000, {} }, { 1250, {} } }, { true, true }, 0, 0 },
        { "249 ms after the reference", { { 1000, {} }, { 1249, { { 0, 0, 0, 255 } } } }, { true, false }, 0, 0 },
        { "the first picture is the reference", { { 1000, { { 0, 5, 5, 250 } } } }, { true }, 0, 0 },
        // One pixel's luma changes by 200 and another's of the same cell by 100: the cell takes the larger.
        { "two changes in one cell", { { 1000, { { 0, 10, 20, 0 }, { 0, 11, 21, 0 } } },
              { 1250, { { 0, 10, 20, 200 }, { 0, 11, 21, 100 } } } },
            { true, true }, 5 * 32 + 10, 200 },
        // Luma 0 → 250 with both chroma planes 20 apart: 250 + 10 + 10 is capped.
        { "luma and chroma capped", { { 1000, { { 0, 62, 63, 0 } } },
              { 1250, { { 0, 62, 63, 250 }, { 1, 31, 31, 148 }, { 2, 31, 31, 108 } } } },
            { true, true }, 31 * 32 + 31, 255 },
        // A chroma change alone counts half, the remainder dropped: 25 → 12, in all four pixels.
        { "chroma alone", { { 1000, {} }, { 1250, { { 1, 3, 4, 153 } } } }, { true, true }, 3 * 32 + 4, 12 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMediaFrameAllocator allocator;
        QMotionDetector detector(&allocator);
        EXPECT_EQ(detector.referenceTime(), 0);
        for (int i = 0; i < c.pictures.size(); ++i) {
            const QIfPtr<IfFrame> frame = picture(allocator, c.pictures[i]);
            ASSERT_TRUE(frame);
            EXPECT_EQ(detector.process(frame.get()), c.accepted[i]) << "picture " << i;
        }
        const QMotionLevels levels = detector.levels();
        EXPECT_EQ(levels[size_t(c.cell)], c.level);
        int others = 0;
        for (int i = 0; i < kMotionGridSize; ++i)
            others += i != c.cell && levels[size_t(i)] != 0 ? 1 : 0;
        EXPECT_EQ(others, 0);
    }
}

TEST(MotionDetector, AJumpBackStartsOverAndKeepsTheLastLevels)
{
    QMediaFrameAllocator allocator;
    QMotionDetector detector(&allocator);
    ASSERT_TRUE(detector.process(picture(allocator, { 5000, {} }).get()));
    ASSERT_TRUE(detector.process(picture(allocator, { 5250, { { 0, 0, 0, 180 } } }).get()));
    EXPECT_EQ(detector.levels()[0], 80);
    // Earlier than the reference: taken as the new reference, without a comparison.
    EXPECT_TRUE(detector.process(picture(allocator, { 2000, { { 0, 0, 0, 255 } } }).get()));
    EXPECT_EQ(detector.referenceTime(), 2000);
    EXPECT_EQ(detector.levels()[0], 80);
    // The next picture is compared with that one: 255 → 100.
    EXPECT_TRUE(detector.process(picture(allocator, { 2250, {} }).get()));
    EXPECT_EQ(detector.levels()[0], 155);
}

TEST(MotionDetector, APictureThatIsNotRawOrNoneChangesNothing)
{
    QMediaFrameAllocator allocator;
    QMotionDetector detector(&allocator);
    EXPECT_FALSE(detector.process(nullptr));
    IfFrame* encoded = nullptr;
    ASSERT_TRUE(allocator.allocate(100, &encoded));
    const QIfPtr<IfFrame> held = QIfPtr<IfFrame>::adopt(encoded);
    encoded->meta()->setCodec(IfFrame::VideoH264);
    encoded->meta()->setTime(1000);
    EXPECT_FALSE(detector.process(encoded));
    EXPECT_EQ(detector.referenceTime(), 0);
}

TEST(MotionDetector, ALargePictureIsScaledAndAMovedSquareShowsInItsCells)
{
    QMediaFrameAllocator allocator;
    QMotionDetector detector(&allocator);
    // 640 x 640: a white square of 160 pixels at the top left, then at the bottom right.
    const auto square = [&](qint64 time, int at) {
        Picture p { time, {} };
        for (int r = at; r < at + 160; ++r)
            for (int c = at; c < at + 160; ++c)
                p.pixels.append({ 0, r, c, 235 });
        return picture(allocator, p, 640);
    };
    ASSERT_TRUE(detector.process(square(1000, 0).get()));
    ASSERT_TRUE(detector.process(square(1500, 480).get()));
    const QMotionLevels levels = detector.levels();
    // Cells well inside either square's place moved strongly; a cell between them did not.
    EXPECT_GT(levels[size_t(3 * 32 + 3)], 100);
    EXPECT_GT(levels[size_t(28 * 32 + 28)], 100);
    EXPECT_EQ(levels[size_t(16 * 32 + 16)], 0);
    EXPECT_EQ(levels[size_t(3 * 32 + 28)], 0);
    EXPECT_LE(maxLevel(levels), 255);
}
