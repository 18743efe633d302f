#include "qvcamessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qmsg.h"
#include "qrecordcodec.h"
#include "qvcachannelmessages.h"

Q_RECORD_FAMILY("vca_messages")

Q_DEFINE_RECORD(QVcaRect)
Q_DEFINE_RECORD(QVcaDirection)
Q_DEFINE_RECORD(QVcaEvent)
Q_DEFINE_RECORD(QVcaEventNotifyData)
Q_DEFINE_RECORD(QVcaEventUpdateNotifyData)
Q_DEFINE_RECORD(QVcaObjectItem)
Q_DEFINE_RECORD(QVcaObjectList)
Q_DEFINE_RECORD(QVcaEventObjectUpdateNotifyData)
Q_DEFINE_RECORD(QVcaObjectListData)
Q_DEFINE_RECORD(QVcaMetaMsgData)
Q_DEFINE_RECORD(QVcaQueryReq)
Q_DEFINE_RECORD(QVcaQueryRes)
Q_DEFINE_RECORD(QVcaIdName)
Q_DEFINE_RECORD(QVcaElementInfo)
Q_DEFINE_RECORD(QVcaGetInfoReq)
Q_DEFINE_RECORD(QVcaGetInfoRes)
Q_DEFINE_RECORD(QVcaCounterRule)
Q_DEFINE_RECORD(QVcaCounterCamera)
Q_DEFINE_RECORD(QVcaCounterConfig)
Q_DEFINE_RECORD(QVcaSetCounterConfigReq)
Q_DEFINE_RECORD(QVcaSetCounterConfigRes)
Q_DEFINE_RECORD(QVcaGetCounterConfigReq)
Q_DEFINE_RECORD(QVcaGetCounterConfigRes)
Q_DEFINE_RECORD(QVcaChangeCounterReq)
Q_DEFINE_RECORD(QVcaChangeCounterRes)
Q_DEFINE_RECORD(QVcaRenameCounterReq)
Q_DEFINE_RECORD(QVcaRenameCounterRes)
Q_DEFINE_RECORD(QVcaSetSchedulerEventReq)
Q_DEFINE_RECORD(QVcaSetSchedulerEventRes)
Q_DEFINE_RECORD(QVcaGetSchedulerEventReq)
Q_DEFINE_RECORD(QVcaGetSchedulerEventRes)
Q_DEFINE_RECORD(QVcaSetSchedulerCounterReq)
Q_DEFINE_RECORD(QVcaSetSchedulerCounterRes)
Q_DEFINE_RECORD(QVcaGetSchedulerCounterReq)
Q_DEFINE_RECORD(QVcaGetSchedulerCounterRes)
Q_DEFINE_RECORD(QVcaSetSchedulerCounterActionReq)
Q_DEFINE_RECORD(QVcaSetSchedulerCounterActionRes)
Q_DEFINE_RECORD(QVcaGetSchedulerCounterActionReq)
Q_DEFINE_RECORD(QVcaGetSchedulerCounterActionRes)

Q_DEFINE_RECORD(QVcaBridgeCamera)
Q_DEFINE_RECORD(QVcaBridgeConfig)
Q_DEFINE_RECORD(QVcaBridgeGetConfigReq)
Q_DEFINE_RECORD(QVcaBridgeGetConfigRes)
Q_DEFINE_RECORD(QVcaBridgeSetConfigReq)
Q_DEFINE_RECORD(QVcaBridgeSetConfigRes)
Q_DEFINE_RECORD(QVcaUdpCalibration)
Q_DEFINE_RECORD(QVcaUdpTamperInfo)
Q_DEFINE_RECORD(QVcaUdpAdvancedInfo)
Q_DEFINE_RECORD(QVcaUdpSceneChangeInfo)
Q_DEFINE_RECORD(QVcaUdpClass)
Q_DEFINE_RECORD(QVcaUdpExData)
Q_DEFINE_RECORD(QVcaUdpChannelInfo)
Q_DEFINE_RECORD(QVcaUdpColor)
Q_DEFINE_RECORD(QVcaUdpPoint)
Q_DEFINE_RECORD(QVcaUdpZone)
Q_DEFINE_RECORD(QVcaUdpTrackingObject)
Q_DEFINE_RECORD(QVcaUdpRuleData)
Q_DEFINE_RECORD(QVcaUdpRule)
Q_DEFINE_RECORD(QVcaUdpVideoChannel)
Q_DEFINE_RECORD(QVcaUdpGetConfigurationReq)
Q_DEFINE_RECORD_BIN(QVcaUdpGetConfigurationRes)
Q_DEFINE_RECORD_XML(QVcaUdpGetConfigurationRes)
Q_DEFINE_RECORD_JSON_WRITE(QVcaUdpGetConfigurationRes)
Q_DEFINE_RECORD(QVcaUdpSetChannelsReq)
Q_DEFINE_RECORD(QVcaUdpSetChannelsRes)
Q_DEFINE_RECORD(QVcaUdpUpdateChannelConfigReq)
Q_DEFINE_RECORD(QVcaUdpUpdateChannelConfigRes)
Q_DEFINE_RECORD(QVcaUdpGetChannelConfigReq)
Q_DEFINE_RECORD(QVcaUdpGetChannelConfigRes)

