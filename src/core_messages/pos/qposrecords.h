#pragma once

// Records of the point-of-sale family that several message types share, and those of the events,
// searches, terminals, overlays and the scheduler's point-of-sale event. Amounts and quantities are
// integers in thousandths unless a field says otherwise; times are ms since 1970 UTC, 0 = not set.

#include "qrecord.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

// One event of a terminal: a receipt line, a payment, a log-in ... as its protocol recognised it.
struct QPosEventInfo
{
    qint64 id = 0;
    qint32 posId = 0; // terminal number, counted from 0
    qint64 transactionId = -1; // receipt number; -1 = none
    qint64 groupId = -1; // shared by all events of one receipt; -1 = none
    qint64 time = 0;
    qint64 localTime = 0;
    qint32 type = 0; // index into the protocol's event-type names
    QString name;
    QString code;
    qint64 quantity = 0;
    qint64 unitPrice = 0;
    qint64 totalPrice = 0;
    qint64 discount = 0;
    qint64 toPay = 0;
    QString paymentType;
    qint64 payment = 0;
    qint64 change = 0;
    qint64 tax = 0;
    QString cardNo;
    qint64 cashier = -1; // -1 = none
    qint64 value[4] = { 0, 0, 0, 0 }; // value 1 a whole number, values 2 to 4 in thousandths
    QString data[4];
    QString textOSD;
    QString rawData;
    QString cashierName;

    Q_DECLARE_RECORD(QPosEventInfo)
    template <class V> void fields(V& v)
    {
        v("id", id), v("posId", posId), v("transactionId", transactionId), v("groupId", groupId);
        v("time", time), v("localTime", localTime), v("type", type), v("name", name), v("code", code);
        v("quantity", quantity), v("unitPrice", unitPrice), v("totalPrice", totalPrice);
        v("discount", discount), v("toPay", toPay), v("paymentType", paymentType), v("payment", payment);
        v("change", change), v("tax", tax), v("cardNo", cardNo), v("cashier", cashier), v("value", value);
        v("data", data), v("textOSD", textOSD), v("rawData", rawData), v("cashierName", cashierName);
    }
};

// Which fields of QPosEventInfo the events of one type fill.
struct QPosEventTypeInfo
{
    bool supported = false; // the browser lists only supported types
    bool isTransaction = false;
    bool isName = false;
    bool isCode = false;
    bool isQuantity = false;
    bool isUnitPrice = false;
    bool isTotalPrice = false;
    bool isDiscount = false;
    bool isToPay = false;
    bool isPaymentType = false;
    bool isPayment = false;
    bool isChange = false;
    bool isTax = false;
    bool isCardNo = false;
    bool isCashier = false;
    bool isValue[4] = { false, false, false, false };
    bool isData[4] = { false, false, false, false };

    Q_DECLARE_RECORD(QPosEventTypeInfo)
    template <class V> void fields(V& v)
    {
        v("supported", supported), v("isTransaction", isTransaction), v("isName", isName);
        v("isCode", isCode), v("isQuantity", isQuantity), v("isUnitPrice", isUnitPrice);
        v("isTotalPrice", isTotalPrice), v("isDiscount", isDiscount), v("isToPay", isToPay);
        v("isPaymentType", isPaymentType), v("isPayment", isPayment), v("isChange", isChange);
        v("isTax", isTax), v("isCardNo", isCardNo), v("isCashier", isCashier), v("isValue", isValue);
        v("isData", isData);
    }
};

// One entry per event type code, in code order.
struct QPosEventTypeList
{
    QList<QPosEventTypeInfo> eventTypes;

    Q_DECLARE_RECORD(QPosEventTypeList)
    template <class V> void fields(V& v) { v("eventTypes", eventTypes); }
};

// Captions of the four free value and four free data columns of an event.
struct QPosColumnNames
{
    QString valueNames[4];
    QString dataNames[4];

    Q_DECLARE_RECORD(QPosColumnNames)
    template <class V> void fields(V& v) { v("valueNames", valueNames), v("dataNames", dataNames); }
};

