#include "qposmessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qmsg.h"
#include "qrecordcodec.h"

#include <cstddef>

Q_RECORD_FAMILY("pos_messages")

namespace {

// A fixed array of N records in JSON: exactly N elements, each read in place as a record (an element
// that is not an object misses its first key). A wrong count or a non-array changes nothing; at a
// failing element those before it keep their new values and it keeps the keys read before the bad one.
template <class T, std::size_t N> bool readRecordArray(const QJsonValue& json, T (&items)[N])
{
    if (!json.isArray())
        return false;
    const QJsonArray array = json.toArray();
    if (array.size() != int(N))
        return false;
    for (std::size_t i = 0; i < N; ++i)
        if (!fromJson(QJsonValue(array.at(int(i)).toObject()), items[i]))
            return false;
    return true;
}

// The record reader of the generic codec, with the fixed arrays of records read by the rule above.
struct JsonReadWithRecordArrays : QRecordCodec::JsonRead
{
    using QRecordCodec::JsonRead::operator();
    template <class T, std::size_t N> void operator()(const char* name, T (&items)[N], const char* = nullptr)
    {
        ok = ok && readRecordArray(o.value(QLatin1String(name)), items);
    }
};

template <class T> bool readWithRecordArrays(const QJsonValue& json, T& record)
{
    const QJsonObject o = json.toObject();
    JsonReadWithRecordArrays v { { o } };
    record.fields(v);
    return v.ok;
}

} // namespace

Q_DEFINE_RECORD(QPosEventInfo)
Q_DEFINE_RECORD(QPosEventTypeInfo)
Q_DEFINE_RECORD(QPosEventTypeList)
Q_DEFINE_RECORD(QPosColumnNames)
Q_DEFINE_RECORD(QPosTerminalInfo)
Q_DEFINE_RECORD(QPosEventNotifyData)
Q_DEFINE_RECORD(QPosMetaData)
Q_DEFINE_RECORD(QPosOverlayColor)
Q_DEFINE_RECORD(QPosOverlayRect)
Q_DEFINE_RECORD_BIN(QPosOverlayData)
Q_DEFINE_RECORD_XML(QPosOverlayData)
Q_DEFINE_RECORD_JSON_WRITE(QPosOverlayData)
bool fromJson(const QJsonValue& json, QPosOverlayData& record) { return readWithRecordArrays(json, record); }
Q_DEFINE_RECORD(QPosConfigRequest)
Q_DEFINE_RECORD(QPosConfigResponse)
Q_DEFINE_RECORD(QPosQueryCondition)
Q_DEFINE_RECORD(QPosEventQueryRequest)
Q_DEFINE_RECORD(QPosEventQueryResponse)
Q_DEFINE_RECORD(QPosCashiersQueryRequest)
Q_DEFINE_RECORD(QPosCashierInfo)
Q_DEFINE_RECORD(QPosCashiersQueryResponse)
Q_DEFINE_RECORD(QPosGetNextEventsReq)
Q_DEFINE_RECORD(QPosGetNextEventsRes)
Q_DEFINE_RECORD(QPosSetLinkedEventEventReq)
Q_DEFINE_RECORD(QPosSetLinkedEventEventRes)
Q_DEFINE_RECORD(QPosSetRequest)
Q_DEFINE_RECORD(QPosSetResponse)
Q_DEFINE_RECORD(QPosDelRequest)
Q_DEFINE_RECORD(QPosDelResponse)
Q_DEFINE_RECORD(QPosGetListRequest)
Q_DEFINE_RECORD(QPosGetListResponse)
Q_DEFINE_RECORD(QPosCamOverlayItem)
Q_DEFINE_RECORD_BIN(QPosCamOverlayInfo)
Q_DEFINE_RECORD_XML(QPosCamOverlayInfo)
Q_DEFINE_RECORD_JSON_WRITE(QPosCamOverlayInfo)
bool fromJson(const QJsonValue& json, QPosCamOverlayInfo& record)
{
    return readWithRecordArrays(json, record);
}
Q_DEFINE_RECORD(QPosGetCamOverlayRequest)
Q_DEFINE_RECORD(QPosGetCamOverlayResponse)
Q_DEFINE_RECORD(QPosSetCamOverlayRequest)
Q_DEFINE_RECORD(QPosSetCamOverlayResponse)
Q_DEFINE_RECORD(QSetPosSchedulerEventRequest)
Q_DEFINE_RECORD(QSetPosSchedulerEventResponse)
Q_DEFINE_RECORD(QGetPosSchedulerEventRequest)
Q_DEFINE_RECORD(QGetPosSchedulerEventResponse)

