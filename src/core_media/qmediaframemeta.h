#pragma once

#include "interfaces/ifframe.h"

// The descriptive record embedded in every media frame, with its eight attachments.
class QMediaFrameMeta : public IfFrameMeta
{
public:
    QMediaFrameMeta() = default;
    ~QMediaFrameMeta() override;
    QMediaFrameMeta(const QMediaFrameMeta&) = delete;
    QMediaFrameMeta& operator=(const QMediaFrameMeta&) = delete;

    void setRecord(bool record) override { m_record = record; }
    void setDeviceChannel(int channel) override { m_deviceChannel = channel; }
    void setTime(qint64 time) override { m_time = time; }
    void setCodec(int codec) override { m_codec = codec; }
    void setFrameType(int type) override { m_frameType = quint8(type); }
    void setFlags(int flags) override { m_flags = flags; }
    void setCx(int cx) override { m_cx = cx; }
    void setCy(int cy) override { m_cy = cy; }
    void setSamples(int samples) override { m_samples = samples; }
    void setSampleRate(int rate) override { m_sampleRate = rate; }
    void setColourMatrix(int matrix) override
    {
        m_colourMatrix = quint8(matrix > MatrixUnnamed && matrix <= MatrixBt2020 ? matrix : MatrixUnnamed);
    }
    void setColourRange(int range) override
    {
        m_colourRange = quint8(range > RangeUnnamed && range <= RangeFull ? range : RangeUnnamed);
    }

    bool record() const override { return m_record; }
    qint64 time() const override { return m_time; }
    int deviceChannel() const override { return m_deviceChannel; }
    int codec() const override { return m_codec; }
    int frameType() const override { return m_frameType; }
    int flags() const override { return m_flags; }
    int cx() const override { return m_cx; }
    int cy() const override { return m_cy; }
    int sampleRate() const override { return m_sampleRate; }
    int samples() const override { return m_samples; }
    int colourMatrix() const override { return m_colourMatrix; }
    int colourRange() const override { return m_colourRange; }

    int exDataCount() const override { return ExDataSlots; }
    qint64 exDataSize(int slot) const override;
    bool hasAttachment(int id) const override;
    bool queryExData(int slot, const QGuid& iid, void** out) override;
    void setExData(int slot, IfMsg* message) override;

    void clear() override;
    bool copy(IfFrameMeta* other) override;

private:
    static bool validSlot(int slot) { return unsigned(slot) < unsigned(ExDataSlots); }

    bool m_record = false;
    qint32 m_deviceChannel = 0;
    qint64 m_time = 0;
    qint32 m_codec = 0;
    quint8 m_frameType = 0;
    qint32 m_flags = 0;
    qint32 m_sampleRate = 0;
    qint32 m_samples = 0;
    qint32 m_cx = 0;
    qint32 m_cy = 0;
    quint8 m_colourMatrix = MatrixUnnamed;
    quint8 m_colourRange = RangeUnnamed;
    IfMsg* m_attachments[ExDataSlots] = {};
};
