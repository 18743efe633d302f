#include "qpictureconversion.h"

#include "interfaces/ifframe.h"
#include "interfaces/ifframeallocator.h"
#include "qpicturecolour.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

QPictureConversion::~QPictureConversion() { sws_freeContext(m_sws); }

bool QPictureConversion::converts(int format)
{
    return format != AV_PIX_FMT_NONE && sws_isSupportedInput(AVPixelFormat(format)) > 0;
}

void QPictureConversion::describe(const AVFrame* picture, IfFrameMeta* meta)
{
    if (!picture || !meta)
        return;
    const AVPixFmtDescriptor* layout = av_pix_fmt_desc_get(AVPixelFormat(picture->format));
    const bool rgb = layout && (layout->flags & AV_PIX_FMT_FLAG_RGB);
    meta->setColourMatrix(rgb ? int(IfFrameMeta::MatrixBt601) : QPictureColour::matrixOf(picture));
    meta->setColourRange(IfFrameMeta::RangeLimited);
}

bool QPictureConversion::prepare(const AVFrame* picture, int cx, int cy)
{
    // libswscale takes the range from the format alone (the J formats full, the others limited): a
    // full-range stream of another layout, which only its flag tells, came out washed out.
    const bool full = QPictureColour::rangeOf(picture) == IfFrameMeta::RangeFull;
    const Key key { picture->width, picture->height, picture->format, full, cx, cy };
    if (m_sws && key == m_key)
        return true;
    sws_freeContext(m_sws);
    m_sws = sws_alloc_context();
    if (!m_sws)
        return false;
    // The range is an option of the context's making: libswscale takes a later change of it only for
    // 8-bit sources.
    const struct
    {
        const char* name;
        int64_t value;
    } options[] = { { "srcw", key.width }, { "srch", key.height }, { "src_format", key.format },
        { "src_range", key.full ? 1 : 0 }, { "dstw", cx }, { "dsth", cy },
        { "dst_format", AV_PIX_FMT_YUV420P }, { "dst_range", 0 }, { "sws_flags", SWS_FAST_BILINEAR } };
    bool made = true;
    for (const auto& option : options)
        made = made && av_opt_set_int(m_sws, option.name, option.value, 0) >= 0;
    made = made && sws_init_context(m_sws, nullptr, nullptr) >= 0;
    if (!made) {
        sws_freeContext(m_sws);
        m_sws = nullptr;
        return false;
    }
    m_key = key;
    return true;
}

bool QPictureConversion::convert(
    const AVFrame* picture, IfFrameAllocator* allocator, int cx, int cy, IfFrame** out)
{
    if (!picture || !allocator || !out || picture->width < 1 || picture->height < 1 || cx < 1 || cy < 1
        || !converts(picture->format) || !prepare(picture, cx, cy))
        return false;
    IfFrame* frame = nullptr;
    if (!allocator->allocateVideo(&frame, cx, cy, 0) || !frame)
        return false;
    IfFrameRaw* raw = frame->raw();
    if (!raw) {
        frame->release();
        return false;
    }
    uint8_t* planes[4] = {};
    int strides[4] = {};
    for (int i = 0; i < 3; ++i) {
        planes[i] = frame->data() + raw->offset(i);
        strides[i] = raw->stride(i);
    }
    if (sws_scale(m_sws, picture->data, picture->linesize, 0, picture->height, planes, strides) != cy) {
        frame->release();
        return false;
    }
    *out = frame;
    return true;
}
