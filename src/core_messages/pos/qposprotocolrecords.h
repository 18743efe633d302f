#pragma once

// Records of the point-of-sale types that serve the terminal protocols, the event-type names and
// column captions, the serial-port list, the product and cashier images and the package scans.

#include "qposrecords.h"

#include <QtCore/QByteArray>

struct QPosGetProtocolListRequest
{
    Q_DECLARE_RECORD(QPosGetProtocolListRequest)
    template <class V> void fields(V&) { }
};

struct QPosProtocolInfo
{
    QString name; // as a terminal's protocol and the id of "PosGetProtocol" name it
    bool hasInternalDataSource = false; // a terminal with it needs no serial port

    Q_DECLARE_RECORD(QPosProtocolInfo)
    template <class V> void fields(V& v)
    {
        v("name", name), v("hasInternalDataSource", hasInternalDataSource);
    }
};

struct QPosGetProtocolListResponse
{
    QList<QPosProtocolInfo> protocols;

    Q_DECLARE_RECORD(QPosGetProtocolListResponse)
    template <class V> void fields(V& v) { v("protocols", protocols); }
};

struct QPosGetProtocolRequest
{
    QString id; // the protocol's name

    Q_DECLARE_RECORD(QPosGetProtocolRequest)
    template <class V> void fields(V& v) { v("id", id); }
};

struct QPosGetProtocolResponse
{
    QString name;
    QString document; // the definition, an XML document as text
    bool readOnly = false; // the editor never saves it

    Q_DECLARE_RECORD(QPosGetProtocolResponse)
    template <class V> void fields(V& v)
    {
        v("name", name), v("document", document), v("readOnly", readOnly);
    }
};

// Stores a new or a changed protocol under its name.
struct QPosAddProtocolRequest
{
    QString name;
    QString document;

    Q_DECLARE_RECORD(QPosAddProtocolRequest)
    template <class V> void fields(V& v) { v("name", name), v("document", document); }
};

struct QPosAddProtocolResponse
{
    QPosEventTypeList config; // the event types of the stored protocol
    QString errors; // the server's remarks on the definition

    Q_DECLARE_RECORD(QPosAddProtocolResponse)
    template <class V> void fields(V& v) { v("config", config), v("errors", errors); }
};

struct QPosDelProtocolRequest
{
    QString id; // the protocol's name

    Q_DECLARE_RECORD(QPosDelProtocolRequest)
    template <class V> void fields(V& v) { v("id", id); }
};

struct QPosDelProtocolResponse
{
    Q_DECLARE_RECORD(QPosDelProtocolResponse)
    template <class V> void fields(V&) { }
};

// Protocol test: parse sample terminal data with a definition.
struct QPosParseBufferRequest
{
    QString document;
    QByteArray buffer; // sample terminal data

    Q_DECLARE_RECORD(QPosParseBufferRequest)
    template <class V> void fields(V& v) { v("document", document), v("buffer", buffer); }
};

struct QPosParsedEvent
{
    QPosEventInfo event;
    QString line; // the text line in which it was found
    qint32 pos = 0; // the match within the response's text, in characters
    qint32 size = 0;

    Q_DECLARE_RECORD(QPosParsedEvent)
    template <class V> void fields(V& v)
    {
        v("event", event), v("line", line), v("pos", pos), v("size", size);
    }
};

struct QPosParseBufferResponse
{
    QString text; // the buffer as the protocol reads it
    QList<QPosParsedEvent> events;
    QPosEventTypeList config;
    QString errors;

    Q_DECLARE_RECORD(QPosParseBufferResponse)
    template <class V> void fields(V& v)
    {
        v("text", text), v("events", events), v("config", config), v("errors", errors);
    }
};

struct QPosGetEventTypesRequest
{
    Q_DECLARE_RECORD(QPosGetEventTypesRequest)
    template <class V> void fields(V&) { }
};

// The name of type code i at index i.
struct QPosGetEventTypesResponse
{
    QStringList eventNames;

    Q_DECLARE_RECORD(QPosGetEventTypesResponse)
    template <class V> void fields(V& v) { v("eventNames", eventNames); }
};

