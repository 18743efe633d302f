// A Modbus address table of 4 x 1000 ranges written and read back through the family's three
// codecs, next to the bare parsers over the same texts in the same run (QJsonDocument alone, a
// QXmlStreamReader walking every token, a copy of the bytes); and the address table dialog opened
// on it next to a QTableWidget filled with the same 4000 rows of three cells. Items/s are tables.

#include "modbus/qmodbusmessages.h"
#include "qbinio.h"
#include "qjsonio.h"
#include "qjsontextwriter.h"
#include "qmodbusaddresstabledialog.h"
#include "qxmlio.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeWidget>

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

const QModbusAddressTable& table()
{
    static const QModbusAddressTable t = [] {
        QModbusAddressTable t;
        for (int i = 0; i < 1000; ++i) {
            t.discreteInputs << QModbusAddressRange { i * 8, 8 };
            t.coils << QModbusAddressRange { i * 4, 4 };
            t.inputRegisters << QModbusAddressRange { 30000 + i, 1 };
            t.holdingRegisters << QModbusAddressRange { 40000 + 2 * i, 2 };
        }
        return t;
    }();
    return t;
}

const QByteArray& jsonText()
{
    static const QByteArray text = toJsonText(table());
    return text;
}

QByteArray writeXml(const QModbusAddressTable& t)
{
    QByteArray out;
    QXmlStreamWriter stream(&out);
    QXmlIoWriter writer(&stream);
    writer.write(t);
    return out;
}

const QByteArray& xmlText()
{
    static const QByteArray text = writeXml(table());
    return text;
}

const QByteArray& binText()
{
    static const QByteArray bytes = QBinIoWriter::toBytes(table());
    return bytes;
}

void BM_JsonWriteRead(benchmark::State& state)
{
    for (auto _ : state) {
        const QByteArray text = toJsonText(table());
        QModbusAddressTable r;
        if (!fromJson(QJsonValue(QJsonDocument::fromJson(text).object()), r) || r.coils.size() != 1000)
            state.SkipWithError("the JSON text did not read back");
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_JsonDocumentAnchor(benchmark::State& state)
{
    for (auto _ : state) {
        const QJsonDocument d = QJsonDocument::fromJson(jsonText());
        const QByteArray text = d.toJson(QJsonDocument::Compact);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_XmlWriteRead(benchmark::State& state)
{
    for (auto _ : state) {
        const QByteArray text = writeXml(table());
        QModbusAddressTable r;
        QXmlStreamReader stream(text);
        QXmlIoReader reader(&stream);
        if (!reader.read(r) || r.coils.size() != 1000)
            state.SkipWithError("the XML text did not read back");
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
}

// The reading half alone, over the text the anchor walks.
void BM_XmlRead(benchmark::State& state)
{
    for (auto _ : state) {
        QModbusAddressTable r;
        QXmlStreamReader stream(xmlText());
        QXmlIoReader reader(&stream);
        if (!reader.read(r) || r.coils.size() != 1000)
            state.SkipWithError("the XML text did not read back");
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_XmlStreamAnchor(benchmark::State& state)
{
    for (auto _ : state) {
        QXmlStreamReader stream(xmlText());
        int tokens = 0;
        while (!stream.atEnd()) {
            stream.readNext();
            benchmark::DoNotOptimize(stream.name());
            benchmark::DoNotOptimize(stream.text());
            ++tokens;
        }
        benchmark::DoNotOptimize(tokens);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_BinaryWriteRead(benchmark::State& state)
{
    for (auto _ : state) {
        const QByteArray bytes = QBinIoWriter::toBytes(table());
        QModbusAddressTable r;
        QBinIoReader reader(bytes);
        if (!reader.read(r) || r.coils.size() != 1000)
            state.SkipWithError("the binary form did not read back");
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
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
}

void BM_AddressTableDialog(benchmark::State& state)
{
    for (auto _ : state) {
        QModbusAddressTableDialog dialog(table());
        if (dialog.tableWidget()->topLevelItemCount() != 4000)
            state.SkipWithError("the dialog did not show every range");
        benchmark::DoNotOptimize(dialog.tableWidget());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_TableWidgetAnchor(benchmark::State& state)
{
    const QModbusAddressTable& t = table();
    for (auto _ : state) {
        QTableWidget widget(4000, 3);
        int row = 0;
        const QList<QModbusAddressRange>* lists[]
            = { &t.discreteInputs, &t.coils, &t.inputRegisters, &t.holdingRegisters };
        for (int type = 0; type < 4; ++type)
            for (const QModbusAddressRange& r : *lists[type]) {
                auto* first = new QTableWidgetItem;
                first->setData(Qt::DisplayRole, r.startAddress + 1);
                auto* last = new QTableWidgetItem;
                last->setData(Qt::DisplayRole, r.startAddress + r.valuesCount);
                widget.setItem(row, 0, first);
                widget.setItem(row, 1, last);
                widget.setItem(row, 2, new QTableWidgetItem(QModbusAddressTableDialog::typeName(type)));
                ++row;
            }
        benchmark::DoNotOptimize(widget.rowCount());
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_JsonWriteRead)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonDocumentAnchor)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlWriteRead)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlRead)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlStreamAnchor)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BinaryWriteRead)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BinaryCopyAnchor)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddressTableDialog)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableWidgetAnchor)->Iterations(20)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
