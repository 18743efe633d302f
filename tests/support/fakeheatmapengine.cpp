#include "fakeheatmapengine.h"

#include "devices/qconfigiteminfo.h"
#include "ifapp.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"

#include <QtCore/QBitArray>
#include <QtCore/QDateTime>

FakeHeatmapEngine::FakeHeatmapEngine(IfApp* app, IfTaskQueue* queue, const QString& device)
    : m_app(app)
    , m_device(device)
    , m_name(QConfigItemInfo(QStringLiteral("object.heatmaps"), device).name())
    , observer(queue, device)
{
    observer.registerHandler<IfHeatmapQuery>(this, &FakeHeatmapEngine::onQuery);
    observer.registerHandler<IfHeatmapGetSnapshotPath>(this, &FakeHeatmapEngine::onGetPath);
    observer.registerHandler<IfHeatmapSetSnapshotPath>(this, &FakeHeatmapEngine::onSetPath);
    observer.registerHandler<IfHeatmapDeviceRead>(this, &FakeHeatmapEngine::onDeviceRead);
}

FakeHeatmapEngine::~FakeHeatmapEngine() { observer.disconnect(); }

bool FakeHeatmapEngine::bind() { return observer.connectEx(m_app->objects(), m_name); }

void FakeHeatmapEngine::setGroup(Group group)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_group = std::move(group);
}

void FakeHeatmapEngine::setMaxValue(qint32 value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_maxValue = value;
}

void FakeHeatmapEngine::setSnapshotPath(const QString& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_path = path;
}

QString FakeHeatmapEngine::snapshotPath() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_path;
}

void FakeHeatmapEngine::setFailure(int status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failure = status;
}

QList<QHeatmapQueryReq> FakeHeatmapEngine::queries() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queries;
}

QStringList FakeHeatmapEngine::pathSets() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pathSets;
}

bool FakeHeatmapEngine::addCamera(int number, const QString& name)
{
    IfDeviceInfo* device = nullptr;
    if (number < 0 || !m_app->devices() || !m_app->devices()->device(m_device, &device) || !device)
        return false;
    const QString video = QStringLiteral("video");
    device->setMaskBit(video, number, true, 1, -1);
    device->setItemName(video, number, name);
    device->addItemProperty(video, number, QStringLiteral("heatmap"));
    const QBitArray live = device->mask(video);
    const bool marked = device->hasItemProperty(video, number, QStringLiteral("heatmap"))
        && number < live.size() && live.testBit(number);
    device->release();
    return marked;
}

int FakeHeatmapEngine::groupsOf(const QHeatmapQueryReq& r)
{
    if (r.groupBy == QLatin1String("hour"))
        return 24;
    if (r.groupBy == QLatin1String("weekday"))
        return 7;
    if (r.groupBy == QLatin1String("month"))
        return 12;
    if (r.groupBy == QLatin1String("day")) {
        const QDate from = QDateTime::fromMSecsSinceEpoch(r.from).date();
        const QDate to = QDateTime::fromMSecsSinceEpoch(r.to).date();
        return qBound(1, int(from.daysTo(to)) + 1, 31);
    }
    return 1;
}

bool FakeHeatmapEngine::failed(IfCmdBase* cmd)
{
    if (m_failure == 1)
        return false;
    cmd->setError(m_failure);
    return true;
}

void FakeHeatmapEngine::onQuery(int, IfHeatmapQuery* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const QHeatmapQueryReq req = cmd->req();
    m_queries << req;
    if (failed(cmd))
        return;
    const int groups = groupsOf(req);
    for (int i = 0; i < groups; ++i) {
        if (m_group) {
            cmd->res().result << m_group(req, i);
            continue;
        }
        QHeatmapQueryResult r;
        r.heatmap.rows = 4;
        r.heatmap.columns = 4;
        for (int v = 0; v < 16; ++v)
            r.heatmap.values << i;
        r.count = i;
        r.maxValue = i;
        cmd->res().result << r;
    }
    cmd->res().maxValue = m_maxValue;
    cmd->setResult(true);
}

void FakeHeatmapEngine::onGetPath(int, IfHeatmapGetSnapshotPath* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (failed(cmd))
        return;
    cmd->res().path = m_path;
    cmd->setResult(true);
}

void FakeHeatmapEngine::onSetPath(int, IfHeatmapSetSnapshotPath* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pathSets << cmd->req().path;
    if (failed(cmd))
        return;
    m_path = cmd->req().path;
    cmd->setResult(true);
}

void FakeHeatmapEngine::onDeviceRead(int, IfHeatmapDeviceRead* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (failed(cmd))
        return;
    cmd->setResult(true);
}
