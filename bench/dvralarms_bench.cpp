// The unhandled-alarm list of 500 occurrences (DvrAlarmsGetUnhandledListRes) encoded and decoded in
// binary, JSON and XML, each against its anchor in the same run: memcpy of the same binary bytes,
// QJsonDocument::fromJson of the same JSON text, and a bare QXmlStreamReader pass over the same
// XML. Also the list's rebuild of 500 alarm tiles against 500 QLabels laid out in a QGridLayout.
// Codec benchmarks report MB/s over the encoded size.

#include "dvralarms/qdvralarmmessages.h"
#include "qbinio.h"
#include "qjsonio.h"
#include "qcmd.h"
#include "qjsontextwriter.h"
#include "qresponsesecrets.h"
#include "qxmlio.h"

#include "app/qapp.h"
#include "dvrevents/qdvreventsmessages.h"
#include "fakealarmobject.h"
#include "fakehux.h"
#include "qdvralarmmanager.h"
#include "qunhandledalarmslistview.h"
#include "tasks/qcoretaskscheduler2.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTreeWidget>

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

constexpr int kAlarms = 500;

const QDvrAlarmsGetUnhandledListRes& unhandled()
{
    static const QDvrAlarmsGetUnhandledListRes result = [] {
        QDvrAlarmsGetUnhandledListRes r;
        for (int i = 0; i < kAlarms; ++i) {
            QDvrEvent e;
            e.id = 900000 + i;
            e.time1 = 1700000000000 + qint64(i) * 7000;
            e.localTime1 = e.time1 + 3600000;
            e.dvrId = QStringLiteral("kols.%1").arg(i % 8);
            e.sourceType = QStringLiteral("video");
            e.source = i % 16;
            e.sourceName = QStringLiteral("Camera %1 entrance hall").arg(i % 16);
            e.type = 100;
            e.severity = i % 4;
            e.message = QStringLiteral("Motion detected in zone %1 after hours").arg(i % 5);
            e.flags = e.time1 + 1800000;
            e.data = QStringLiteral("alarm-%1").arg(i % 12);
            r.events.append(e);
        }
        return r;
    }();
    return result;
}

const QByteArray& binary()
{
    static const QByteArray bytes = QBinIoWriter::toBytes(unhandled());
    return bytes;
}

const QByteArray& json()
{
    static const QByteArray text = QJsonDocument(toJson(unhandled())).toJson(QJsonDocument::Compact);
    return text;
}

QByteArray writeXml(const QDvrAlarmsGetUnhandledListRes& r)
{
    QByteArray out;
    QXmlStreamWriter stream(&out);
    QXmlIoWriter writer(&stream);
    writer.write(r);
    return out;
}

const QByteArray& xml()
{
    static const QByteArray text = writeXml(unhandled());
    return text;
}

void rate(benchmark::State& state, qint64 bytes)
{
    state.SetBytesProcessed(qint64(state.iterations()) * bytes);
    state.counters["bytes"] = double(bytes);
    state.counters["MB/s"]
        = benchmark::Counter(double(state.iterations()) * double(bytes) / 1e6, benchmark::Counter::kIsRate);
}

void BinaryEncode(benchmark::State& state)
{
    QByteArray buffer(int(binSize(unhandled())), '\0');
    for (auto _ : state) {
        QBinIoWriter writer(buffer.data(), buffer.data() + buffer.size());
        benchmark::DoNotOptimize(writer.write(unhandled()));
        benchmark::ClobberMemory();
    }
    rate(state, binary().size());
}

void BinaryDecode(benchmark::State& state)
{
    for (auto _ : state) {
        QDvrAlarmsGetUnhandledListRes r;
        QBinIoReader reader(binary());
        benchmark::DoNotOptimize(reader.read(r));
        benchmark::DoNotOptimize(&r);
    }
    rate(state, binary().size());
}

