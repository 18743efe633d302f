#pragma once

// The point-of-sale family: live events of the sale terminals, searches in the stored events and
// cashiers, the terminal list and its cameras, the receipt overlays, the terminal protocols with
// their event types and column captions, product and cashier images, the scheduler's point-of-sale
// event and the package scans of barcode scanners. XML prefix "pos_messages".

#include "qmessageclass.h"
#include "qposprotocolrecords.h"
#include "qposrecords.h"

class IfIoAllocator;
class IfIoManager;

Q_DECLARE_MSG(PosEventNotify, "{3963F555-B0CE-4278-8E20-DEB1F5403DF7}", QPosEventNotifyData)
Q_DECLARE_MSG(PosMetaMsg, "{EAD0B388-D60E-4FBC-86AC-A1F477C76C53}", QPosMetaData)
Q_DECLARE_MSG(PosOverlaySettings, "{694A913C-286C-44E6-8C94-74765180FA8A}", QPosOverlayData)
Q_DECLARE_CMD(PosGetConfig, "{61542103-60A3-4D18-A656-A24FA84CC891}", QPosConfigRequest, QPosConfigResponse)
Q_DECLARE_CMD(
    PosEventQuery, "{92E87A8F-4AB4-4196-8739-41ED922DC0BC}", QPosEventQueryRequest, QPosEventQueryResponse)
Q_DECLARE_CMD(PosCashiersQuery, "{066DE6F3-44EC-4536-9E39-55F3DA100A5C}", QPosCashiersQueryRequest,
    QPosCashiersQueryResponse)
Q_DECLARE_CMD(
    PosGetNextEvents, "{B9045AB5-96A8-4E22-8119-FBDC71253E9E}", QPosGetNextEventsReq, QPosGetNextEventsRes)
Q_DECLARE_CMD(PosSetLinkedEventEvent, "{BC197E75-52B6-418D-A507-2636A74AD48E}", QPosSetLinkedEventEventReq,
    QPosSetLinkedEventEventRes)
Q_DECLARE_CMD(PosSet, "{96282324-5594-4DAF-9FE3-D1F09B45E2DF}", QPosSetRequest, QPosSetResponse)
Q_DECLARE_CMD(PosDel, "{B6A80F01-2508-4408-979F-324A1608A002}", QPosDelRequest, QPosDelResponse)
Q_DECLARE_CMD(PosGetList, "{C388A427-2914-45BF-A8DE-E68687288494}", QPosGetListRequest, QPosGetListResponse)
Q_DECLARE_CMD(PosGetCamOverlay, "{086419F5-E519-468F-8DD5-7563D191EE93}", QPosGetCamOverlayRequest,
    QPosGetCamOverlayResponse)
Q_DECLARE_CMD(PosSetCamOverlay, "{610917A9-C525-47F1-BD20-9B2B931B7294}", QPosSetCamOverlayRequest,
    QPosSetCamOverlayResponse)
Q_DECLARE_CMD(PosGetProtocolList, "{22FF39D2-F409-4961-8FCA-0FAE973B412F}", QPosGetProtocolListRequest,
    QPosGetProtocolListResponse)
Q_DECLARE_CMD(
    PosGetProtocol, "{C8DA6CFB-32D5-45A7-AB99-9F8F05BB122D}", QPosGetProtocolRequest, QPosGetProtocolResponse)
Q_DECLARE_CMD(
    PosAddProtocol, "{6C00EC72-4FB0-407D-ADA0-9746C2F0667E}", QPosAddProtocolRequest, QPosAddProtocolResponse)
Q_DECLARE_CMD(
    PosDelProtocol, "{9120D354-7501-46C3-96DE-4DD2EBBAE345}", QPosDelProtocolRequest, QPosDelProtocolResponse)
Q_DECLARE_CMD(
    PosParseBuffer, "{E17F9993-1238-4D74-8A00-E0A4247399CD}", QPosParseBufferRequest, QPosParseBufferResponse)
Q_DECLARE_CMD(PosGetEventTypes, "{44E60580-F42E-4990-A00E-A0BD4BC371E2}", QPosGetEventTypesRequest,
    QPosGetEventTypesResponse)
Q_DECLARE_CMD(PosSetEventTypes, "{29AFAB81-ACFC-4413-A03B-1ECD271E958D}", QPosSetEventTypesRequest,
    QPosSetEventTypesResponse)
Q_DECLARE_CMD(PosGetColumnNames, "{88BA2CB8-3CBD-439C-A2D8-3B53A3412729}", QPosGetColumnNamesRequest,
    QPosGetColumnNamesResponse)
Q_DECLARE_CMD(PosSetColumnNames, "{F0B70C6D-123A-4EAE-B24D-9407CB4D4D53}", QPosSetColumnNamesRequest,
    QPosSetColumnNamesResponse)
Q_DECLARE_CMD(PosGetSerialPorts, "{29F74637-235C-4810-BC82-E67B0B9728E3}", QPosGetSerialPortsRequest,
    QPosGetSerialPortsResponse)
Q_DECLARE_CMD(PosSetSchedulerEvent, "{05B5C0AA-A1BC-4AFF-9350-862F79A777AF}", QSetPosSchedulerEventRequest,
    QSetPosSchedulerEventResponse)
Q_DECLARE_CMD(PosGetSchedulerEvent, "{63F535A6-9DBE-4AAF-AFA3-ED7AB7C19978}", QGetPosSchedulerEventRequest,
    QGetPosSchedulerEventResponse)
Q_DECLARE_CMD(
    PosAddImage, "{09992FC0-35AD-43D5-93B3-127279C37C71}", QAddPosImageRequest, QAddPosImageResponse)
Q_DECLARE_CMD(
    PosDelImage, "{BF3FA1FA-5EAC-499C-990E-155AB7CCE145}", QDelPosImageRequest, QDelPosImageResponse)
Q_DECLARE_CMD(
    PosGetImage, "{285F07DA-0CFE-4DD1-8678-62194B3FBFF2}", QGetPosImageRequest, QGetPosImageResponse)
Q_DECLARE_CMD(PosGetImageList, "{DC64E938-920E-475F-9B64-3D1D4401D2B7}", QGetPosImageListRequest,
    QGetPosImageListResponse)
Q_DECLARE_CMD(PackageScan, "{85F274B1-EDA0-4836-A6C6-26EB170EE957}", QPackageScanReq, QPackageScanRes)

// Registers the thirty types above, in that order; the registry keeps a first registration.
void registerPosMessages(IfIoManager* manager);

// A new allocator of "PackageScan" commands owned by the caller, for a program that posts scans
// without a message registry.
IfIoAllocator* newPackageScanAllocator();

// A new allocator of "PosMetaMsg" notifications owned by the caller, for the receipt slots of the
// frame allocator.
IfIoAllocator* newPosMetaAllocator();
