#pragma once

#include "interfaces/ifframe.h"

#include <QtCore/QByteArray>

// An audio frame with bytes, codec and sample rate that the test sets (samples: bytes / 2 for
// 16-bit PCM, else bytes).
class FakeAudioFrame : public QRefCounted<IfFrame>, public IfFrameMeta
{
public:
    static QIfPtr<FakeAudioFrame> create(int codec, int sampleRate, const QByteArray& bytes, qint64 time = 0)
    {
        return QIfPtr<FakeAudioFrame>(new FakeAudioFrame(codec, sampleRate, bytes, time));
    }

    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfFrame, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    IfFrameMeta* meta() override { return this; }
    unsigned char* data() override { return reinterpret_cast<unsigned char*>(m_bytes.data()); }
    int size() const override { return m_bytes.size(); }

    int codec() const override { return m_codec; }
    qint64 time() const override { return m_time; }
    int frameType() const override { return 0; }
    int sampleRate() const override { return m_sampleRate; }
    int samples() const override
    {
        return m_codec == IfFrame::RawAudio ? m_bytes.size() / 2 : m_bytes.size();
    }

private:
    FakeAudioFrame(int codec, int sampleRate, const QByteArray& bytes, qint64 time)
        : m_codec(codec)
        , m_sampleRate(sampleRate)
        , m_bytes(bytes)
        , m_time(time)
    {
    }

    const int m_codec;
    const int m_sampleRate;
    QByteArray m_bytes;
    const qint64 m_time;
};
