#pragma once

#include "interfaces/ifinput.h"
#include "interfaces/ifoutput.h"
#include "interfaces/ifvideochannelservice.h"
#include "qnotify.h"

#include <mutex>

// Engine objects reduced to what a watcher of their state reads: whether a provider is bound, and per
// kind the one state it reports. Every setter stores the value and notifies (sender null, argument 0)
// even when the value did not change, so that a test can repeat a notification; any thread may set.
// Commands sent to them complete with status 10, as to an object without a provider.
template <class Consumer> class FakeWatchedObject : public QRefCounted<Consumer>
{
public:
    static QIfPtr<FakeWatchedObject> create() { return QIfPtr<FakeWatchedObject>(new FakeWatchedObject); }

    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<Consumer, IfObjectProxy, IfUnknownObject>(this, iid, out))
            return false;
        this->addRef();
        return true;
    }

    bool isConnected() const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_connected;
    }
    IfNotify* connectionNotify() override { return &m_connection; }
    void send(IfMsgBase* message) override
    {
        if (message && message->isCommand())
            message->setError(IfCmdBase::NoObject);
    }
    IfNotify* messageNotify() override { return &m_messages; }
    bool post(IfMsg* message) override { return message != nullptr; }
    void initState() override { }

    void setConnected(bool on)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_connected = on;
        }
        m_connection.notify(nullptr, 0);
    }
    // The state as it is before the object's first notification.
    void presetConnected(bool on)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_connected = on;
    }

protected:
    FakeWatchedObject() = default;

    // Stores under the lock, then notifies outside it.
    template <class T> void change(T& field, const T& value, QNotify& notify)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            field = value;
        }
        notify.notify(nullptr, 0);
    }
    template <class T> T read(const T& field) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return field;
    }

    mutable std::mutex m_mutex;

private:
    bool m_connected = false;
    QNotify m_connection;
    QNotify m_messages;
};

// A device's engine object: only its connection state.
using FakeWatchedDevice = FakeWatchedObject<IfObjectProxy>;

class FakeWatchedOutput final : public FakeWatchedObject<IfOutput>
{
public:
    static QIfPtr<FakeWatchedOutput> create() { return QIfPtr<FakeWatchedOutput>(new FakeWatchedOutput); }

    QString channelName() const override { return QString(); }
    QIfPtr<IfCmd> setOutput(bool) override { return QIfPtr<IfCmd>(); }
    bool outputState() const override { return read(m_state); }
    IfNotify* outputStateNotify() override { return &m_stateNotify; }

    void setState(bool on) { change(m_state, on, m_stateNotify); }
    void presetState(bool on)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_state = on;
    }

private:
    FakeWatchedOutput() = default;
    bool m_state = false;
    QNotify m_stateNotify;
};

class FakeWatchedInput final : public FakeWatchedObject<IfInput>
{
public:
    static QIfPtr<FakeWatchedInput> create() { return QIfPtr<FakeWatchedInput>(new FakeWatchedInput); }

    QString channelName() const override { return QString(); }
    bool inputState() const override { return read(m_state); }
    IfNotify* inputStateNotify() override { return &m_stateNotify; }
    bool isCommitted() const override { return true; }
    IfNotify* committedNotify() override { return &m_committedNotify; }
    QIfPtr<IfCmd> commit() override { return QIfPtr<IfCmd>(); }

    void setState(bool on) { change(m_state, on, m_stateNotify); }
    void presetState(bool on)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_state = on;
    }

private:
    FakeWatchedInput() = default;
    bool m_state = false;
    QNotify m_stateNotify;
    QNotify m_committedNotify;
};

// A video channel with motion bits (one per window) and a signal flag; it has a signal until told.
class FakeWatchedVideo final : public FakeWatchedObject<IfVideoChannel>
{
public:
    static QIfPtr<FakeWatchedVideo> create() { return QIfPtr<FakeWatchedVideo>(new FakeWatchedVideo); }

    int streamCount() const override { return 1; }
    quint32 motion() const override { return read(m_motion); }
    IfNotify* motionCallback() override { return &m_motionCallback; }
    bool hasSignal() const override { return read(m_signal); }
    IfNotify* signalCallback() override { return &m_signalCallback; }

    void setMotion(quint32 bits) { change(m_motion, bits, m_motionCallback); }
    void setSignal(bool on) { change(m_signal, on, m_signalCallback); }
    // The state as it is before the channel's first notification.
    void presetMotion(quint32 bits)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_motion = bits;
    }
    void presetSignal(bool on)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_signal = on;
    }

private:
    FakeWatchedVideo() = default;
    quint32 m_motion = 0;
    bool m_signal = true;
    QNotify m_motionCallback;
    QNotify m_signalCallback;
};
