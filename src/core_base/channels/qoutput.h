#pragma once

#include "interfaces/ifoutput.h"
#include "interfaces/ifoutputservice.h"
#include "channels/qchannelinfo.h"
#include "tasks/qcoretask.h"
#include "objects/qobjectproxybaseex.h"
#include "objects/qobjectproxycounted.h"

#include <atomic>

// The engine object of a relay output ("output..live..0..<device>..<number>"). It keeps the state its
// provider last reported, publishes its own "OutputNotify" only on a change, answers state queries
// itself, asks a newly bound provider once for its state and sends "SetOutput" for its consumers.
class QOutput final : public QObjectProxyCounted<QObjectProxyBaseEx<IfOutput, IfOutputService>>
{
    using Base = QObjectProxyCounted<QObjectProxyBaseEx<IfOutput, IfOutputService>>;

public:
    QOutput(IfApp* app, const QString& name);
    ~QOutput() override;


    // IfOutput
    QString channelName() const override;
    QIfPtr<IfCmd> setOutput(bool on) override;
    bool outputState() const override;
    IfNotify* outputStateNotify() override { return &m_stateNotify; }

    // IfOutputService
    bool setOutputState(bool on) override;
    // Asks the provider for its state with an "OutputGetState" that also publishes it.
    void initState() override;

protected:
    void onConnected() override;
    bool interceptPost(IfMsg* message) override;
    bool interceptSend(IfMsgBase* message) override;

private:
    // With the lock held.
    void publish(bool state, bool changed);

    bool m_state = false;
    QNotify m_stateNotify;
    const QIfPtr<QMsgFilter> m_filter;
    QCoreTask m_initTask;
    const QChannelInfo m_info;
};