// One configured terminal.
struct QPosTerminalInfo
{
    qint32 id = 0; // 0 to 999, the index among the device's point-of-sale items
    QString serialPort; // empty for a protocol with its own data source
    QString protocol;
    QString description;
    qint32 lprCamera = -1; // -1 = none
    qint32 auxCamera = -1; // -1 = none
    QString additionalPosId; // the terminal's number within its data source
    QString reserved1; // carried unchanged
    QString reserved2;

    Q_DECLARE_RECORD(QPosTerminalInfo)
    template <class V> void fields(V& v)
    {
        v("id", id), v("serialPort", serialPort), v("protocol", protocol), v("description", description);
        v("lprCamera", lprCamera), v("auxCamera", auxCamera), v("additionalPosId", additionalPosId);
        v("reserved1", reserved1), v("reserved2", reserved2);
    }
};

struct QPosEventNotifyData
{
    QPosEventInfo event;
    qint32 lprCamera = -1; // the terminal's cameras; -1 = none
    qint32 auxCamera = -1;

    Q_DECLARE_RECORD(QPosEventNotifyData)
    template <class V> void fields(V& v)
    {
        v("event", event), v("lprCamera", lprCamera), v("auxCamera", auxCamera);
    }
};

// The receipt lines of a terminal to draw over video, top to bottom.
struct QPosMetaData
{
    qint32 posId = 0;
    QStringList lines;

    Q_DECLARE_RECORD(QPosMetaData)
    template <class V> void fields(V& v) { v("posId", posId), v("lines", lines); }
};

struct QPosOverlayColor
{
    qint32 r = 0;
    qint32 g = 255;
    qint32 b = 0;

    Q_DECLARE_RECORD(QPosOverlayColor)
    template <class V> void fields(V& v) { v("r", r), v("g", g), v("b", b); }
};

// Position in percent of the picture; all four 0 = not placed yet.
struct QPosOverlayRect
{
    qint32 x = 0;
    qint32 y = 0;
    qint32 width = 0;
    qint32 height = 0;
    QPosOverlayColor color;

    Q_DECLARE_RECORD(QPosOverlayRect)
    template <class V> void fields(V& v)
    {
        v("x", x), v("y", y), v("width", width), v("height", height), v("color", color);
    }
};

// A channel's four receipt overlays. Its JSON reader is written out (the fixed array of records).
struct QPosOverlayData
{
    qint32 transparency = 128; // background opacity, 0 transparent to 255 opaque
    qint32 maxLayout = 0; // the layouts whose tiles show receipts: 0 = "1x1", 1 = "2x2, 1x1", 2 = "3x3, 2x2, 1x1"
    QPosOverlayRect rects[4];

    Q_DECLARE_RECORD(QPosOverlayData)
    template <class V> void fields(V& v)
    {
        v("transparency", transparency), v("maxLayout", maxLayout), v("rects", rects);
    }
};

struct QPosConfigRequest
{
    Q_DECLARE_RECORD(QPosConfigRequest)
    template <class V> void fields(V&) { }
};

struct QPosConfigResponse
{
    QStringList eventNames; // by type code
    QPosColumnNames columns;
    QPosEventTypeList events; // event-type descriptions, not events

    Q_DECLARE_RECORD(QPosConfigResponse)
    template <class V> void fields(V& v)
    {
        v("eventNames", eventNames), v("columns", columns), v("events", events);
    }
};

// A condition on a numeric column of the events; an empty name sets none.
struct QPosQueryCondition
{
    QString name; // "transactionId", "quantity", ... "value1" to "value4"
    QString op; // "<", ">" or "="
    qint64 value = -1; // in the column's unit

    Q_DECLARE_RECORD(QPosQueryCondition)
    template <class V> void fields(V& v) { v("name", name), v("op", op), v("value", value); }
};

// A search in the stored events. The browser also keeps its saved searches as this record's binary
// form, so its field order and widths are a stored format too. A new record sets no filter.
struct QPosEventQueryRequest
{
    qint64 startAt = 0; // index of the first matching event to return
    QList<qint64> posId;
    qint64 groupId = -1; // -1 = any
    qint64 transactionId = -1; // -1 = any
    bool transactionList = false; // list whole transactions
    QList<qint64> cashiers;
    qint64 time1 = 0;
    qint64 time2 = 0;
    QList<qint32> eventTypes;
    qint64 minPrice = -1; // -1 = no bound
    qint64 maxPrice = -1;
    QString name; // "%" any run of characters, "_" one character
    qint32 maxEventCount = 0; // page size
    QPosQueryCondition column1;
    QPosQueryCondition column2;
    QString column3; // text that the column named by column3Name must hold
    QString column3Name; // "code", "cardNo", "paymentType", "rawData" or "data1" to "data4"

