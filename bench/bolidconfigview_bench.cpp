// The Bolid configuration view filling its action table, next to its anchor in the same run
// (offscreen): the view built on an integration object (the test fake, answering in-process on its
// own thread) that reports 5000 action rules and 200 panel messages, against a QTableWidget filled
// with the same 5000 x 10 texts by plain Qt calls. Target within 1.5 times the anchor.

#include "bolid/qbolidmessages.h"
#include "dialogs/qcmddialog.h"
#include "fakeapp.h"
#include "fakebolidobject.h"
#include "fakehux.h"
#include "fakequeue.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "qbolidconfigview.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeWidget>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRules = 5000;
constexpr int kMessages = 200;

QBolidConfiguration sample()
{
    QBolidConfiguration c;
    c.port = 8090;
    c.orionPort = 8080;
    for (int i = 0; i < kRules; ++i) {
        QBolidActionItem item;
        item.id = i;
        item.camera = i % 64;
        item.dvrId = QStringLiteral("kols.%1").arg(i % 20, 3, 10, QLatin1Char('0'));
        item.messageCode = QString::number(i % kMessages);
        item.actionText = QStringLiteral("ShowCamera");
        item.addrDevice = QString::number(i % 127);
        item.addrElement = QString::number(i % 255);
        item.addrPult = QString::number(i % 4);
        item.addrPort = QString::number(i % 2);
        c.bolidActionsList << item;
    }
    return c;
}

QList<QBolidMessageItem> messages()
{
    QList<QBolidMessageItem> list;
    for (int i = 0; i < kMessages; ++i) {
        QBolidMessageItem m;
        m.id = QString::number(i);
        m.messageText = QStringLiteral("Panel message %1").arg(i);
        list << m;
    }
    return list;
}

class BenchHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfApp* coreApp = nullptr;
};

struct Engine
{
    FakeApp app;
    QIoManager io;
    QCoreObjectManager registry;
    QFakeThreadQueue queue;
    FakeBolidObject bolid { &queue };
    BenchHux hux;

    Engine()
    {
        QCmdDialog::setDelays(200, 1);
        registerBolidMessages(&io);
        io.init(&app);
        app.setIoManager(&io);
        app.setObjects(&registry);
        registry.registerObject("object", QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&app)).get());
        hux.coreApp = &app;
        bolid.setConfiguration(sample());
        bolid.setMessages(messages());
        bolid.bind(&registry);
    }
    ~Engine()
    {
        bolid.unbind();
        queue.waitIdle();
        io.exit();
    }
};

void BM_BolidConfigViewFiveThousandRules(benchmark::State& state)
{
    Engine engine;
    for (auto _ : state) {
        QBolidConfigView view(&engine.hux, QStringLiteral("BolidConfigView.object.network.bolid..centralServer"),
            nullptr, nullptr, QContextData(), nullptr);
        benchmark::DoNotOptimize(view.tree()->topLevelItemCount());
        state.counters["rows"] = view.tree()->topLevelItemCount();
    }
}
BENCHMARK(BM_BolidConfigViewFiveThousandRules)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_AnchorTableWidgetFiveThousandRows(benchmark::State& state)
{
    const QBolidConfiguration c = sample();
    for (auto _ : state) {
        QTableWidget table(0, 10);
        table.setRowCount(kRules);
        int row = 0;
        for (const QBolidActionItem& item : c.bolidActionsList) {
            const QString texts[10] = { QString::number(item.id), item.dvrId, QString::number(item.camera),
                item.messageCode, QStringLiteral("Panel message %1").arg(item.messageCode), item.actionText,
                item.addrDevice, item.addrElement, item.addrPult, item.addrPort };
            for (int column = 0; column < 10; ++column)
                table.setItem(row, column, new QTableWidgetItem(texts[column]));
            ++row;
        }
        benchmark::DoNotOptimize(table.rowCount());
    }
}
BENCHMARK(BM_AnchorTableWidgetFiveThousandRows)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
