#pragma once

#include "fakechannelproxy.h"
#include "interfaces/ifoutput.h"
#include "interfaces/ifoutputservice.h"

// An output object with its consumer face (IfOutput): the state is the one its provider last
// reported; commands sent to it go to the bound observer as on every fake channel.
class FakeOutputChannel : public FakeChannelProxy<IfOutput, IfOutputService>
{
public:
    static QIfPtr<FakeOutputChannel> create(const QString& name = QString())
    {
        return QIfPtr<FakeOutputChannel>(new FakeOutputChannel(name));
    }

    // IfOutput
    QString channelName() const override { return m_name; }
    // The fake makes no commands of its own.
    QIfPtr<IfCmd> setOutput(bool) override { return QIfPtr<IfCmd>(); }
    bool outputState() const override
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        return m_state;
    }
    IfNotify* outputStateNotify() override { return &m_stateNotify; }

    // IfOutputService
    bool setOutputState(bool on) override
    {
        {
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            if (m_state == on)
                return false;
            m_state = on;
        }
        m_stateNotify.notify(nullptr, 0);
        return true;
    }

private:
    explicit FakeOutputChannel(const QString& name)
        : m_name(name)
    {
    }

    const QString m_name;
    bool m_state = false;
    QNotify m_stateNotify;
};