// The two lists as every record reads them, then the count when the body has it: binary and XML
// senders have no such field, so its absence is no error. Given, it must be a number.
bool fromJson(const QJsonValue& json, QVcaUdpGetConfigurationRes& record)
{
    if (!QRecordCodec::recordFromJson(json, record))
        return false;
    const QJsonValue count = json.toObject().value(QLatin1String("maxVcaChannelCount"));
    return count.isUndefined() || fromJson(count, record.maxVcaChannelCount);
}

Q_DEFINE_MSG(VcaEventNotify)
Q_DEFINE_MSG(VcaEventUpdateNotify)
Q_DEFINE_MSG(VcaEventObjectUpdateNotify)
Q_DEFINE_MSG(VcaObjectListNotify)
Q_DEFINE_MSG(VcaMetaMsg)
Q_DEFINE_CMD(VcaQuery, 0)
Q_DEFINE_CMD(VcaGetInfo, 0)
Q_DEFINE_CMD(VcaSetCounterConfig, 1)
Q_DEFINE_CMD(VcaGetCounterConfig, 0)
Q_DEFINE_CMD(VcaChangeCounter, 0)
Q_DEFINE_CMD(VcaRenameCounter, 1)
Q_DEFINE_CMD(VcaSetSchedulerEvent, 1)
Q_DEFINE_CMD(VcaGetSchedulerEvent, 0)
Q_DEFINE_CMD(VcaSetSchedulerCounter, 1)
Q_DEFINE_CMD(VcaGetSchedulerCounter, 0)
Q_DEFINE_CMD(VcaSetSchedulerCounterAction, 1)
Q_DEFINE_CMD(VcaGetSchedulerCounterAction, 0)
Q_DEFINE_CMD(VcaBridgeGetConfig, 0)
Q_DEFINE_CMD(VcaBridgeSetConfig, 1)
Q_DEFINE_CMD(VcaUdpGetConfiguration, 0)
Q_DEFINE_CMD(VcaUdpSetChannels, 1)
Q_DEFINE_CMD(VcaUdpUpdateChannelConfig, 1)
Q_DEFINE_CMD(VcaUdpGetChannelConfig, 0)

void registerVcaMessages(IfIoManager* manager)
{
    qRegisterMessages<QVcaEventNotify, QVcaEventUpdateNotify, QVcaEventObjectUpdateNotify,
        QVcaObjectListNotify, QVcaMetaMsg, QVcaQuery, QVcaGetInfo, QVcaSetCounterConfig, QVcaGetCounterConfig,
        QVcaChangeCounter, QVcaRenameCounter, QVcaSetSchedulerEvent, QVcaGetSchedulerEvent,
        QVcaSetSchedulerCounter, QVcaGetSchedulerCounter, QVcaSetSchedulerCounterAction,
        QVcaGetSchedulerCounterAction, QVcaBridgeGetConfig, QVcaBridgeSetConfig, QVcaUdpGetConfiguration,
        QVcaUdpSetChannels, QVcaUdpUpdateChannelConfig, QVcaUdpGetChannelConfig>(manager);
}

IfIoAllocator* newVcaMetaMsgAllocator() { return new QIoAllocator<QVcaMetaMsg>; }
