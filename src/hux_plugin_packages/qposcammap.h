#pragma once

#include "pos/qposrecords.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <map>
#include <memory>

class IfApp;
class IfObjectProxy;
class IfTaskQueue;

// Which cameras belong to which point of sale, per recording server, as each server's POS manager
// ("object.pos.manager..<server>") answers PosGetCamOverlay. A load runs without blocking the GUI
// thread: the answer (or the time-out) replaces the server's entry later, on the GUI queue, and
// loaded() tells of it. A server keeps its last entry until a load succeeds.
class QPosCamMap : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultTimeoutMsec = 60000;
    // A server's answer is outside input: camera numbers beyond this are no cameras, and a server
    // keeps at most MaxPosEntries points of sale.
    static constexpr int MaxCamera = 4095;
    static constexpr int MaxPosEntries = 4096;

    using Entry = QMap<int, QList<int>>;

    // The answers are handled on queue (the GUI thread's).
    QPosCamMap(IfApp* app, IfTaskQueue* queue, QObject* parent = nullptr);
    ~QPosCamMap() override;

    // Reloads one server; a load of that server still running goes on and this one is dropped.
    void load(const QString& serverId);
    // A copy; empty for an unknown server or point of sale.
    QList<int> cameras(const QString& serverId, int pos) const;
    bool posManager(const QString& serverId, IfObjectProxy** out) const;
    bool isLoading(const QString& serverId) const;
    bool hasEntry(const QString& serverId) const { return m_map.contains(serverId); }
    // Replaces a server's entry, as a successful load does.
    void setEntry(const QString& serverId, const Entry& entry) { m_map.insert(serverId, entry); }
    int pendingLoads() const { return int(m_pending.size()); }

    void setTimeout(int msec) { m_timeoutMsec = msec; }
    int timeout() const { return m_timeoutMsec; }

    // The entry an answer gives: for each item in order, its cameras of 0 to MaxCamera in order;
    // items of one point of sale add to one list, duplicates stay, a point of sale without cameras
    // has no entry. dropped (when given) counts what was left out.
    static Entry build(const QPosGetCamOverlayResponse& response, int* dropped = nullptr);

signals:
    void loaded(const QString& serverId, bool ok);

private:
    struct Pending;
    void finished(QString serverId);
    void timedOut(const QString& serverId);

    IfApp* m_app = nullptr;
    IfTaskQueue* m_queue = nullptr;
    int m_timeoutMsec = DefaultTimeoutMsec;
    QHash<QString, Entry> m_map;
    std::map<QString, std::unique_ptr<Pending>> m_pending;
};
