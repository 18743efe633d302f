#include "qhardwaremessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qmsg.h"
#include "qrecordcodec.h"

Q_RECORD_FAMILY("hardware_messages")

namespace {

// This family's whole-record read refuses a body that ends inside a field (a string cut after its
// count, for one): a failing read is accepted only when the field it failed at began where the body
// ends.
struct BinReadWhole : QRecordVisitorKind<QRecordEncoding::Binary, true>
{
    QBinIoReader& r;
    bool ok = true;
    bool endedAtAField = false;
    template <class F> void operator()(const char*, F& field, const char* = nullptr)
    {
        if (!ok)
            return;
        const bool atEnd = r.atEnd();
        ok = qBinReadField(r, field);
        if (!ok)
            endedAtAField = atEnd;
    }
};

template <class T> bool recordBinReadWhole(QBinIoReader& r, T& record)
{
    BinReadWhole v { {}, r };
    record.fields(v);
    return v.ok || v.endedAtAField;
}

} // namespace

#define Q_DEFINE_RECORD_WHOLE_FIELDS(T)                                                                      \
    qint64 binSize(const T& record) { return QRecordCodec::recordBinSize(record); }                          \
    bool qBinWrite(QBinIoWriter& w, const T& record) { return QRecordCodec::recordBinWrite(w, record); }     \
    bool qBinReadField(QBinIoReader& r, T& record) { return QRecordCodec::recordBinRead(r, record); }        \
    bool qBinRead(QBinIoReader& r, T& record) { return recordBinReadWhole(r, record); }                      \
    Q_DEFINE_RECORD_XML(T)                                                                                   \
    Q_DEFINE_RECORD_JSON_WRITE(T)                                                                            \
    Q_DEFINE_RECORD_JSON_READ(T)

Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareCategoryInfo)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareTypeInfo)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareDeviceParameter)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareDeviceData)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareChannel)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareChannelConnection)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareState)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareChannelState)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareListData)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareStateNotifyData)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareCategoryListReq)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareCategoryListRes)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareTypeListReq)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareTypeListRes)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareDeviceListReq)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareDeviceListRes)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareStateListReq)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareStateListRes)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareRemoveReq)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareRemoveRes)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareDiscoveryStartReq)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareDiscoveryStartRes)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareDiscoveryCancelReq)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareDiscoveryCancelRes)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareDiscoveryDataReq)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareDiscoveryDataRes)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareChannelListReq)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareChannelListRes)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareConnectChannelReq)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareConnectChannelRes)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareDisconnectChannelReq)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareDisconnectChannelRes)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareGetConnectedChannelReq)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareGetConnectedChannelRes)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareConnectReq)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareConnectRes)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareSetChannelNameReq)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareSetChannelNameRes)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareGetChannelNameReq)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareGetChannelNameRes)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareGetDeviceReq)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareGetDeviceRes)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareSetVirtualOutputCountReq)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareSetVirtualOutputCountRes)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareGetVirtualOutputCountReq)
Q_DEFINE_RECORD_WHOLE_FIELDS(QHardwareGetVirtualOutputCountRes)

Q_DEFINE_MSG(HardwareListNotify)
Q_DEFINE_MSG(HardwareStateNotify)
Q_DEFINE_CMD(HardwareCategoryList, 0)
Q_DEFINE_CMD(HardwareTypeList, 0)
Q_DEFINE_CMD(HardwareDeviceList, 0)
Q_DEFINE_CMD(HardwareStateList, 0)
Q_DEFINE_CMD(HardwareRemove, 1)
Q_DEFINE_CMD(HardwareDiscoveryStart, 0)
Q_DEFINE_CMD(HardwareDiscoveryCancel, 0)
Q_DEFINE_CMD(HardwareDiscoveryData, 0)
Q_DEFINE_CMD(HardwareChannelList, 0)
Q_DEFINE_CMD(HardwareConnectChannel, 0)
Q_DEFINE_CMD(HardwareDisconnectChannel, 0)
Q_DEFINE_CMD(HardwareGetConnectedChannel, 0)
Q_DEFINE_CMD(HardwareConnect, 0)
Q_DEFINE_CMD(HardwareDisconnect, 0)
Q_DEFINE_CMD(HardwareSetChannelName, 1)
Q_DEFINE_CMD(HardwareGetChannelName, 0)
Q_DEFINE_CMD(HardwareGetDevice, 0)
Q_DEFINE_CMD(HardwareSetVirtualOutputCount, 0)
Q_DEFINE_CMD(HardwareGetVirtualOutputCount, 0)

void registerHardwareManagerMessages(IfIoManager* manager)
{
    qRegisterMessages<QHardwareListNotify, QHardwareStateNotify, QHardwareCategoryList, QHardwareTypeList,
        QHardwareDeviceList, QHardwareStateList, QHardwareRemove, QHardwareDiscoveryStart,
        QHardwareDiscoveryCancel, QHardwareDiscoveryData, QHardwareChannelList, QHardwareConnectChannel,
        QHardwareDisconnectChannel, QHardwareGetConnectedChannel, QHardwareConnect, QHardwareDisconnect,
        QHardwareSetChannelName, QHardwareGetChannelName, QHardwareGetDevice, QHardwareSetVirtualOutputCount,
        QHardwareGetVirtualOutputCount>(manager);
}
