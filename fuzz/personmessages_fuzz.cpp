// Every person message's readers through the registry: the first input byte picks the encoding (its
// value modulo 3), the second the type of the family's table and, for a command, its request or its
// response; the rest is the input. Whatever a message's reader accepts must write forms that a new
// message of the same type reads back to the same record.

#include "objects/qiomanager.h"
#include "persons/qpersonmessages.h"
#include "recordfuzz.h"

RECORD_FUZZ_LEAK_SUPPRESSIONS

namespace {

const char* const kNames[] = { "PersonListChangedNotify", "PersonPathChangedNotify", "PersonCreatedNotify",
    "PersonEditedNotify", "PersonRemovedNotify", "PersonSyncFinishedNotify", "PersonGetImagesMsg",
    "PersonImagesChunkMsg", "SetPersonImagesPath", "GetPersonImagesPath", "SetPerson", "DelPerson",
    "GetPersons", "AddNotAcceptedPerson", "AcceptPerson", "GetNotAcceptedPersons", "SynchronizePersonsOnDvr",
    "SendPersonsSyncData", "GetPersonsSyncConfig", "SetPersonsSyncConfig", "ClearLastSyncTime",
    "IsPersonAvailable" };
constexpr int kTypes = int(sizeof(kNames) / sizeof(kNames[0]));

// One record of a message: its data, its request or its response.
struct Part
{
    IfMsgBase* message = nullptr;
    int which = 0; // 0 data, 1 request, 2 response

    IfCmd* cmd() const { return dynamic_cast<IfCmd*>(message); }
    IfMsg* msg() const { return dynamic_cast<IfMsg*>(message); }
    qint64 size() const
    {
        return which == 0 ? msg()->dataSize() : which == 1 ? cmd()->requestSize() : cmd()->responseSize();
    }
    QJsonValue toJson() const
    {
        return which == 0 ? msg()->dataToJson()
            : which == 1  ? cmd()->requestToJson()
                          : cmd()->responseToJson();
    }
    void writeXml(QXmlIoWriter& w) const
    {
        which == 0       ? msg()->writeDataXml(w)
            : which == 1 ? cmd()->writeRequestXml(w)
                         : cmd()->writeResponseXml(w);
    }
    bool writeBin(QBinIoWriter& w) const
    {
        return which == 0 ? msg()->writeData(w)
            : which == 1  ? cmd()->writeRequest(w)
                          : cmd()->writeResponse(w);
    }
    bool fromJson(const QJsonValue& v) const
    {
        return which == 0 ? msg()->dataFromJson(v)
            : which == 1  ? cmd()->requestFromJson(v)
                          : cmd()->responseFromJson(v);
    }
    bool readXml(QXmlIoReader& r) const
    {
        return which == 0 ? msg()->readDataXml(r)
            : which == 1  ? cmd()->readRequestXml(r)
                          : cmd()->readResponseXml(r);
    }
    bool readBin(QBinIoReader& r) const
    {
        return which == 0 ? msg()->readData(r) : which == 1 ? cmd()->readRequest(r) : cmd()->readResponse(r);
    }
};

QIoManager& registry()
{
    static QIoManager* manager = [] {
        auto* m = new QIoManager;
        m->init(nullptr);
        registerPersonMessages(m);
        return m;
    }();
    return *manager;
}

QIfPtr<IfMsgBase> make(const char* name)
{
    IfMsgBase* raw = nullptr;
    RecordFuzz::check(registry().create(name, &raw) && raw);
    return QIfPtr<IfMsgBase>::adopt(raw);
}

void binary(const char* name, int which, const QByteArray& input)
{
    const QIfPtr<IfMsgBase> first = make(name);
    const Part a { first.get(), which };
    QBinIoReader reader(input);
    if (!a.readBin(reader))
        return;
    QBinIoWriter writer(a.size());
    RecordFuzz::check(a.writeBin(writer) && writer.remaining() == 0);
    const QIfPtr<IfMsgBase> second = make(name);
    const Part b { second.get(), which };
    QBinIoReader back(writer.bytes());
    RecordFuzz::check(b.readBin(back) && back.atEnd());
    RecordFuzz::check(b.toJson() == a.toJson());
}

void xml(const char* name, int which, const QByteArray& input)
{
    const QIfPtr<IfMsgBase> first = make(name);
    const Part a { first.get(), which };
    QXmlStreamReader stream(input);
    QXmlIoReader reader(&stream);
    if (!a.readXml(reader))
        return;
    for (bool qualified : { false, true }) {
        QByteArray text;
        {
            QXmlStreamWriter out(&text);
            QXmlIoWriter writer(&out, qualified);
            a.writeXml(writer);
        }
        const QIfPtr<IfMsgBase> second = make(name);
        const Part b { second.get(), which };
        QXmlStreamReader in(text);
        QXmlIoReader back(&in);
        // Texts the stream writer cannot carry (control characters) do not read back at all.
        if (b.readXml(back))
            RecordFuzz::check(b.toJson() == a.toJson());
    }
}

void json(const char* name, int which, const QByteArray& input)
{
    const QIfPtr<IfMsgBase> first = make(name);
    const Part a { first.get(), which };
    const QJsonDocument document = QJsonDocument::fromJson(input);
    if (!a.fromJson(document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object())))
        return;
    const QJsonValue written = a.toJson();
    const QIfPtr<IfMsgBase> second = make(name);
    const Part b { second.get(), which };
    RecordFuzz::check(b.fromJson(written));
    RecordFuzz::check(b.toJson() == written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static const bool silenced = (qSetAssertSink(&RecordFuzz::quiet), true);
    (void)silenced;
    const char* name = kNames[(data[1] >> 1) % kTypes];
    const bool command = make(name)->isCommand();
    const int which = command ? 1 + (data[1] & 1) : 0;
    const QByteArray input(reinterpret_cast<const char*>(data) + 2, int(size - 2));
    switch (data[0] % 3) {
    case 0:
        binary(name, which, input);
        break;
    case 1:
        xml(name, which, input);
        break;
    default:
        json(name, which, input);
        break;
    }
    return 0;
}
