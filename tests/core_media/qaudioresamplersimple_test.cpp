#include "qaudioresamplersimple.h"

#include <QtCore/QVector>

#include <gtest/gtest.h>

namespace {

QVector<short> ramp(int count, int base)
{
    QVector<short> v(count);
    for (int i = 0; i < count; ++i)
        v[i] = short(base + i);
    return v;
}

TEST(AudioResamplerSimpleTest, UpsamplingRepeatsPreviousLastThenDoublesSamples)
{
    QAudioResamplerSimple resampler;
    const QVector<short> first = ramp(160, 1000);
    QVector<short> out(320);
    resampler.resample(first.constData(), 160, out.data(), 320);
    EXPECT_EQ(out[0], 0); // nothing came before the first block
    const QVector<short> second = ramp(160, 5000);
    resampler.resample(second.constData(), 160, out.data(), 320);
    EXPECT_EQ(out[0], 1159);
    QVector<int> uses(160, 0);
    for (int i = 1; i < 320; ++i)
        ++uses[out[i] - 5000];
    EXPECT_EQ(uses[0], 0);
    for (int k = 1; k <= 158; ++k)
        ASSERT_EQ(uses[k], 2) << k;
    EXPECT_EQ(uses[159], 3);
    for (int i = 2; i < 320; ++i)
        ASSERT_GE(out[i], out[i - 1]);
}

TEST(AudioResamplerSimpleTest, DownsamplingEqualCountsAndBadArguments)
{
    QAudioResamplerSimple resampler;
    const QVector<short> in = ramp(320, 0);
    QVector<short> out(160, -1);
    resampler.resample(in.constData(), 320, out.data(), 160);
    for (int i = 0; i < 159; ++i)
        ASSERT_EQ(out[i], 2 * (i + 1)) << i;
    EXPECT_EQ(out[159], 319);

    QVector<short> same(320, -1);
    resampler.resample(in.constData(), 320, same.data(), 320);
    EXPECT_EQ(same, in);

    QVector<short> untouched(10, 7);
    resampler.resample(nullptr, 10, untouched.data(), 10);
    resampler.resample(in.constData(), 0, untouched.data(), 10);
    resampler.resample(in.constData(), 10, untouched.data(), 0);
    resampler.resample(in.constData(), 10, nullptr, 10);
    EXPECT_EQ(untouched, QVector<short>(10, 7));
}

} // namespace
