// The test family's all-kinds message (1,025 items) written and read as JSON and written as XML,
// next to Qt's own parsers over the same texts in the same run: QJsonDocument::fromJson and toJson
// of the same document, and a QXmlStreamReader walking every token of the XML text. Then the
// request templates of every registered type written once in each form, as the test window writes
// them (recorded, no anchor). Last, what the reply box is given of a reply of 1.5 million items
// (15 MB of JSON), next to Qt's own parse and indented print of the same text.

#include "../src/wirebench/qregisterallmessages.h"
#include "../src/wirebench/qwirebenchreply.h"
#include "fakeapp.h"
#include "ifapp.h"
#include "objects/qiomanager.h"
#include "qassert.h"
#include "qjsonio.h"
#include "qxmlio.h"
#include "test/qtestmessages.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

#include <benchmark/benchmark.h>

namespace {

// The XML writer logs one warning per item it leaves out; the bench keeps them out of its output.
void quiet(const char*, const char*, int) { }

QTestAllData allData()
{
    QTestAllData d;
    for (int i = 0; i < 16; ++i) {
        QTestAllItem item;
        item.integer = i;
        item.buffer = QByteArray(32, char(i));
        item.list = { i, i + 1, i + 2 };
        d.list.append(item);
        d.map.insert(i * 3 - 7, item);
    }
    return d;
}

const QByteArray& jsonText()
{
    static const QByteArray text = QJsonDocument(toJson(allData())).toJson(QJsonDocument::Compact);
    return text;
}

QByteArray writeXml(const QTestAllData& d)
{
    QByteArray out;
    QXmlStreamWriter stream(&out);
    QXmlIoWriter writer(&stream);
    writer.write(d);
    return out;
}

void BM_AllMsg_JsonWrite(benchmark::State& state)
{
    const QTestAllData d = allData();
    for (auto _ : state) {
        QByteArray text = QJsonDocument(toJson(d)).toJson(QJsonDocument::Compact);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(state.iterations() * jsonText().size());
}

void BM_AllMsg_JsonWrite_Anchor_QJsonDocumentToJson(benchmark::State& state)
{
    const QJsonDocument document = QJsonDocument::fromJson(jsonText());
    for (auto _ : state) {
        QByteArray text = document.toJson(QJsonDocument::Compact);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(state.iterations() * jsonText().size());
}

void BM_AllMsg_JsonRead(benchmark::State& state)
{
    for (auto _ : state) {
        QTestAllData d;
        const bool ok = fromJson(QJsonValue(QJsonDocument::fromJson(jsonText()).object()), d);
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(state.iterations() * jsonText().size());
}

void BM_AllMsg_JsonRead_Anchor_QJsonDocumentFromJson(benchmark::State& state)
{
    for (auto _ : state) {
        QJsonDocument document = QJsonDocument::fromJson(jsonText());
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(state.iterations() * jsonText().size());
}

void BM_AllMsg_XmlWrite(benchmark::State& state)
{
    const QAssertSink previous = qSetAssertSink(&quiet);
    const QTestAllData d = allData();
    qint64 bytes = 0;
    for (auto _ : state) {
        QByteArray text = writeXml(d);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    qSetAssertSink(previous);
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_AllMsg_Xml_Anchor_QXmlStreamReaderPass(benchmark::State& state)
{
    const QAssertSink previous = qSetAssertSink(&quiet);
    const QByteArray text = writeXml(allData());
    qSetAssertSink(previous);
    for (auto _ : state) {
        QXmlStreamReader reader(text);
        int tokens = 0;
        while (!reader.atEnd()) {
            reader.readNext();
            benchmark::DoNotOptimize(reader.name());
            ++tokens;
        }
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

// Every registered type's template in both forms, as the test window writes them.
void BM_AllTemplates_JsonAndXml(benchmark::State& state)
{
    const QAssertSink previous = qSetAssertSink(&quiet);
    FakeApp app;
    QIoManager manager;
    manager.init(&app);
    registerAllMessages(&manager);
    const QByteArrayList names = manager.names();
    for (auto _ : state) {
        qint64 bytes = 0;
        for (const QByteArray& name : names) {
            IfMsgBase* created = nullptr;
            if (!manager.create(name.constData(), &created) || !created)
                continue;
            const QIfPtr<IfMsgBase> message = QIfPtr<IfMsgBase>::adopt(created);
            const QIfPtr<IfCmd> command = message.query<IfCmd>();
            const QIfPtr<IfMsg> notification = command ? QIfPtr<IfMsg>() : message.query<IfMsg>();
            const QJsonValue json = command ? command->requestToJson() : notification->dataToJson();
            bytes += QJsonDocument(json.toObject()).toJson(QJsonDocument::Indented).size();
            QByteArray xml;
            QXmlStreamWriter stream(&xml);
            stream.setAutoFormatting(true);
            QXmlIoWriter writer(&stream);
            if (command)
                command->writeRequestXml(writer);
            else
                notification->writeDataXml(writer);
            bytes += xml.size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["types"] = names.size();
    manager.exit();
    qSetAssertSink(previous);
}

const QByteArray& itemsReply()
{
    static const QByteArray text = [] {
        QByteArray items = "{\"a\":[";
        for (int i = 0; i < 1500000; ++i)
            items += i ? ",\"0000000\"" : "\"0000000\"";
        return items + "]}";
    }();
    return text;
}

// Parsed, printed indented and cut to the box's bounds: the text the box lays out.
void BM_Reply_ItemsShown(benchmark::State& state)
{
    WirebenchReply::Received reply;
    reply.body = itemsReply();
    reply.size = reply.body.size();
    reply.status = 200;
    for (auto _ : state) {
        QString shown = WirebenchReply::shown(reply, true);
        benchmark::DoNotOptimize(shown);
    }
    state.SetBytesProcessed(state.iterations() * itemsReply().size());
}

void BM_Reply_ItemsShown_Anchor_QJsonParseAndIndentedPrint(benchmark::State& state)
{
    for (auto _ : state) {
        QByteArray text = QJsonDocument::fromJson(itemsReply()).toJson(QJsonDocument::Indented);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(state.iterations() * itemsReply().size());
}

} // namespace

BENCHMARK(BM_AllMsg_JsonWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllMsg_JsonWrite_Anchor_QJsonDocumentToJson)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllMsg_JsonRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllMsg_JsonRead_Anchor_QJsonDocumentFromJson)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllMsg_XmlWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllMsg_Xml_Anchor_QXmlStreamReaderPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllTemplates_JsonAndXml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reply_ItemsShown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reply_ItemsShown_Anchor_QJsonParseAndIndentedPrint)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