    Q_DECLARE_RECORD(QPosEventQueryRequest)
    template <class V> void fields(V& v)
    {
        v("startAt", startAt), v("posId", posId), v("groupId", groupId), v("transactionId", transactionId);
        v("transactionList", transactionList), v("cashiers", cashiers), v("time1", time1), v("time2", time2);
        v("eventTypes", eventTypes), v("minPrice", minPrice), v("maxPrice", maxPrice), v("name", name);
        v("maxEventCount", maxEventCount), v("column1", column1), v("column2", column2);
        v("column3", column3), v("column3Name", column3Name);
    }
};

struct QPosEventQueryResponse
{
    QVector<QPosEventInfo> events; // the page
    QString error; // the server's explanation, shown unchanged
    qint32 totalCount = 0; // all matching events

    Q_DECLARE_RECORD(QPosEventQueryResponse)
    template <class V> void fields(V& v)
    {
        v("events", events), v("error", error), v("totalCount", totalCount);
    }
};

struct QPosCashiersQueryRequest
{
    Q_DECLARE_RECORD(QPosCashiersQueryRequest)
    template <class V> void fields(V&) { }
};

struct QPosCashierInfo
{
    qint64 id = 0;
    QString name;
    qint32 posId = 0; // terminal of the last log-in
    qint64 lastLogin = 0;

    Q_DECLARE_RECORD(QPosCashierInfo)
    template <class V> void fields(V& v)
    {
        v("id", id), v("name", name), v("posId", posId), v("lastLogin", lastLogin);
    }
};

struct QPosCashiersQueryResponse
{
    QList<QPosCashierInfo> cashiers;
    QString error;

    Q_DECLARE_RECORD(QPosCashiersQueryResponse)
    template <class V> void fields(V& v) { v("cashiers", cashiers), v("error", error); }
};

// The events of one terminal around a point in time.
struct QPosGetNextEventsReq
{
    qint64 time = 0;
    qint32 posId = 0;
    qint32 groupRange1 = 0; // transaction groups before the point in time
    qint32 groupRange2 = 0; // and after it
    qint32 eventCount = 0; // most events to return

    Q_DECLARE_RECORD(QPosGetNextEventsReq)
    template <class V> void fields(V& v)
    {
        v("time", time), v("posId", posId), v("groupRange1", groupRange1), v("groupRange2", groupRange2);
        v("eventCount", eventCount);
    }
};

struct QPosGetNextEventsRes
{
    QVector<QPosEventInfo> events;

    Q_DECLARE_RECORD(QPosGetNextEventsRes)
    template <class V> void fields(V& v) { v("events", events); }
};

// Attaches a recognised plate number to a terminal's transaction.
struct QPosSetLinkedEventEventReq
{
    qint32 posId = 0;
    qint64 eventTime = 0;
    QString licenceNo;

    Q_DECLARE_RECORD(QPosSetLinkedEventEventReq)
    template <class V> void fields(V& v)
    {
        v("posId", posId), v("eventTime", eventTime), v("licenceNo", licenceNo);
    }
};

struct QPosSetLinkedEventEventRes
{
    Q_DECLARE_RECORD(QPosSetLinkedEventEventRes)
    template <class V> void fields(V&) { }
};

// Adds a terminal or changes the one with the same id.
struct QPosSetRequest
{
    QPosTerminalInfo posDevice;

    Q_DECLARE_RECORD(QPosSetRequest)
    template <class V> void fields(V& v) { v("posDevice", posDevice); }
};

struct QPosSetResponse
{
    Q_DECLARE_RECORD(QPosSetResponse)
    template <class V> void fields(V&) { }
};

struct QPosDelRequest
{
    qint32 id = 0;

    Q_DECLARE_RECORD(QPosDelRequest)
    template <class V> void fields(V& v) { v("id", id); }
};

