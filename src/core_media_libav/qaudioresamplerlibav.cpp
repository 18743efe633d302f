#include "qaudioresamplerlibav.h"

#include "qassert.h"

#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

QAudioResamplerLibAV::QAudioResamplerLibAV()
    : m_swr_ctx(swr_alloc())
{
}

QAudioResamplerLibAV::~QAudioResamplerLibAV() { swr_free(&m_swr_ctx); }

bool QAudioResamplerLibAV::resample(
    const short* input, int count, int inRate, int outRate, QByteArray* output)
{
    if (inRate <= 0 || outRate <= 0 || !output || count < 0 || (count > 0 && !input))
        return false;
    if (inRate == outRate) {
        output->resize(count * int(sizeof(short)));
        if (count)
            std::memcpy(output->data(), input, size_t(count) * sizeof(short));
        return true;
    }
    if (count == 0) {
        // No input: an empty convert call would flush the resampler's history.
        output->clear();
        return false;
    }
    if (inRate != m_inRate || outRate != m_outRate) {
        if (!Q_ASSERTL(m_swr_ctx))
            return false;
        m_inRate = 0;
        m_outRate = 0;
        swr_close(m_swr_ctx);
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        av_opt_set_chlayout(m_swr_ctx, "in_chlayout", &mono, 0);
        av_opt_set_chlayout(m_swr_ctx, "out_chlayout", &mono, 0);
        av_opt_set_int(m_swr_ctx, "in_sample_rate", inRate, 0);
        av_opt_set_int(m_swr_ctx, "out_sample_rate", outRate, 0);
        av_opt_set_sample_fmt(m_swr_ctx, "in_sample_fmt", AV_SAMPLE_FMT_S16, 0);
        av_opt_set_sample_fmt(m_swr_ctx, "out_sample_fmt", AV_SAMPLE_FMT_S16, 0);
        if (swr_init(m_swr_ctx) < 0)
            return false;
        m_inRate = inRate;
        m_outRate = outRate;
    }
    const qint64 capacity
        = av_rescale_rnd(swr_get_delay(m_swr_ctx, inRate) + count, outRate, inRate, AV_ROUND_UP);
    if (capacity <= 0 || capacity > (1 << 28))
        return false;
    output->resize(int(capacity) * int(sizeof(short)));
    uint8_t* out = reinterpret_cast<uint8_t*>(output->data());
    const uint8_t* in = reinterpret_cast<const uint8_t*>(input);
    // What the resampler holds back stays in it for the next block: draining here would end each block
    // on a flushed tail and be heard as a click at every block boundary.
    const int total = swr_convert(m_swr_ctx, &out, int(capacity), &in, count);
    if (total <= 0) {
        output->clear();
        return false;
    }
    output->resize(total * int(sizeof(short)));
    return true;
}
