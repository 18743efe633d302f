// Reading a GuiSetLayoutEx request of 16 views and 16 cell rectangles, 10^5 times, through the
// family's three codecs next to the bare parsers over the same texts in the same run: the JSON reader
// (QJsonDocument, then the record) next to QJsonDocument alone, the XML reader next to a
// QXmlStreamReader walking every token, the binary reader next to a copy of its bytes. Items/s are
// requests read.

#include "gui/qguimessages.h"
#include "qbinio.h"
#include "qjsonio.h"
#include "qjsontextwriter.h"
#include "qxmlio.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

constexpr int kRequests = 100000;

const QGuiSetLayoutExReq& request()
{
    static const QGuiSetLayoutExReq r = [] {
        QGuiSetLayoutExReq req;
        req.monitor = 1;
        req.layout.id = QStringLiteral("layout.grid4x4c16.hux.remoteWindow");
        for (int i = 0; i < 16; ++i) {
            req.layout.views << QStringLiteral("video..live..0..dvr.%1..%2").arg(i / 8).arg(i % 8);
            req.layout.gridRects << QGuiGridRect { (i % 4) * 4, (i / 4) * 4, 4, 4 };
        }
        return req;
    }();
    return r;
}

const QByteArray& jsonText()
{
    static const QByteArray text = toJsonText(request());
    return text;
}

const QByteArray& xmlText()
{
    static const QByteArray text = [] {
        QByteArray out;
        QXmlStreamWriter stream(&out);
        QXmlIoWriter writer(&stream);
        writer.write(request());
        return out;
    }();
    return text;
}

const QByteArray& binText()
{
    static const QByteArray bytes = QBinIoWriter::toBytes(request());
    return bytes;
}

void BM_JsonRecord(benchmark::State& state)
{
    for (auto _ : state) {
        QGuiSetLayoutExReq r;
        const QJsonDocument d = QJsonDocument::fromJson(jsonText());
        if (!fromJson(QJsonValue(d.object()), r) || r.layout.views.size() != 16)
            state.SkipWithError("the JSON text did not read back");
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * jsonText().size());
}

void BM_JsonDocumentAnchor(benchmark::State& state)
{
    for (auto _ : state) {
        const QJsonDocument d = QJsonDocument::fromJson(jsonText());
        benchmark::DoNotOptimize(d);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * jsonText().size());
}

void BM_XmlRecord(benchmark::State& state)
{
    for (auto _ : state) {
        QGuiSetLayoutExReq r;
        QXmlStreamReader stream(xmlText());
        QXmlIoReader reader(&stream);
        if (!reader.read(r) || r.layout.views.size() != 16)
            state.SkipWithError("the XML text did not read back");
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * xmlText().size());
}

void BM_XmlStreamAnchor(benchmark::State& state)
{
    for (auto _ : state) {
        QXmlStreamReader stream(xmlText());
        int tokens = 0;
        while (!stream.atEnd()) {
            stream.readNext();
            // What a reader has to look at of each token: its name and its text.
            benchmark::DoNotOptimize(stream.name());
            benchmark::DoNotOptimize(stream.text());
            ++tokens;
        }
        benchmark::DoNotOptimize(tokens);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * xmlText().size());
}

void BM_BinaryRecord(benchmark::State& state)
{
    for (auto _ : state) {
        QGuiSetLayoutExReq r;
        QBinIoReader reader(binText());
        if (!reader.read(r) || r.layout.views.size() != 16)
            state.SkipWithError("the binary form did not read back");
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * binText().size());
}

void BM_BinaryCopyAnchor(benchmark::State& state)
{
    QByteArray target(binText().size(), '\0');
    for (auto _ : state) {
        std::memcpy(target.data(), binText().constData(), size_t(binText().size()));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * binText().size());
}

} // namespace

BENCHMARK(BM_JsonRecord)->Iterations(kRequests);
BENCHMARK(BM_JsonDocumentAnchor)->Iterations(kRequests);
BENCHMARK(BM_XmlRecord)->Iterations(kRequests);
BENCHMARK(BM_XmlStreamAnchor)->Iterations(kRequests);
BENCHMARK(BM_BinaryRecord)->Iterations(kRequests);
BENCHMARK(BM_BinaryCopyAnchor)->Iterations(kRequests);

BENCHMARK_MAIN();
