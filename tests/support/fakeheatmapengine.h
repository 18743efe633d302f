#pragma once

#include "callbacks/qobjectproxyobserver.h"
#include "heatmap/qheatmapmessages.h"

#include <functional>
#include <mutex>

class IfApp;

// A device's heatmap engine ("object.heatmaps..<device>"), in-process and handled on the given queue,
// as the heatmap view relies on it: HeatmapQuery answers one result per group in group order (24 for
// "hour", 7 for "weekday", 12 for "month", the days from `from` to `to` for "day", one for none),
// each made by the group function the test sets (by default a 4 x 4 matrix of the group index,
// without snapshot), and the maxValue the test sets; the snapshot folder is kept as text;
// HeatmapDeviceRead answers an empty matrix. setFailure makes every command fail with a status.
// addCamera announces a camera of the engine's device as one that delivers heatmaps, as a server
// marks the channels its engine covers.
class FakeHeatmapEngine
{
public:
    using Group = std::function<QHeatmapQueryResult(const QHeatmapQueryReq& request, int index)>;

    FakeHeatmapEngine(IfApp* app, IfTaskQueue* queue, const QString& device);
    ~FakeHeatmapEngine();
    FakeHeatmapEngine(const FakeHeatmapEngine&) = delete;
    FakeHeatmapEngine& operator=(const FakeHeatmapEngine&) = delete;

    bool bind();
    QString objectName() const { return m_name; }
    void setGroup(Group group);
    void setMaxValue(qint32 value);
    void setSnapshotPath(const QString& path);
    QString snapshotPath() const;
    void setFailure(int status);
    QList<QHeatmapQueryReq> queries() const;
    QStringList pathSets() const;
    // The live video item of that number on the engine's device in app's device register, named and
    // marked "heatmap" (the mark the view's camera list asks for); call before clients mirror the
    // device. False when the device or the number is refused.
    bool addCamera(int number, const QString& name);

    // The number of groups a request asks for.
    static int groupsOf(const QHeatmapQueryReq& request);

private:
    void onQuery(int, IfHeatmapQuery* cmd);
    void onGetPath(int, IfHeatmapGetSnapshotPath* cmd);
    void onSetPath(int, IfHeatmapSetSnapshotPath* cmd);
    void onDeviceRead(int, IfHeatmapDeviceRead* cmd);
    bool failed(IfCmdBase* cmd);

    IfApp* m_app;
    QString m_device;
    QString m_name;
    mutable std::mutex m_mutex;
    Group m_group;
    qint32 m_maxValue = 0;
    QString m_path;
    int m_failure = 1;
    QList<QHeatmapQueryReq> m_queries;
    QStringList m_pathSets;

public:
    QObjectProxyObserver observer;
};
