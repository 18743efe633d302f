#pragma once

// The motion search tests' codecs: "encoded" frames of five bytes (grey level, square level, square
// row, column and side in pixels of a 64 x 64 picture) that the decoder turns into raw pictures of a
// square on grey; a first byte 0xFF does not decode.

#include "core_utils/qnullmediacodecfactory.h"
#include "ifmediaobject.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifframeallocator.h"

#include <algorithm>

constexpr int kSide = 64;

class SquareDecoder final : public IfMediaObject
{
public:
    explicit SquareDecoder(IfFrameAllocator* allocator) : m_allocator(allocator) { }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfMediaObject, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
    }
    void destroy() override { delete this; }
    bool process(IfFrame* input, IfFrame** output) override
    {
        *output = nullptr;
        const uchar* in = input->data();
        if (input->size() < 5 || in[0] == 0xFF)
            return false;
        IfFrame* frame = nullptr;
        if (!m_allocator->allocateVideo(&frame, kSide, kSide, 0))
            return false;
        frame->meta()->setTime(input->meta()->time());
        IfFrameRaw* raw = frame->raw();
        for (int plane = 0; plane < 3; ++plane)
            for (int r = 0; r < (plane == 0 ? kSide : kSide / 2); ++r)
                std::fill_n(frame->data() + raw->offset(plane) + r * raw->stride(plane),
                    plane == 0 ? kSide : kSide / 2, uchar(plane == 0 ? in[0] : 128));
        for (int r = in[2]; r < in[2] + in[4] && r < kSide; ++r)
            for (int c = in[3]; c < in[3] + in[4] && c < kSide; ++c)
                frame->data()[raw->offset(0) + r * raw->stride(0) + c] = in[1];
        *output = frame;
        return true;
    }
    bool flush(IfFrame** output) override
    {
        *output = nullptr;
        return false;
    }
    void reset() override { }
    bool hasError() const override { return false; }

private:
    IfFrameAllocator* m_allocator;
};

class SquareCodecs final : public QNullMediaCodecFactory
{
public:
    IfMediaObject* createDecoder(IfFrameAllocator* allocator) override
    {
        return failing ? nullptr : new SquareDecoder(allocator);
    }
    bool failing = false;
};
