#include "qheatmapmessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qrecordcodec.h"

Q_RECORD_FAMILY("heatmap_messages")

Q_DEFINE_RECORD(QHeatmapData)
Q_DEFINE_RECORD(QHeatmapQueryResult)
Q_DEFINE_RECORD(QHeatmapQueryReq)
Q_DEFINE_RECORD(QHeatmapQueryRes)
Q_DEFINE_RECORD(QHeatmapDeviceReadReq)
Q_DEFINE_RECORD(QHeatmapDeviceReadRes)
Q_DEFINE_RECORD(QHeatmapGetSnapshotPathReq)
Q_DEFINE_RECORD(QHeatmapGetSnapshotPathRes)
Q_DEFINE_RECORD(QHeatmapSetSnapshotPathReq)
Q_DEFINE_RECORD(QHeatmapSetSnapshotPathRes)

Q_DEFINE_CMD(HeatmapQuery, 0)
Q_DEFINE_CMD(HeatmapSetSnapshotPath, 1)
Q_DEFINE_CMD(HeatmapGetSnapshotPath, 0)
Q_DEFINE_CMD(HeatmapDeviceRead, 0)

void registerHeatmapMessages(IfIoManager* manager)
{
    qRegisterMessages<QHeatmapQuery, QHeatmapSetSnapshotPath, QHeatmapGetSnapshotPath, QHeatmapDeviceRead>(manager);
}