Q_DEFINE_RECORD(QPosGetProtocolListRequest)
Q_DEFINE_RECORD(QPosProtocolInfo)
Q_DEFINE_RECORD(QPosGetProtocolListResponse)
Q_DEFINE_RECORD(QPosGetProtocolRequest)
Q_DEFINE_RECORD(QPosGetProtocolResponse)
Q_DEFINE_RECORD(QPosAddProtocolRequest)
Q_DEFINE_RECORD(QPosAddProtocolResponse)
Q_DEFINE_RECORD(QPosDelProtocolRequest)
Q_DEFINE_RECORD(QPosDelProtocolResponse)
Q_DEFINE_RECORD(QPosParseBufferRequest)
Q_DEFINE_RECORD(QPosParsedEvent)
Q_DEFINE_RECORD(QPosParseBufferResponse)
Q_DEFINE_RECORD(QPosGetEventTypesRequest)
Q_DEFINE_RECORD(QPosGetEventTypesResponse)
Q_DEFINE_RECORD(QPosSetEventTypesRequest)
Q_DEFINE_RECORD(QPosSetEventTypesResponse)
Q_DEFINE_RECORD(QPosGetColumnNamesRequest)
Q_DEFINE_RECORD(QPosGetColumnNamesResponse)
Q_DEFINE_RECORD(QPosSetColumnNamesRequest)
Q_DEFINE_RECORD(QPosSetColumnNamesResponse)
Q_DEFINE_RECORD(QPosGetSerialPortsRequest)
Q_DEFINE_RECORD(QPosGetSerialPortsResponse)
Q_DEFINE_RECORD(QAddPosImageRequest)
Q_DEFINE_RECORD(QAddPosImageResponse)
Q_DEFINE_RECORD(QDelPosImageRequest)
Q_DEFINE_RECORD(QDelPosImageResponse)
Q_DEFINE_RECORD(QGetPosImageRequest)
Q_DEFINE_RECORD(QGetPosImageResponse)
Q_DEFINE_RECORD(QGetPosImageListRequest)
Q_DEFINE_RECORD(QPosImageInfo)
Q_DEFINE_RECORD(QGetPosImageListResponse)
Q_DEFINE_RECORD(QPackageScanReq)
Q_DEFINE_RECORD(QPackageScanRes)

Q_DEFINE_MSG(PosEventNotify)
Q_DEFINE_MSG(PosMetaMsg)
Q_DEFINE_MSG(PosOverlaySettings)
Q_DEFINE_CMD(PosGetConfig, 0)
Q_DEFINE_CMD(PosEventQuery, 0)
Q_DEFINE_CMD(PosCashiersQuery, 0)
Q_DEFINE_CMD(PosGetNextEvents, 0)
Q_DEFINE_CMD(PosSetLinkedEventEvent, 0)
Q_DEFINE_CMD(PosSet, 1)
Q_DEFINE_CMD(PosDel, 1)
Q_DEFINE_CMD(PosGetList, 0)
Q_DEFINE_CMD(PosGetCamOverlay, 0)
Q_DEFINE_CMD(PosSetCamOverlay, 1)
Q_DEFINE_CMD(PosGetProtocolList, 0)
Q_DEFINE_CMD(PosGetProtocol, 0)
Q_DEFINE_CMD(PosAddProtocol, 1)
Q_DEFINE_CMD(PosDelProtocol, 1)
Q_DEFINE_CMD(PosParseBuffer, 0)
Q_DEFINE_CMD(PosGetEventTypes, 0)
Q_DEFINE_CMD(PosSetEventTypes, 1)
Q_DEFINE_CMD(PosGetColumnNames, 0)
Q_DEFINE_CMD(PosSetColumnNames, 1)
Q_DEFINE_CMD(PosGetSerialPorts, 0)
Q_DEFINE_CMD(PosSetSchedulerEvent, 1)
Q_DEFINE_CMD(PosGetSchedulerEvent, 0)
Q_DEFINE_CMD(PosAddImage, 1)
Q_DEFINE_CMD(PosDelImage, 1)
Q_DEFINE_CMD(PosGetImage, 0)
Q_DEFINE_CMD(PosGetImageList, 0)
Q_DEFINE_CMD(PackageScan, 0)

void registerPosMessages(IfIoManager* manager)
{
    qRegisterMessages<QPosEventNotify, QPosMetaMsg, QPosOverlaySettings, QPosGetConfig, QPosEventQuery,
        QPosCashiersQuery, QPosGetNextEvents, QPosSetLinkedEventEvent, QPosSet, QPosDel, QPosGetList,
        QPosGetCamOverlay, QPosSetCamOverlay, QPosGetProtocolList, QPosGetProtocol, QPosAddProtocol,
        QPosDelProtocol, QPosParseBuffer, QPosGetEventTypes, QPosSetEventTypes, QPosGetColumnNames,
        QPosSetColumnNames, QPosGetSerialPorts, QPosSetSchedulerEvent, QPosGetSchedulerEvent, QPosAddImage,
        QPosDelImage, QPosGetImage, QPosGetImageList, QPackageScan>(manager);
}

IfIoAllocator* newPackageScanAllocator() { return new QIoAllocator<QPackageScan>; }

IfIoAllocator* newPosMetaAllocator() { return new QIoAllocator<QPosMetaMsg>; }
