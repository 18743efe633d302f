#pragma once

// A tiny message family for tests: "TestPing" (request {int32 value; string text}, response
// {int64 echoed}), "TestEmpty" (records without fields), "TestAudit" (TestPing's records, audit
// flag 2, audit value = request.value) and the notification "TestNotify" ({int32 code; string text}).

#include "ifiomanager.h"
#include "qcmd.h"
#include "qmessageclass.h"
#include "qmsg.h"
#include "qrecord.h"

#include <QtCore/QString>

struct QTestPingReq
{
    qint32 value = 0;
    QString text;
    void clear() { *this = QTestPingReq(); }
};

struct QTestPingRes
{
    qint64 echoed = 0;
    void clear() { *this = QTestPingRes(); }
};

struct QTestEmptyReq
{
    void clear() { }
};

struct QTestEmptyRes
{
    void clear() { }
};

struct QTestNotifyData
{
    qint32 code = 0;
    QString text;
    void clear() { *this = QTestNotifyData(); }
};

#define Q_TEST_RECORD_CODEC(T)                                                                               \
    qint64 binSize(const T&);                                                                                \
    bool qBinWrite(QBinIoWriter&, const T&);                                                                 \
    bool qBinRead(QBinIoReader&, T&);                                                                        \
    void qXmlWrite(QXmlIoWriter&, const T&);                                                                 \
    bool qXmlRead(QXmlIoReader&, T&);                                                                        \
    QJsonObject toJson(const T&);                                                                            \
    bool fromJson(const QJsonValue&, T&);

Q_TEST_RECORD_CODEC(QTestPingReq)
Q_TEST_RECORD_CODEC(QTestPingRes)
Q_TEST_RECORD_CODEC(QTestEmptyReq)
Q_TEST_RECORD_CODEC(QTestEmptyRes)
Q_TEST_RECORD_CODEC(QTestNotifyData)
#undef Q_TEST_RECORD_CODEC

Q_DECLARE_CMD(TestPing, "{79C7EBCF-924F-4238-9937-EFF97671847B}", QTestPingReq, QTestPingRes)
Q_DECLARE_CMD(TestEmpty, "{ACCA634F-7D9F-47F2-B8CE-76FF97DEF689}", QTestEmptyReq, QTestEmptyRes)
Q_DECLARE_CMD(TestAudit, "{78D1589F-0409-40E1-A593-E5F71689A98A}", QTestPingReq, QTestPingRes)
Q_DECLARE_MSG(TestNotify, "{E0031044-72B4-46FD-8C84-DCA1A105432B}", QTestNotifyData)

Q_DEFINE_CMD(TestPing, 0)
Q_DEFINE_CMD(TestEmpty, 0)
Q_DEFINE_CMD_AUDIT(TestAudit, 2, request.value)
Q_DEFINE_MSG(TestNotify)

// Registers the four types above, in that order.
void registerSupportTestMessages(IfIoManager* manager);

// A new object of one test type with the caller's one reference, without a registry:
// auto cmd = createTestMessage<QTestPing>(&app);
template <class T> QIfPtr<typename T::Interface> createTestMessage(IfApp* context = nullptr)
{
    auto* object = new T(context);
    return QIfPtr<typename T::Interface>(object);
}
