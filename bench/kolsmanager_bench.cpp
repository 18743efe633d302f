// The Kols manager's server list with 1000 recorders polled for 10 s (1000 / rows ms, so a tick
// whenever the loop is idle), every answer with state texts that change on each poll: the GUI
// thread's CPU time next to a QTableWidget whose 1000 state cells one QTimer at the same period sets
// to the same texts, in the same run; and the table again, paced to set its texts as often as the
// view applied answers, so that both sides' CPU is compared at the same rate. Both windows have the
// same size, with the state cells in view.

#include "dvrguikit.h"
#include "qkolsconfigurationview.h"

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTableWidget>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

constexpr int kRecorders = 1000;
constexpr const char* Manager = "object.KolsConnectionManager..hux";

QStringList ids()
{
    QStringList out;
    for (int n = 1; n <= kRecorders; ++n)
        out << QKolsConfigurationView::serverId(n);
    return out;
}

QStringList states(int round)
{
    QStringList out;
    for (int n = 0; n < kRecorders; ++n)
        out << ((n + round) % 3 == 0 ? QStringLiteral("Connected") : QStringLiteral("Connecting..."));
    return out;
}

// The connection manager's answers: the list once, the states alternating per query.
class Answers
{
public:
    Answers(IfApp* app, IfTaskQueue* queue)
        : m_app(app)
        , observer(queue)
    {
        observer.registerHandler<IfKolsGetServerList>(this, &Answers::onList);
        observer.registerHandler<IfKolsGetServerStates2>(this, &Answers::onStates);
    }
    ~Answers() { observer.disconnect(); }
    bool bind() { return observer.connectEx(m_app->objects(), QLatin1String(Manager)); }
    std::atomic<int> queries { 0 };

private:
    void onList(int, IfKolsGetServerList* cmd)
    {
        cmd->res().serverIds = m_ids;
        for (int n = 0; n < kRecorders; ++n) {
            QKolsServerAddress a;
            a.address = QStringLiteral("10.2.%1.%2").arg(n / 250).arg(n % 250);
            a.login = QStringLiteral("admin");
            cmd->res().serverList.servers << a;
        }
        cmd->setResult(true);
    }
    void onStates(int, IfKolsGetServerStates2* cmd)
    {
        cmd->res().ids = m_ids;
        cmd->res().serverStates = m_states[queries++ % 2];
        cmd->setResult(true);
    }
    IfApp* m_app;
    const QStringList m_ids = ids();
    const QStringList m_states[2] = { states(0), states(1) };

public:
    QObjectProxyObserver observer;
};

double threadCpuMs()
{
    rusage u {};
    getrusage(RUSAGE_THREAD, &u);
    return (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e6
               + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec))
        / 1e3;
}

// The GUI thread's CPU while its event loop runs for msec. (processEvents with a time limit never
// waits for events, so a loop of it spins and counts its own polling as the GUI's work.)
double guiCpuFor(int msec)
{
    const double start = threadCpuMs();
    QEventLoop loop;
    QTimer::singleShot(msec, &loop, &QEventLoop::quit);
    loop.exec();
    return threadCpuMs() - start;
}

// How many answers the view applied in its 10 s (its polls: each poll after the first applies the
// answer before it).
int g_viewAnswers = 0;

void BM_ManagerViewPollTenSeconds(benchmark::State& state)
{
    DvrGuiKit kit;
    DvrGuiHux hux;
    hux.coreApp = &kit.client.app;
    Answers answers(&kit.client.app, kit.client.network->scheduler());
    if (!answers.bind() || !waitUntil([&] {
            IfObjectProxy* proxy = nullptr;
            const bool up
                = kit.client.objects.object(QLatin1String(Manager), &proxy) && proxy && proxy->isConnected();
            if (proxy)
                proxy->release();
            return up;
        })) {
        state.SkipWithError("no manager object");
        return;
    }
    QKolsConfigurationView view(&hux, QStringLiteral("KolsManagerConfig.") + QLatin1String(Manager), nullptr,
        nullptr, QContextData());
    view.show();
    for (auto _ : state) {
        const int before = answers.queries;
        state.counters["gui_cpu_ms"] = guiCpuFor(10000);
        state.counters["polls"] = answers.queries - before;
        g_viewAnswers = answers.queries - before;
        state.counters["rows"] = view.rows().size();
    }
}
BENCHMARK(BM_ManagerViewPollTenSeconds)->Iterations(1)->Unit(benchmark::kMillisecond);

void runTable(benchmark::State& state, int period)
{
    QTableWidget table(kRecorders, 6);
    for (int r = 0; r < kRecorders; ++r)
        table.setItem(r, 5, new QTableWidgetItem);
    // The view's size: at its own default (256 x 192) the state column lay right of the viewport and
    // the table never painted a state.
    table.resize(914, 550);
    table.show();
    const QStringList sets[2] = { states(0), states(1) };
    int round = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const QStringList& texts = sets[round++ % 2];
        for (int r = 0; r < kRecorders; ++r)
            table.item(r, 5)->setText(texts.at(r));
    });
    timer.start(period);
    for (auto _ : state) {
        state.counters["gui_cpu_ms"] = guiCpuFor(10000);
        state.counters["ticks"] = round;
    }
}

void BM_AnchorTablePollTenSeconds(benchmark::State& state)
{
    runTable(state, QKolsConfigurationView::pollPeriod(kRecorders));
}
BENCHMARK(BM_AnchorTablePollTenSeconds)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_AnchorTableAtTheViewsRate(benchmark::State& state)
{
    if (g_viewAnswers <= 0) {
        state.SkipWithError("the view's run comes first");
        return;
    }
    runTable(state, qMax(1, 10000 / g_viewAnswers));
}
BENCHMARK(BM_AnchorTableAtTheViewsRate)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