// What any decoder into this record must do besides reading: a fresh list of 500 occurrences with
// each non-empty text copied into a block of its own, then all of it freed, as each decode's record
// is. No count, bound or field is read; the rest of each occurrence stays at its default.
void BinaryDecodeAllocationFloor(benchmark::State& state)
{
    const QList<QDvrEvent>& source = unhandled().events;
    const auto copy = [](const QString& text) { return QString(text.constData(), text.size()); };
    for (auto _ : state) {
        QList<QDvrEvent> events;
        for (const QDvrEvent& from : source) {
            QDvrEvent e;
            e.dvrId = copy(from.dvrId);
            e.sourceType = copy(from.sourceType);
            e.sourceName = copy(from.sourceName);
            e.message = copy(from.message);
            e.data = copy(from.data);
            events.append(std::move(e));
        }
        benchmark::DoNotOptimize(&events);
        benchmark::ClobberMemory();
    }
    rate(state, binary().size());
}

void BinaryMemcpyAnchor(benchmark::State& state)
{
    QByteArray target(binary().size(), '\0');
    for (auto _ : state) {
        std::memcpy(target.data(), binary().constData(), size_t(binary().size()));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    rate(state, binary().size());
}

// The encode the program does: the HTTP API's JSON body of the command's response (through Qt's
// JSON objects, passwords blanked), from a command that holds the list.
void JsonEncode(benchmark::State& state)
{
    using Command = QCmd<QDvrAlarmsGetUnhandledListReq, QDvrAlarmsGetUnhandledListRes, IfDvrAlarmsGetUnhandledList>;
    const QIfPtr<Command> command(new Command(nullptr));
    command->res() = unhandled();
    if (qResponseJsonBody(*command) != json()) {
        state.SkipWithError("the body differs from the record's JSON text");
        return;
    }
    for (auto _ : state) {
        QByteArray text = qResponseJsonBody(*command);
        benchmark::DoNotOptimize(text.constData());
    }
    rate(state, json().size());
}

// Of that encode, the password walk over the built objects.
void JsonEncodePasswordWalkOnly(benchmark::State& state)
{
    const QJsonValue built(toJson(unhandled()));
    for (auto _ : state) {
        QJsonValue value = built;
        benchmark::DoNotOptimize(qBlankPasswords(&value));
    }
    rate(state, json().size());
}

// From the record to the same text, written straight from the fields without Qt's JSON objects.
void JsonTextEncode(benchmark::State& state)
{
    if (toJsonText(unhandled()) != json()) {
        state.SkipWithError("the text differs from Qt's");
        return;
    }
    for (auto _ : state) {
        QByteArray text = toJsonText(unhandled());
        benchmark::DoNotOptimize(text.constData());
    }
    rate(state, json().size());
}

// The two halves of the encode: the records to JSON objects, and Qt's writing of the document.
void JsonEncodeObjectsOnly(benchmark::State& state)
{
    for (auto _ : state) {
        QJsonObject object = toJson(unhandled());
        benchmark::DoNotOptimize(&object);
    }
    rate(state, json().size());
}

void JsonEncodeTextOnly(benchmark::State& state)
{
    const QJsonDocument document(toJson(unhandled()));
    for (auto _ : state) {
        QByteArray text = document.toJson(QJsonDocument::Compact);
        benchmark::DoNotOptimize(text.constData());
    }
    rate(state, json().size());
}

// From the text to the record: parsing and reading.
void JsonDecode(benchmark::State& state)
{
    for (auto _ : state) {
        QDvrAlarmsGetUnhandledListRes r;
        const QJsonDocument doc = QJsonDocument::fromJson(json());
        benchmark::DoNotOptimize(fromJson(QJsonValue(doc.object()), r));
        benchmark::DoNotOptimize(&r);
    }
    rate(state, json().size());
}

void JsonParseAnchor(benchmark::State& state)
{
    for (auto _ : state) {
        const QJsonDocument doc = QJsonDocument::fromJson(json());
        benchmark::DoNotOptimize(doc.isNull());
    }
    rate(state, json().size());
}

void XmlEncode(benchmark::State& state)
{
    for (auto _ : state) {
        QByteArray text = writeXml(unhandled());
        benchmark::DoNotOptimize(text.constData());
    }
    rate(state, xml().size());
}

void XmlDecode(benchmark::State& state)
{
    for (auto _ : state) {
        QDvrAlarmsGetUnhandledListRes r;
        QXmlStreamReader stream(xml());
        QXmlIoReader reader(&stream);
        benchmark::DoNotOptimize(reader.read(r));
        benchmark::DoNotOptimize(&r);
    }
    rate(state, xml().size());
}

// Every token read, the element texts taken: what any reader of the document must do.
void XmlReaderAnchor(benchmark::State& state)
{
    for (auto _ : state) {
        QXmlStreamReader stream(xml());
        qint64 chars = 0;
        while (!stream.atEnd()) {
            if (stream.readNext() == QXmlStreamReader::Characters)
                chars += stream.text().size();
        }
        benchmark::DoNotOptimize(chars);
    }
    rate(state, xml().size());
}

// A GUI root with the engine and the GUI task scheduler, for the manager's callbacks.
class Hux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfTaskScheduler* guiThread() override { return &gui; }
    IfApp* coreApp = nullptr;
    QCoreTaskScheduler2 gui;
};

