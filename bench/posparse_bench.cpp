// The protocol test pane under a large parse answer, next to its anchor in the same run:
// - 10 000 events found in a 1 MB sample (the POS manager object's answer, made once before
//   timing) put into the pane (QPosSerialBufferView::setBuffer: printable text, column
//   visibility, first page), then every page shown and every event clicked, which selects its
//   bytes and describes them;
// - the anchor: QRegularExpression::globalMatch of the same pattern over the same text, one
//   QStandardItemModel row per match (type, text, offset, length).

#include "config/qposconfighooks.h"
#include "config/qposserialbufferview.h"
#include "fakehux.h"
#include "fakeposmanager.h"
#include "objects/qiomanager.h"
#include "fakeapp.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidget>

#include <benchmark/benchmark.h>

namespace {

constexpr int kEvents = 10000;
constexpr int kSample = 1024 * 1024;
const QString kPattern = QStringLiteral("SALE ([A-Z]+) (\\d+\\.\\d\\d)");

class Root : public FakeHux
{
public:
    IfApp* core() override { return app; }
    IfApp* app = nullptr;
};

// 10 000 sale lines of 104 bytes with their filler, then filler up to 1 MB.
QByteArray sample()
{
    QByteArray s;
    s.reserve(kSample);
    for (int sale = 0; sale < kEvents; ++sale) {
        const QByteArray line = "SALE ITEM" + QByteArray::number(sale % 26 + 10, 36).toUpper() + " "
            + QByteArray::number(sale % 90 + 10) + ".50\n";
        s += line + QByteArray(103 - line.size(), '-') + "\n";
    }
    while (s.size() < kSample)
        s += QByteArray(63, '-') + "\n";
    s.truncate(kSample);
    return s;
}

struct Pane
{
    FakeApp app;
    QIoManager io;
    Root root;
    QIfPtr<FakePosManager> manager { new FakePosManager };
    QByteArray buffer = sample();
    QPosParseBufferResponse answer;
    Pane()
    {
        io.init(&app);
        registerPosMessages(&io);
        registerSerialMessages(&io);
        app.setIoManager(&io);
        root.app = &app;
        QPosConfigHooks::Hooks hooks;
        hooks.message = [](QMessageBox::Icon, QWidget*, const QString&, const QString&, QMessageBox::StandardButtons) {
            return QMessageBox::Ok;
        };
        QPosConfigHooks::set(hooks);
        const QString document = QStringLiteral("<posConfig><eventTypes><eventType type=\"0\"><eventPattern><![CDATA[")
            + kPattern + QStringLiteral("]]></eventPattern></eventType></eventTypes></posConfig>");
        answer = FakePosManager::parse(document, buffer);
        const QPosParseBufferResponse made = answer;
        manager->parser = [made](const QString&, const QByteArray&) { return made; };
        QPosEventTypeInfo sale;
        sale.isCode = true;
        manager->eventTypes = { sale };
        manager->eventNames = QStringList { QStringLiteral("Sale") };
    }
    ~Pane()
    {
        QPosConfigHooks::reset();
        io.exit();
    }
};

void BM_PaneParseAnswerPagedAndTraced(benchmark::State& state)
{
    Pane p;
    int traced = 0;
    for (auto _ : state) {
        QPosSerialBufferView::resetShared();
        QPosSerialBufferView pane;
        pane.setContext(&p.root, p.manager.get());
        pane.setProtocol(QStringLiteral("<posConfig/>"));
        pane.setBuffer(p.buffer);
        traced = 0;
        for (int page = 0; page <= pane.lastPage(); ++page) {
            for (int i = 0; i < pane.tree()->topLevelItemCount(); ++i) {
                pane.itemClicked(pane.tree()->topLevelItem(i));
                ++traced;
            }
            pane.nextEvents();
        }
        p.manager->received.clear();
    }
    state.counters["events"] = p.answer.events.size();
    state.counters["traced"] = traced;
}
BENCHMARK(BM_PaneParseAnswerPagedAndTraced)->Iterations(5)->Unit(benchmark::kMillisecond);

// The part of the first that takes the answer and shows the first page, without paging and tracing.
void BM_PaneParseAnswerFirstPage(benchmark::State& state)
{
    Pane p;
    for (auto _ : state) {
        QPosSerialBufferView::resetShared();
        QPosSerialBufferView pane;
        pane.setContext(&p.root, p.manager.get());
        pane.setProtocol(QStringLiteral("<posConfig/>"));
        pane.setBuffer(p.buffer);
        p.manager->received.clear();
    }
}
BENCHMARK(BM_PaneParseAnswerFirstPage)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_AnchorGlobalMatchIntoModel(benchmark::State& state)
{
    const QString text = QString::fromLatin1(sample());
    const QRegularExpression expression(kPattern);
    int rows = 0;
    for (auto _ : state) {
        QStandardItemModel model(0, 4);
        QRegularExpressionMatchIterator it = expression.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            model.appendRow({ new QStandardItem(QStringLiteral("Sale")), new QStandardItem(m.captured(1)),
                new QStandardItem(QString::number(m.capturedStart())),
                new QStandardItem(QString::number(m.capturedLength())) });
        }
        rows = model.rowCount();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_AnchorGlobalMatchIntoModel)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
