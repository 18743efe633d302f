// The task editor's refresh with 1000 tasks in the engine's own scheduler: opening the editor asks
// for the item catalogue (SchedulerGetFactoryList) and the task list (SchedulerGetTasks), fills the
// table with 1000 rows and reads the first task's items (SchedulerGetTaskItem). Next to it, in the
// same run, `curl` asks the same scheduler for SchedulerGetTasks through the HTTP API in JSON (a
// process start, a connection and the 1000 records as text), and the list command alone in-process.
//
//   schedulereditor_bench [--benchmark_repetitions=5 --benchmark_report_aggregates_only=true]

#include "benchutil.h"
#include "fakehux.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "app/qapp.h"
#include "dialogs/qcmddialog.h"
#include "tasks/qcmdwait.h"
#include "app/qcoreconnectionmanager.h"
#include "qcorepluginhttp.h"
#include "qcorepluginnetworkhttp.h"
#include "services/qiconmanager.h"
#include "scheduler/qschedulerconfigview.h"
#include "scheduler/qscheduler.h"
#include "scheduler/qschedulerbuiltinitems.h"
#include "core_messages/scheduler/qschedulermessages.h"

#include <benchmark/benchmark.h>

#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTableWidget>

#include <cstdio>
#include <memory>

namespace {

constexpr int Tasks = 1000;

// The editor needs the engine and the icons (the table's task icons), nothing else of the GUI root.
class BenchHux : public FakeHux
{
public:
    explicit BenchHux(IfApp* engine)
        : m_engine(engine)
        , m_icons(QCoreApplication::applicationDirPath())
    {
    }
    IfApp* core() override { return m_engine; }
    IconManagerInterface* icons() override { return &m_icons; }

private:
    IfApp* m_engine;
    QIconManager m_icons;
};

// The engine with its scheduler holding 1000 tasks and the HTTP API on a free loopback port.
class Engine
{
public:
    Engine()
    {
        port = benchutil::freePort();
        QSettings http(m_dir.path() + "/settings/core/HttpConfig.ini", QSettings::IniFormat);
        http.setValue("HttpConfig/httpEnabled", true);
        http.setValue("HttpConfig/httpPort", port);
        http.setValue("HttpConfig/httpAPI", true);
        http.setValue("HttpConfig/httpAllowAnonymous", true); // loopback callers: local rights
        http.sync();
        app.reset(new QApp(m_dir.path(),
            { QStringLiteral("hux"), QStringLiteral("-settings_path"), m_dir.path() + "/settings",
                QStringLiteral("-log_path"), m_dir.path() + "/logs" },
            QStringLiteral("hux"), false, false));
        registerTimeItemFactories(app.get());
        registerVideoItemFactories(app.get());
        registerIoItemFactories(app.get());
        app->pluginManager()->addObject(new QCorePluginNetworkHttp());
        app->pluginManager()->addObject(new QScheduler(QStringLiteral("hux")));
        app->pluginManager()->addObject(new QCorePluginHttp(QStringLiteral("hux")));
        app->init();
        app->coreConnectionManager()->connect(QStringLiteral("server1"), QString(), QString());
        for (int n = 1; n <= Tasks; ++n) {
            auto set = make<IfSchedulerSetTaskItem>();
            set->req().info = { QStringLiteral("task_%1").arg(n, 4, 10, QLatin1Char('0')),
                QStringLiteral("Task %1").arg(n), n % 2 == 0 };
            if (send(set.get()) != IfCmdBase::Success) {
                std::fprintf(stderr, "SchedulerSetTaskItem %d failed\n", n);
                break;
            }
        }
    }
    ~Engine()
    {
        app->coreConnectionManager()->disconnect();
        app->exit();
    }
    template <class If> QIfPtr<If> make()
    {
        If* raw = nullptr;
        app->ioManager()->create(&raw);
        return QIfPtr<If>::adopt(raw);
    }
    int send(IfCmdBase* command)
    {
        IfObjectProxy* raw = nullptr;
        if (!command || !app->objects()->object(QStringLiteral("scheduler..hux"), &raw) || !raw)
            return -1;
        const QIfPtr<IfObjectProxy> proxy = QIfPtr<IfObjectProxy>::adopt(raw);
        proxy->send(command);
        QCmdWait::execute(command, nullptr, 60000, true);
        return command->state();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<QApp> app;
    int port = 0;
};

Engine* g_engine = nullptr;

void BM_EditorRefresh(benchmark::State& state)
{
    BenchHux root(g_engine->app.get());
    int rows = 0;
    for (auto _ : state) {
        QSchedulerConfigView view(&root, QStringLiteral("SchedulerConfigView.scheduler..hux"), nullptr, nullptr,
            QContextData(), nullptr);
        rows = view.taskTable()->rowCount();
        benchmark::DoNotOptimize(rows);
    }
    if (rows != Tasks)
        state.SkipWithError("the table does not hold every task");
    state.counters["rows"] = rows;
}
BENCHMARK(BM_EditorRefresh)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CommandAlone(benchmark::State& state)
{
    int listed = 0;
    for (auto _ : state) {
        auto get = g_engine->make<IfSchedulerGetTasks>();
        g_engine->send(get.get());
        listed = get->res().taskList.count();
    }
    if (listed != Tasks)
        state.SkipWithError("the list does not hold every task");
}
BENCHMARK(BM_CommandAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CurlGetTasksJson(benchmark::State& state)
{
    const QString url = QStringLiteral("http://127.0.0.1:%1/api/SchedulerGetTasks?object=scheduler").arg(g_engine->port);
    qint64 bytes = 0;
    for (auto _ : state) {
        QProcess curl;
        curl.start(QStringLiteral("curl"),
            { "-s", "--max-time", "30", "--data-binary", "{}", "-H", "Accept: application/json", url });
        // The engine answers on its own threads; this thread only waits for curl.
        curl.waitForFinished(60000);
        bytes = curl.readAllStandardOutput().size();
    }
    if (bytes < Tasks * 20)
        state.SkipWithError("curl got no full task list");
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_CurlGetTasksJson)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // The wait dialog never shows within a refresh; the commands are polled often.
    QCmdDialog::setDelays(60000, 1);
    benchmark::Initialize(&argc, argv);
    Engine engine;
    g_engine = &engine;
    benchmark::RunSpecifiedBenchmarks();
    g_engine = nullptr;
    return 0;
}
