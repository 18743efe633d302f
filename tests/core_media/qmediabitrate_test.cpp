#include "qmediabitrate.h"

#include <gtest/gtest.h>

namespace {

class ManualBitrate : public QMediaBitrate
{
public:
    qint64 clock = 0;

protected:
    qint64 now() const override { return clock; }
};

TEST(MediaBitrateTest, WindowEndsWithFirstFrameAfterTwoSeconds)
{
    ManualBitrate meter;
    EXPECT_EQ(meter.byteRate(), 0);
    EXPECT_EQ(meter.frameRate(), 0);
    // 51 frames of 4000 bytes in 0..2000 ms, all inside the first window.
    for (int i = 0; i <= 50; ++i) {
        meter.clock = i * 40;
        meter.add(4000);
    }
    EXPECT_EQ(meter.frameRate(), 0);
    meter.clock = 2000;
    meter.add(4000); // not more than 2000 ms: still the first window
    EXPECT_EQ(meter.frameRate(), 0);
    meter.clock = 2001;
    meter.add(1000); // closes the window of 52 frames and opens the next one
    EXPECT_EQ(meter.frameRate(), 26);
    EXPECT_EQ(meter.byteRate(), 52 * 4000 / 2);

    // Second window: the 1000-byte opener and 50 frames of 4000 bytes.
    for (int i = 1; i <= 50; ++i) {
        meter.clock = 2001 + i * 40;
        meter.add(4000);
    }
    meter.clock = 2001 + 2001;
    meter.add(10);
    EXPECT_EQ(meter.frameRate(), 25);
    EXPECT_EQ(meter.byteRate(), (1000 + 50 * 4000) / 2);
    // Rates change only when a frame arrives after a window's end.
    meter.clock = 100000;
    EXPECT_EQ(meter.frameRate(), 25);
    meter.add(1);
    EXPECT_EQ(meter.frameRate(), 0); // the window closed held a single frame
}

TEST(MediaBitrateTest, FiftyOneFramesOf4000Bytes)
{
    ManualBitrate meter;
    meter.clock = 2001;
    meter.add(4000); // opens a window at 2001
    for (int i = 1; i < 51; ++i) {
        meter.clock = 2001 + i * 39;
        meter.add(4000);
    }
    meter.clock = 4002;
    meter.add(4000);
    EXPECT_EQ(meter.frameRate(), 25);
    EXPECT_EQ(meter.byteRate(), 102000);
}

} // namespace
