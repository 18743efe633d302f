#pragma once

#include "interfaces/ifframe.h"

// The plane table embedded in every media frame; lives and dies with its frame.
class QMediaFrameRaw : public IfFrameRaw
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfFrameRaw, IfUnknownInterface>(this, iid, out);
    }
    void setOffset(int plane, int offset) override { m_offset[plane] = offset; }
    int offset(int plane) const override { return m_offset[plane]; }
    void setStride(int plane, int stride) override { m_stride[plane] = stride; }
    int stride(int plane) const override { return m_stride[plane]; }
    bool copy(const IfFrameRaw* other) override
    {
        if (!other)
            return false;
        for (int i = 0; i < 3; ++i) {
            m_offset[i] = other->offset(i);
            m_stride[i] = other->stride(i);
        }
        return true;
    }

private:
    qint32 m_offset[3] = { 0, 0, 0 };
    qint32 m_stride[3] = { 0, 0, 0 };
};
