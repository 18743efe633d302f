#pragma once

#include "interfaces/ifobjectproxyservice.h"
#include "interfaces/ifposchannel.h"
#include "objects/qobjectproxybase.h"
#include "objects/qobjectproxycounted.h"

#include <atomic>

class IfApp;
class QMsgFilter;

// The engine object of one point-of-sale terminal ("pos..live..0..<device>..<terminal>"): the
// integration posts one "PosEventNotify" per event of the terminal; the channel keeps the previous
// and the current event group, so that a receipt view opened mid-receipt can show its earlier lines.
// The list is bounded: beyond the limit the oldest groups go first, and only a single group larger
// than the limit loses its oldest events.
class QPosChannel final : public QObjectProxyCounted<QObjectProxyBase<IfPosChannel, IfObjectProxyService>>
{
    using Base = QObjectProxyCounted<QObjectProxyBase<IfPosChannel, IfObjectProxyService>>;

public:
    static constexpr int DefaultEventLimit = 10000;

    QPosChannel(IfApp* app, const QString& name);
    ~QPosChannel() override;


    // The events are recorded and passed on without the channel's name; they carry the channel's
    // filter unless the provider gave them one.
    bool post(IfMsg* message) override;
    QList<QPosEventNotifyData> events() const override;

    // At least 1; applied from the next event on.
    void setEventLimit(int limit);
    int eventLimit() const;

private:
    void record(const QPosEventNotifyData& event);

    QList<QPosEventNotifyData> m_events;
    int m_eventLimit = DefaultEventLimit;
    const QIfPtr<QMsgFilter> m_filter;
};
