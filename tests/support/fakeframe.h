#pragma once

#include "interfaces/ifframe.h"

// A media frame whose metadata the test sets: time in ms, codec and frame type (key frame or not),
// and the bytes of its buffer (no buffer is made: capacity only).
class QFakeFrame : public QRefCounted<IfFrame>, public IfFrameMeta
{
public:
    explicit QFakeFrame(qint64 time = 0, bool keyFrame = false, int codec = 0);

    // A new frame with the caller's one reference.
    static QIfPtr<QFakeFrame> create(qint64 time, bool keyFrame = false, int codec = 0);

    bool queryInterface(const QGuid& iid, void** out) override;
    IfFrameMeta* meta() override { return this; }

    int codec() const override { return m_codec; }
    qint64 time() const override { return m_time; }
    int frameType() const override { return m_frameType; }

    void setTime(qint64 time) override { m_time = time; }
    void setCodec(int codec) override { m_codec = codec; }
    void setKeyFrame(bool key) { m_frameType = key ? IfFrameMeta::KeyFrame : 0; }
    void setFrameType(int type) override { m_frameType = type; }
    int capacity() const override { return m_capacity; }
    void setCapacity(int bytes) { m_capacity = bytes; }

private:
    qint64 m_time;
    int m_codec;
    int m_frameType;
    int m_capacity = 0;
};
