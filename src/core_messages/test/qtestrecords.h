#pragma once

// The records of the test family ("test_messages"), which exercise the message layer: plain texts,
// a schema record in two versions, a text-keyed map of records and an all-kinds record carrying
// every field kind of the codecs. QTestAllItem has no XML form (and so QTestAllData's XML form
// leaves the items out); its binary and JSON forms are complete.

#include "qrecord.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>

#include <array>

struct QTestMsgData
{
    QString data;

    Q_DECLARE_RECORD(QTestMsgData)
    template <class V> void fields(V& v) { v("data", data); }
};

struct QTestCmdReq
{
    QString data;

    Q_DECLARE_RECORD(QTestCmdReq)
    template <class V> void fields(V& v) { v("data", data); }
};

struct QTestCmdRes
{
    QString data;

    Q_DECLARE_RECORD(QTestCmdRes)
    template <class V> void fields(V& v) { v("data", data); }
};

// The old version of the schema record: its payload is the new version's first field.
struct QTestNetSchemaDataOld
{
    QString schema;

    Q_DECLARE_RECORD(QTestNetSchemaDataOld)
    template <class V> void fields(V& v) { v("schema", schema); }
};

struct QTestNetSchemaChild
{
    QString id;
    QString schema;

    Q_DECLARE_RECORD(QTestNetSchemaChild)
    template <class V> void fields(V& v) { v("id", id), v("schema", schema); }
};

struct QTestNetSchemaData
{
    QString schema;
    QList<QTestNetSchemaChild> childSchemas;

    Q_DECLARE_RECORD(QTestNetSchemaData)
    template <class V> void fields(V& v) { v("schema", schema), v("childSchemas", childSchemas); }
};

// Keys in UTF-16 code-unit order, one value per key.
struct QTestMapData
{
    QMap<QString, QTestNetSchemaChild> map;

    Q_DECLARE_RECORD(QTestMapData)
    template <class V> void fields(V& v) { v("map", map); }
};

struct QTestAllItem
{
    bool boolean = true;
    qint32 integer = -1;
    qint64 integer64 = -1;
    QString string = QStringLiteral("test");
    QString schema = QStringLiteral("test");
    QByteArray buffer;
    qint64 time = 0;
    QList<qint32> list;

    Q_DECLARE_RECORD(QTestAllItem)
    template <class V> void fields(V& v)
    {
        v("boolean", boolean), v("integer", integer), v("integer64", integer64), v("string", string),
            v("schema", schema), v("buffer", buffer), v("time", time), v("list", list);
    }
};

// The 1,024 "arrray" entries (spelt with three r on every wire) live inside the record itself.
struct QTestAllData
{
    static constexpr int ArraySize = 1024;

    QTestAllItem item;
    QList<QTestAllItem> list;
    QMap<qint32, QTestAllItem> map;
    std::array<QTestAllItem, ArraySize> arrray;

    Q_DECLARE_RECORD(QTestAllData)
    template <class V> void fields(V& v) { v("item", item), v("list", list), v("map", map), v("arrray", arrray); }
};
