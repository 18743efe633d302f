#include "qaudioresamplerlibav.h"

#include <QtCore/QVector>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

QVector<short> tone(int count, int rate, double frequency)
{
    QVector<short> samples(count);
    for (int i = 0; i < count; ++i)
        samples[i] = short(std::lround(12000 * std::sin(2 * M_PI * frequency * i / rate)));
    return samples;
}

QVector<short> toShorts(const QByteArray& bytes)
{
    QVector<short> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.constData(), size_t(out.size()) * 2);
    return out;
}

TEST(AudioResamplerLibAVTest, EqualRatesCopyAndBadArgumentsFail)
{
    QAudioResamplerLibAV resampler;
    const QVector<short> in = tone(160, 8000, 300);
    QByteArray out;
    ASSERT_TRUE(resampler.resample(in.constData(), in.size(), 8000, 8000, &out));
    EXPECT_EQ(toShorts(out), in);
    EXPECT_FALSE(resampler.resample(in.constData(), in.size(), 0, 8000, &out));
    EXPECT_FALSE(resampler.resample(in.constData(), in.size(), 8000, -1, &out));
    EXPECT_FALSE(resampler.resample(in.constData(), in.size(), 8000, 16000, nullptr));
    EXPECT_FALSE(resampler.resample(nullptr, 160, 8000, 16000, &out));
    EXPECT_FALSE(resampler.resample(in.constData(), 0, 8000, 16000, &out));
}

// Blocks resampled one after another must give the same stream as one resampling of the whole signal:
// a resampler emptied after every block would leave a flushed tail (a click) at each block boundary.
TEST(AudioResamplerLibAVTest, BlocksJoinLikeOneContinuousStream)
{
    struct Case
    {
        int inRate, outRate, block;
    };
    for (const Case c : { Case { 8000, 16000, 160 }, Case { 16000, 8000, 320 }, Case { 8000, 44100, 160 },
             Case { 48000, 8000, 960 } }) {
        SCOPED_TRACE(testing::Message() << c.inRate << " -> " << c.outRate);
        const int blocks = 25;
        const QVector<short> signal = tone(c.block * blocks, c.inRate, 400);

        QAudioResamplerLibAV whole;
        QByteArray all;
        ASSERT_TRUE(whole.resample(signal.constData(), signal.size(), c.inRate, c.outRate, &all));
        const QVector<short> reference = toShorts(all);

        QAudioResamplerLibAV chunked;
        QVector<short> joined;
        for (int b = 0; b < blocks; ++b) {
            QByteArray out;
            ASSERT_TRUE(
                chunked.resample(signal.constData() + b * c.block, c.block, c.inRate, c.outRate, &out));
            const QVector<short> part = toShorts(out);
            // About outRate / inRate samples for each input sample; the filter's delay stays inside.
            const double expected = double(c.block) * c.outRate / c.inRate;
            EXPECT_NEAR(double(part.size()), expected, 0.15 * expected);
            joined += part;
        }
        ASSERT_GE(joined.size(), reference.size() - 40);
        const int n = qMin(joined.size(), reference.size());
        int maxDiff = 0;
        for (int i = 0; i < n; ++i)
            maxDiff = qMax(maxDiff, std::abs(joined[i] - reference[i]));
        EXPECT_LE(maxDiff, 2);
        // A 400 Hz tone of amplitude 12000 never jumps more than this between neighbouring samples.
        const double step = 12000 * 2 * M_PI * 400 / qMin(c.inRate, c.outRate) * 1.2 + 50;
        for (int i = 1; i < joined.size(); ++i)
            ASSERT_LE(std::abs(joined[i] - joined[i - 1]), step) << i;
    }
}

TEST(AudioResamplerLibAVTest, ChangingRatesReconfigures)
{
    QAudioResamplerLibAV resampler;
    const QVector<short> in = tone(800, 8000, 300);
    QByteArray out;
    ASSERT_TRUE(resampler.resample(in.constData(), in.size(), 8000, 16000, &out));
    EXPECT_NEAR(out.size() / 2, 1600, 40);
    ASSERT_TRUE(resampler.resample(in.constData(), in.size(), 8000, 4000, &out));
    EXPECT_NEAR(out.size() / 2, 400, 40);
}

} // namespace
