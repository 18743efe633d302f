#pragma once

#include "ifunknown.h"

#include <QtCore/QJsonValue>
#include <QtCore/QString>

class IfNotify;
class IfMsg;
class QBinIoWriter;
class QBinIoReader;
class QXmlIoWriter;
class QXmlIoReader;

// Operations shared by commands and notifications.
class IfMsgBase : public IfUnknownObject
{
public:
    Q_INTERFACE_ID("{626A37E4-D56D-44C1-9F1D-87A6CB18CA1C}")

    virtual const QGuid* interfaceId() const = 0;
    // Registry name ("DvrEventBrowse").
    virtual const char* name() const = 0;
    virtual int auditFlags() const = 0;
    virtual qint64 auditValue() const = 0;

    // Set once: a second call returns false and changes nothing. See qmsgorigin.h for who may
    // leave the user empty.
    virtual bool setUser(IfUnknownObject* user) = 0;
    virtual IfUnknownObject* user() const = 0; // no reference added
    virtual bool setAddress(const QString& address) = 0;
    virtual QString address() const = 0;
    virtual bool setObject(IfUnknownObject* object) = 0;
    virtual IfUnknownObject* object() const = 0; // no reference added

    virtual bool isCommand() const = 0;
    virtual bool isReady() const = 0;
    // Completion; a notification ignores them and answers 0.
    virtual int cancel() = 0;
    virtual int setError(int status) = 0;
    virtual int setResult(bool ok) = 0;
};

class IfCmdBase : public IfMsgBase
{
public:
    Q_INTERFACE_ID("{EB59ED85-8E0D-4CF6-8673-BD375E851F90}")

    // Command status codes.
    enum Status {
        Ready = 0,
        Success = 1,
        Failed = 2,
        Cancelled = 3,
        PermissionDenied = 4,
        InvalidArgument = 5,
        Timeout = 6,
        Unrecognized = 7,
        CommunicationError = 8,
        NotSupported = 9,
        NoObject = 10,
        ServerBusy = 11,
    };

    // A failure with a line for the sender (why its input was refused), kept only when this call
    // completes the command. The line is no part of any encoding: a peer gets the status alone.
    using IfMsgBase::setError;
    virtual int setError(int status, const QString& text) = 0;
    // The line of the failure that completed the command; empty for every other completion.
    virtual QString errorText() const = 0;

    virtual IfNotify* notifier() = 0;
    virtual int state() const = 0;
    virtual bool isFinished() const = 0;
    virtual bool isSuccess() const = 0;

    // A command that its sender repeats on a timer (a view's poll): the log leaves out its
    // successes and writes a failure only when it differs from the poll's last outcome.
    virtual void setRepeated() = 0;
    virtual bool isRepeated() const = 0;
};

class IfCmd : public IfCmdBase
{
public:
    Q_INTERFACE_ID("{0CDC5A70-0959-4BB3-A7D6-05E476E543A6}")

    virtual qint64 requestSize() const = 0;
    virtual QJsonValue requestToJson() const = 0;
    virtual void writeRequestXml(QXmlIoWriter& writer) const = 0;
    virtual bool writeRequest(QBinIoWriter& writer) const = 0;
    virtual bool requestFromJson(const QJsonValue& value) = 0;
    virtual bool readRequestXml(QXmlIoReader& reader) = 0;
    virtual bool readRequest(QBinIoReader& reader) = 0;

    virtual qint64 responseSize() const = 0;
    virtual QJsonValue responseToJson() const = 0;
    virtual void writeResponseXml(QXmlIoWriter& writer) const = 0;
    virtual bool writeResponse(QBinIoWriter& writer) const = 0;
    virtual bool responseFromJson(const QJsonValue& value) = 0;
    virtual bool readResponseXml(QXmlIoReader& reader) = 0;
    virtual bool readResponse(QBinIoReader& reader) = 0;
};

// Decides per receiving user whether a notification may be handed to it.
class IfMsgFilter : public IfUnknownObject
{
public:
    Q_INTERFACE_ID("{782EA985-4B21-43AE-B5BC-7423E82640DF}")

    // On true *out (when given) holds the message with one reference.
    virtual bool filter(IfUnknownObject* user, void* context, IfMsg* message, IfMsg** out) = 0;
};

class IfMsg : public IfMsgBase
{
public:
    Q_INTERFACE_ID("{59D8E8BA-044E-41FB-93D7-7C3A1FF94CCC}")

    virtual void setFilter(IfMsgFilter* filter) = 0;
    // receiver null means an in-process receiver: the filter is skipped. Network code goes through
    // qApplyFilterForPeer (qmsgorigin.h), which never passes null.
    virtual bool applyFilter(IfUnknownObject* receiver, void* context, IfMsg* message, IfMsg** out) = 0;
    virtual bool filter(IfMsgFilter** out) = 0;

    virtual qint64 dataSize() const = 0;
    virtual QJsonValue dataToJson() const = 0;
    virtual void writeDataXml(QXmlIoWriter& writer) const = 0;
    virtual bool writeData(QBinIoWriter& writer) const = 0;
    virtual bool dataFromJson(const QJsonValue& value) = 0;
    virtual bool readDataXml(QXmlIoReader& reader) = 0;
    virtual bool readData(QBinIoReader& reader) = 0;
};
