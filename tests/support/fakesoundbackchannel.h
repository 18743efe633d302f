#pragma once

#include "fakechannelproxy.h"
#include "interfaces/ifaudiobackchannel.h"
#include "interfaces/ifaudiosource.h"

#include <QtCore/QList>

// An audio back channel whose mixed sound is a fixed byte pattern: every read gives `samples`
// samples of it (two bytes each for raw PCM), unless the test made reads fail. Records the reads and
// the states its reader reports. Thread-safe.
class FakeSoundBackChannel : public FakeChannelProxy<IfAudioBackChannel, IfAudioBackChannelService>,
                             public IfAudioSource
{
public:
    struct Read
    {
        int codec;
        int sampleRate;
        int samples;
    };

    static QIfPtr<FakeSoundBackChannel> create();

    // IfAudioBackChannel
    bool hasSessions() override { return true; }
    bool hasSession(const QString&) override { return true; }
    // IfAudioBackChannelService
    void setMixing(bool) override { }
    void setReturnData(bool) override { }
    void setIdleTimeout(int) override { }
    void pushFrame(const QString&, IfFrame*, int) override { }
    IfAudioSource* audioSource() override { return this; }
    // IfAudioSource
    void setState(int state) override;
    bool read(int codec, int sampleRate, int samples, QByteArray* output) override;

    void setPattern(char byte);
    // The next `count` reads fail (negative: every read fails).
    void failReads(int count);
    QList<int> states() const;
    QList<Read> reads() const;

private:
    FakeSoundBackChannel() = default;

    char m_pattern = 0x55;
    int m_failures = 0;
    QList<int> m_states;
    QList<Read> m_reads;
};