// The list view's rebuild over 500 tiles: the manager loads the 500 occurrences from the fake alarm
// engine in a running engine, as in the program.
void TilesRebuild(benchmark::State& state)
{
    QTemporaryDir dir;
    QApp app(dir.path(),
        { QStringLiteral("hux"), QStringLiteral("-settings_path"), dir.path() + "/settings",
            QStringLiteral("-log_path"), dir.path() + "/logs" },
        QStringLiteral("hux"), false, false);
    registerDvrAlarmMessages(app.ioManager());
    registerDvrEventsMessages(app.ioManager());
    app.init();
    Hux hux;
    hux.coreApp = &app;
    {
        FakeAlarmObject engine(&app, app.mainThread(), QStringLiteral("centralServer"));
        engine.setConfigurations({});
        for (const QDvrEvent& e : unhandled().events)
            engine.addUnhandled(e);
        QDvrAlarmManager manager(&hux, QStringLiteral("object.alarms..centralServer"));
        QUnhandledAlarmsListView view(
            &manager, &hux, QStringLiteral("UnhandledAlarmsListView"), nullptr, nullptr, {});
        view.resize(528, 615);
        view.show();
        engine.bind();
        QElapsedTimer waited;
        waited.start();
        while (view.treeWidget()->topLevelItemCount() < kAlarms && waited.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        for (auto _ : state) {
            view.refreshAlarmsWidget();
            QApplication::processEvents();
        }
        state.counters["tiles"] = double(view.treeWidget()->topLevelItemCount());
        engine.unbind();
    }
    app.exit();
}

// The anchor: 500 labels with the same texts, made and laid out in a grid each time.
void LabelsGridAnchor(benchmark::State& state)
{
    QWidget host;
    host.resize(528, 615);
    host.show();
    for (auto _ : state) {
        auto* box = new QWidget(&host);
        auto* grid = new QGridLayout(box);
        for (int i = 0; i < kAlarms; ++i)
            grid->addWidget(new QLabel(unhandled().events[i].message, box), i, 0);
        box->show();
        QApplication::processEvents();
        delete box;
    }
}

} // namespace

BENCHMARK(BinaryEncode);
BENCHMARK(BinaryDecode);
BENCHMARK(BinaryDecodeAllocationFloor);
BENCHMARK(BinaryMemcpyAnchor);
BENCHMARK(JsonEncode);
BENCHMARK(JsonEncodePasswordWalkOnly);
BENCHMARK(JsonTextEncode);
BENCHMARK(JsonEncodeObjectsOnly);
BENCHMARK(JsonEncodeTextOnly);
BENCHMARK(JsonDecode);
BENCHMARK(JsonParseAnchor);
BENCHMARK(XmlEncode);
BENCHMARK(XmlDecode);
BENCHMARK(XmlReaderAnchor);
BENCHMARK(TilesRebuild)->Unit(benchmark::kMillisecond);
BENCHMARK(LabelsGridAnchor)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
