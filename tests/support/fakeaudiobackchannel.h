#pragma once

#include "fakechannelproxy.h"
#include "interfaces/ifaudiobackchannel.h"

// An audio back channel object that records what its provider sets.
class FakeAudioBackChannel : public FakeChannelProxy<IfAudioBackChannel, IfAudioBackChannelService>
{
public:
    static QIfPtr<FakeAudioBackChannel> create()
    {
        return QIfPtr<FakeAudioBackChannel>(new FakeAudioBackChannel);
    }

    bool hasSessions() override { return false; }
    bool hasSession(const QString&) override { return false; }
    void setMixing(bool on) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        m_mixing = on;
    }
    void setReturnData(bool) override { }
    void setIdleTimeout(int) override { }
    void pushFrame(const QString&, IfFrame*, int) override { }

    bool mixing() const
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        return m_mixing;
    }

private:
    FakeAudioBackChannel() = default;
    bool m_mixing = false;
};
