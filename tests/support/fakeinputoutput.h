#pragma once

#include "fakechannelproxy.h"
#include "interfaces/ifinputservice.h"
#include "interfaces/ifoutputservice.h"

// Input and output objects reduced to the state their provider reports; setting a state answers
// whether it changed.
template <class Service> class FakeSwitchChannel : public FakeChannelProxy<IfObjectProxy, Service>
{
public:
    bool state() const
    {
        std::lock_guard<std::recursive_mutex> lock(this->m_lock);
        return m_state;
    }
    int calls() const
    {
        std::lock_guard<std::recursive_mutex> lock(this->m_lock);
        return m_calls;
    }

protected:
    bool change(bool on)
    {
        std::lock_guard<std::recursive_mutex> lock(this->m_lock);
        ++m_calls;
        const bool changed = m_state != on;
        m_state = on;
        return changed;
    }

private:
    bool m_state = false;
    int m_calls = 0;
};

class FakeInput : public FakeSwitchChannel<IfInputService>
{
public:
    static QIfPtr<FakeInput> create() { return QIfPtr<FakeInput>(new FakeInput); }
    bool setInputState(bool on) override { return change(on); }
};

class FakeOutput : public FakeSwitchChannel<IfOutputService>
{
public:
    static QIfPtr<FakeOutput> create() { return QIfPtr<FakeOutput>(new FakeOutput); }
    bool setOutputState(bool on) override { return change(on); }
};