struct QPosDelResponse
{
    Q_DECLARE_RECORD(QPosDelResponse)
    template <class V> void fields(V&) { }
};

struct QPosGetListRequest
{
    Q_DECLARE_RECORD(QPosGetListRequest)
    template <class V> void fields(V&) { }
};

struct QPosGetListResponse
{
    QList<QPosTerminalInfo> pos;

    Q_DECLARE_RECORD(QPosGetListResponse)
    template <class V> void fields(V& v) { v("pos", pos); }
};

// One camera that shows a terminal's receipt; an unused entry holds -1 in both fields.
struct QPosCamOverlayItem
{
    qint32 camera = 0; // video channel number
    qint32 overlay = 0; // 0 to 3, the overlay of QPosOverlayData

    Q_DECLARE_RECORD(QPosCamOverlayItem)
    template <class V> void fields(V& v) { v("camera", camera), v("overlay", overlay); }
};

// The cameras that show one terminal's receipt. Its JSON reader is written out (the fixed array of
// records).
struct QPosCamOverlayInfo
{
    qint32 posId = 0;
    QPosCamOverlayItem info[4];

    Q_DECLARE_RECORD(QPosCamOverlayInfo)
    template <class V> void fields(V& v) { v("posId", posId), v("info", info); }
};

struct QPosGetCamOverlayRequest
{
    Q_DECLARE_RECORD(QPosGetCamOverlayRequest)
    template <class V> void fields(V&) { }
};

struct QPosGetCamOverlayResponse
{
    QList<QPosCamOverlayInfo> list;

    Q_DECLARE_RECORD(QPosGetCamOverlayResponse)
    template <class V> void fields(V& v) { v("list", list); }
};

struct QPosSetCamOverlayRequest
{
    QList<QPosCamOverlayInfo> list;

    Q_DECLARE_RECORD(QPosSetCamOverlayRequest)
    template <class V> void fields(V& v) { v("list", list); }
};

struct QPosSetCamOverlayResponse
{
    Q_DECLARE_RECORD(QPosSetCamOverlayResponse)
    template <class V> void fields(V&) { }
};

// Configuration of a scheduler task's point-of-sale event item.
struct QSetPosSchedulerEventRequest
{
    QString taskId;
    QString eventId;
    QString deviceId;
    qint64 posId = 0; // -1 = any terminal
    qint32 eventType = 0; // -1 = any type
    qint32 minPrice = 0;
    qint32 maxPrice = 0; // 0 or less = no upper bound
    QString name; // text the event name must contain; empty = any

    Q_DECLARE_RECORD(QSetPosSchedulerEventRequest)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("eventId", eventId), v("deviceId", deviceId), v("posId", posId);
        v("eventType", eventType), v("minPrice", minPrice), v("maxPrice", maxPrice), v("name", name);
    }
};

struct QSetPosSchedulerEventResponse
{
    Q_DECLARE_RECORD(QSetPosSchedulerEventResponse)
    template <class V> void fields(V&) { }
};

struct QGetPosSchedulerEventRequest
{
    QString taskId;
    QString eventId;
    QString infoDevice; // device whose terminals and event types are to be listed

    Q_DECLARE_RECORD(QGetPosSchedulerEventRequest)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("eventId", eventId), v("infoDevice", infoDevice);
    }
};

struct QGetPosSchedulerEventResponse
{
    QStringList deviceNames; // devices that offer point-of-sale events
    QStringList deviceIds; // in the same order
    QString deviceId;
    qint64 posId = 0;
    qint32 eventType = 0;
    qint32 minPrice = 0;
    qint32 maxPrice = 0;
    QString name;
    QStringList infoPosList; // "POS%1: %2" per terminal of infoDevice
    QStringList infoPosEvents; // event-type names of infoDevice

    Q_DECLARE_RECORD(QGetPosSchedulerEventResponse)
    template <class V> void fields(V& v)
    {
        v("deviceNames", deviceNames), v("deviceIds", deviceIds), v("deviceId", deviceId), v("posId", posId);
        v("eventType", eventType), v("minPrice", minPrice), v("maxPrice", maxPrice), v("name", name);
        v("infoPosList", infoPosList), v("infoPosEvents", infoPosEvents);
    }
};