struct QPosSetEventTypesRequest
{
    QStringList eventNames;

    Q_DECLARE_RECORD(QPosSetEventTypesRequest)
    template <class V> void fields(V& v) { v("eventNames", eventNames); }
};

struct QPosSetEventTypesResponse
{
    Q_DECLARE_RECORD(QPosSetEventTypesResponse)
    template <class V> void fields(V&) { }
};

struct QPosGetColumnNamesRequest
{
    Q_DECLARE_RECORD(QPosGetColumnNamesRequest)
    template <class V> void fields(V&) { }
};

struct QPosGetColumnNamesResponse
{
    QPosColumnNames columns;

    Q_DECLARE_RECORD(QPosGetColumnNamesResponse)
    template <class V> void fields(V& v) { v("columns", columns); }
};

struct QPosSetColumnNamesRequest
{
    QPosColumnNames columns;

    Q_DECLARE_RECORD(QPosSetColumnNamesRequest)
    template <class V> void fields(V& v) { v("columns", columns); }
};

struct QPosSetColumnNamesResponse
{
    Q_DECLARE_RECORD(QPosSetColumnNamesResponse)
    template <class V> void fields(V&) { }
};

struct QPosGetSerialPortsRequest
{
    Q_DECLARE_RECORD(QPosGetSerialPortsRequest)
    template <class V> void fields(V&) { }
};

struct QPosGetSerialPortsResponse
{
    QString xml; // an XML document of the server's serial ports, carried as text

    Q_DECLARE_RECORD(QPosGetSerialPortsResponse)
    template <class V> void fields(V& v) { v("xml", xml); }
};

// A product or cashier picture.
struct QAddPosImageRequest
{
    QString name; // the product's or the cashier's name
    QString subdir; // "products" or "cashiers"
    QByteArray data; // JPEG

    Q_DECLARE_RECORD(QAddPosImageRequest)
    template <class V> void fields(V& v) { v("name", name), v("subdir", subdir), v("data", data); }
};

struct QAddPosImageResponse
{
    Q_DECLARE_RECORD(QAddPosImageResponse)
    template <class V> void fields(V&) { }
};

struct QDelPosImageRequest
{
    QString name;
    QString subdir;

    Q_DECLARE_RECORD(QDelPosImageRequest)
    template <class V> void fields(V& v) { v("name", name), v("subdir", subdir); }
};

struct QDelPosImageResponse
{
    Q_DECLARE_RECORD(QDelPosImageResponse)
    template <class V> void fields(V&) { }
};

struct QGetPosImageRequest
{
    QString name;
    QString subdir;

    Q_DECLARE_RECORD(QGetPosImageRequest)
    template <class V> void fields(V& v) { v("name", name), v("subdir", subdir); }
};

struct QGetPosImageResponse
{
    QByteArray data; // JPEG

    Q_DECLARE_RECORD(QGetPosImageResponse)
    template <class V> void fields(V& v) { v("data", data); }
};

struct QGetPosImageListRequest
{
    Q_DECLARE_RECORD(QGetPosImageListRequest)
    template <class V> void fields(V&) { }
};

struct QPosImageInfo
{
    QString name;
    QString subdir;
    qint64 size = 0; // of the stored picture, in bytes

    Q_DECLARE_RECORD(QPosImageInfo)
    template <class V> void fields(V& v) { v("name", name), v("subdir", subdir), v("size", size); }
};

struct QGetPosImageListResponse
{
    QList<QPosImageInfo> images;

    Q_DECLARE_RECORD(QGetPosImageListResponse)
    template <class V> void fields(V& v) { v("images", images); }
};

// One code read by a barcode scanner; the scanner tool sets only id.
struct QPackageScanReq
{
    QString id;
    qint64 time = 0;
    QString message;

    Q_DECLARE_RECORD(QPackageScanReq)
    template <class V> void fields(V& v) { v("id", id), v("time", time), v("message", message); }
};

struct QPackageScanRes
{
    Q_DECLARE_RECORD(QPackageScanRes)
    template <class V> void fields(V&) { }
};
