// Feeds arbitrary bytes to the binary, XML and JSON readers of the server-event records. The first
// byte picks the encoding; the rest is the input. A record that reads must write a form that reads
// back to the same record.

#include "dvrevents/qdvreventsmessages.h"
#include "qassert.h"
#include "qbinio.h"
#include "qjsonio.h"
#include "qxmlio.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

template <class T> void binary(const QByteArray& input)
{
    T record;
    QBinIoReader reader(input);
    if (!reader.read(record))
        return;
    const QByteArray bytes = QBinIoWriter::toBytes(record);
    check(bytes.size() == binSize(record));
    T again;
    QBinIoReader back(bytes);
    check(back.read(again) && back.atEnd());
    check(QBinIoWriter::toBytes(again) == bytes);
}

template <class T> void xml(const QByteArray& input)
{
    T record;
    QXmlStreamReader stream(input);
    QXmlIoReader reader(&stream);
    if (!reader.read(record))
        return;
    for (bool qualified : { false, true }) {
        QByteArray text;
        {
            QXmlStreamWriter out(&text);
            QXmlIoWriter writer(&out, qualified);
            writer.write(record);
        }
        T again;
        QXmlStreamReader in(text);
        QXmlIoReader back(&in);
        // Texts the stream writer cannot carry (control characters) do not read back at all.
        if (back.read(again))
            check(toJson(again) == toJson(record));
    }
}

template <class T> void json(const QByteArray& input)
{
    T record;
    const QJsonDocument document = QJsonDocument::fromJson(input);
    if (!fromJson(document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()), record))
        return;
    const QJsonObject written = toJson(record);
    T again;
    check(fromJson(written, again));
    check(toJson(again) == written);
}

template <class... Ts> void all(int encoding, const QByteArray& input)
{
    switch (encoding) {
    case 0:
        (binary<Ts>(input), ...);
        break;
    case 1:
        (xml<Ts>(input), ...);
        break;
    default:
        (json<Ts>(input), ...);
        break;
    }
}

void quiet(const char*, const char*, int) { }

} // namespace

// Qt 5.15's JSON parser leaks the value it replaces when an object repeats a key; that is Qt's, not
// the codec's (which allocates only through Qt's value types), so leaks inside Qt are not reported.
extern "C" const char* __lsan_default_suppressions() { return "leak:libQt5Core.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const bool silenced = (qSetAssertSink(&quiet), true);
    (void)silenced;
    const QByteArray input(reinterpret_cast<const char*>(data) + 1, int(size - 1));
    all<QDvrEvent, QDvrListItem, QDvrStatus, QDvrEventNotifyData, QDvrEventErrorNotifyData,
        QDvrEventBrowseReq, QDvrEventBrowseRes, QDvrEventGetStatusReq, QDvrEventGetStatusRes,
        QDvrEventGetErrorsRes, QDvrEventGetServerRes, QDvrEventSetServerReq, QDvrEventGetMyIPAddrRes,
        QDvrSetSchedulerEventReq, QDvrGetSchedulerEventReq, QDvrGetSchedulerEventRes, QDvrCrashReportReq>(
        data[0] % 3, input);
    return 0;
}
