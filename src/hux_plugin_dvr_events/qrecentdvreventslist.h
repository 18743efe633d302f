#pragma once

#include "dvrevents/qdvreventsmessages.h"

#include <QtCore/QMap>
#include <QtCore/QObject>

#include <functional>
#include <memory>

class HuxInterface;
class IfDvrEventBrowse;
class IfDvrEventNotify;
class IfObjectProxy;
class QCoreCallback;

// The recent system events of one events object, kept once for every live events view: the last
// 24 hours are loaded each time the object becomes reachable, then its DvrEventNotify are followed.
// At most "dvrEvents.recentListSize" events are held; the smallest identifier goes first.
class QRecentDvrEventsList : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultLimit = 500;
    static constexpr int DefaultInitLimit = 50;
    static constexpr int MaxLimit = 100000;
    using Clock = std::function<qint64()>; // ms since 1970

    // An empty name makes an inert list (no object, nothing sent). A null clock is the system's.
    QRecentDvrEventsList(
        HuxInterface* app, const QString& eventsObject, QObject* parent = nullptr, Clock clock = Clock());
    ~QRecentDvrEventsList() override;

    using QObject::event;
    // A copy of the held event, or a cleared record when it is not held.
    QDvrEvent event(qint64 id) const;
    QList<QDvrEvent> events() const;
    int limit() const { return m_limit; }
    QString objectName() const { return m_objectName; }

signals:
    void newEvent(qint64 id);
    void eventFinished(qint64 id);
    void initialized();

private:
    void onProxyStateChanged();
    void reload();
    void onBrowseFinished();
    void onEventNotify(IfDvrEventNotify* notify);
    void finishOngoingEvents(const QString& dvrId, qint64 end);
    void addEvent(const QDvrEvent& event);
    void dropPending();
    // The parameter when it lies in 1 to MaxLimit, else the default with a warning.
    int sizeParameter(const QString& key, int defaultValue) const;

    HuxInterface* m_app;
    QString m_objectName;
    Clock m_clock;
    IfObjectProxy* m_proxy = nullptr;
    QMap<qint64, QDvrEvent> m_events;
    int m_limit = DefaultLimit;
    IfDvrEventBrowse* m_pending = nullptr;
    std::unique_ptr<QCoreCallback> m_callback;
};
