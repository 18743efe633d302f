#pragma once

#include "interfaces/ifinput.h"
#include "interfaces/ifinputservice.h"
#include "channels/qchannelinfo.h"
#include "tasks/qcoretask.h"
#include "objects/qobjectproxybaseex.h"
#include "objects/qobjectproxycounted.h"

#include <atomic>

// The engine object of a digital input ("input..live..0..<device>..<number>"). It keeps the state its
// provider last reported and publishes its own "InputNotify" only on a change, answers state queries
// itself and asks a newly bound provider once, from "mainThread", for its state. An input that
// becomes active stays uncommitted until an operator commits it.
class QInput final : public QObjectProxyCounted<QObjectProxyBaseEx<IfInput, IfInputService>>
{
    using Base = QObjectProxyCounted<QObjectProxyBaseEx<IfInput, IfInputService>>;

public:
    QInput(IfApp* app, const QString& name);
    ~QInput() override;


    // IfInput
    QString channelName() const override;
    bool inputState() const override;
    IfNotify* inputStateNotify() override { return &m_stateNotify; }
    bool isCommitted() const override;
    IfNotify* committedNotify() override { return &m_committedNotify; }
    QIfPtr<IfCmd> commit() override;

    // IfInputService
    bool setInputState(bool on) override;
    // Asks the provider for its state with an "InputGetState" that also publishes it.
    void initState() override;

protected:
    void onConnected() override;
    bool interceptPost(IfMsg* message) override;
    bool interceptSend(IfMsgBase* message) override;

private:
    // With the lock held.
    void publish(bool state, bool changed);

    bool m_state = false;
    bool m_committed = true;
    QCoreTask m_initTask;
    QNotify m_stateNotify;
    QNotify m_committedNotify;
    const QIfPtr<QMsgFilter> m_filter;
    const QChannelInfo m_info;
};
