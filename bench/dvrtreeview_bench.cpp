// The server tree view with 2000 servers in 200 groups: the view's fill from its controller's tree
// and list and one state poll applied, each next to its anchor in the same run, a bare QTreeWidget
// filled with the same fourteen columns from the same tree text through QDomDocument and the same
// 2000 state texts and icons set on it. Then the 500 ms poll for 10 s with a state text that changes
// on every answer: the GUI thread's CPU time next to one QTimer setting the same texts.

#include "dvrguikit.h"
#include "qdvrtreecontroller.h"
#include "qdvrtreeview.h"
#include "widgets/qxmltreewidget.h"

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidget>
#include <QtXml/QDomDocument>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

constexpr int kGroups = 200;
constexpr int kPerGroup = 10;
constexpr int kServers = kGroups * kPerGroup;

QString serverId(int n) { return QStringLiteral("kols.%1").arg(n); }

const QString& treeText()
{
    static const QString text = [] {
        QString t = QStringLiteral("<item object='group.root' text='DVRs' group='1'>");
        for (int g = 0; g < kGroups; ++g) {
            t += QStringLiteral("<item object='group.%1' text='Site %1' group='1'>").arg(g);
            for (int s = 0; s < kPerGroup; ++s) {
                const int n = g * kPerGroup + s;
                t += QStringLiteral("<item object='%1' text='Recorder %2'/>").arg(serverId(n)).arg(n);
            }
            t += QStringLiteral("</item>");
        }
        return t + QStringLiteral("</item>");
    }();
    return text;
}

QList<QDvrInfo> serverList()
{
    QList<QDvrInfo> list;
    for (int n = 0; n < kServers; ++n) {
        QDvrInfo info = server(serverId(n), QStringLiteral("Recorder %1").arg(n), n % 2);
        info.description = QStringLiteral("Entrance %1").arg(n % 37);
        info.address = QStringLiteral("10.1.%1.%2").arg(n / 250).arg(n % 250);
        info.reportInterval = 5;
        info.lastReportData = QStringLiteral(
            "<report appUptime='2881' sysUptime='59' recordTime='1440' recordUsed='42' recordSize='1536'/>");
        list << info;
    }
    return list;
}

QStringList ids()
{
    QStringList out;
    for (int n = 0; n < kServers; ++n)
        out << serverId(n);
    return out;
}

// Two sets of state texts; every server's text differs between them.
QStringList states(int round)
{
    QStringList out;
    for (int n = 0; n < kServers; ++n)
        out << ((n + round) % 2 ? QStringLiteral("Connected") : QStringLiteral("Connecting..."));
    return out;
}

// "object.KolsConnectionManager..hux" answering KolsGetServerStates2 with the two sets in turn.
class AlternatingStates
{
public:
    AlternatingStates(IfApp* app, IfTaskQueue* queue)
        : m_app(app)
        , m_ids(ids())
        , m_sets { states(0), states(1) }
        , observer(queue)
    {
        observer.registerHandler<IfKolsGetServerStates2>(this, &AlternatingStates::onStates);
    }
    ~AlternatingStates() { observer.disconnect(); }
    bool bind()
    {
        return observer.connectEx(m_app->objects(), QStringLiteral("object.KolsConnectionManager..hux"));
    }
    int queries() const { return m_queries.load(); }
    // Answers completed so far.
    int answered() const { return m_answered.load(); }

private:
    void onStates(int, IfKolsGetServerStates2* cmd)
    {
        const int n = m_queries.fetch_add(1);
        cmd->res().ids = m_ids;
        cmd->res().serverStates = m_sets[n % 2];
        cmd->setResult(true);
        ++m_answered;
    }

    IfApp* m_app;
    QStringList m_ids;
    QStringList m_sets[2];
    std::atomic<int> m_queries { 0 };
    std::atomic<int> m_answered { 0 };

public:
    QObjectProxyObserver observer;
};

struct Bench
{
    DvrGuiKit kit;
    AlternatingStates answers { &kit.client.app, kit.client.network->scheduler() };

    Bench()
    {
        kit.list->setTree(treeText());
        kit.list->setList(serverList());
        kit.list->setServersToConnect(ids());
        kit.list->bind();
        answers.bind();
    }
    std::unique_ptr<QDvrTreeView> view()
    {
        auto v = std::make_unique<QDvrTreeView>(
            &kit.hux, QStringLiteral("DvrTreeView"), nullptr, nullptr, QContextData(), nullptr);
        waitUntil([&] { return v->treeWidget()->findItem(serverId(kServers - 1)) != nullptr; }, 60000);
        return v;
    }
};

Bench& bench()
{
    static Bench* b = new Bench;
    return *b;
}

// ---- Fill ----

void BM_ViewFill(benchmark::State& state)
{
    ScriptedHooks hooks;
    auto view = bench().view();
    for (auto _ : state) {
        view->reloadTree();
        benchmark::DoNotOptimize(view->treeWidget()->topLevelItemCount());
    }
    state.counters["rows"] = double(kServers + kGroups + 1);
}
BENCHMARK(BM_ViewFill)->Unit(benchmark::kMillisecond);

// The anchor: the same tree text through QDomDocument into a bare QTreeWidget with the fourteen
// columns' texts of each server from the same records.
void fillAnchor(QTreeWidget& tree, const QHash<QString, QDvrInfo>& servers, const QIcon& groupIcon,
    const QIcon& serverIcon)
{
    tree.clear();
    QDomDocument document;
    document.setContent(treeText());
    std::function<void(const QDomElement&, QTreeWidgetItem*)> add = [&](const QDomElement& e,
                                                                        QTreeWidgetItem* parent) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(&tree);
        const QString object = e.attribute(QStringLiteral("object"));
        item->setText(0, e.attribute(QStringLiteral("text")));
        if (e.attribute(QStringLiteral("group")) == QLatin1String("1")) {
            item->setIcon(0, groupIcon);
        } else {
            item->setIcon(0, serverIcon);
            const QDvrInfo info = servers.value(object);
            item->setText(1, info.description);
            item->setText(2, info.address);
            item->setText(3, QString::number(info.port));
            item->setText(4, QString::number(info.backupPort));
            item->setText(6, info.type == 0 ? QStringLiteral("Active") : QStringLiteral("Passive"));
            item->setText(7, QString::number(info.reportInterval));
            QDomDocument report;
            report.setContent(info.lastReportData);
            const QDomElement r = report.documentElement();
            item->setText(9, QDvrTreeView::durationText(r.attribute(QStringLiteral("appUptime")).toInt()));
            item->setText(10, QDvrTreeView::durationText(r.attribute(QStringLiteral("sysUptime")).toInt()));
            item->setText(11, QDvrTreeView::durationText(r.attribute(QStringLiteral("recordTime")).toInt()));
            item->setText(
                12, QDvrTreeView::recordSizeText(r.attribute(QStringLiteral("recordSize")).toInt()));
            item->setText(13, r.attribute(QStringLiteral("recordUsed")) + QLatin1Char('%'));
        }
        for (QDomElement c = e.firstChildElement(QStringLiteral("item")); !c.isNull();
             c = c.nextSiblingElement(QStringLiteral("item")))
            add(c, item);
    };
    add(document.documentElement(), nullptr);
    tree.expandAll();
}

QHash<QString, QDvrInfo> serverHash()
{
    QHash<QString, QDvrInfo> servers;
    for (const QDvrInfo& info : serverList())
        servers.insert(info.dvrId, info);
    return servers;
}

void BM_AnchorFill(benchmark::State& state)
{
    QTreeWidget tree;
    tree.setColumnCount(QDvrTreeView::ColumnCount);
    const QHash<QString, QDvrInfo> servers = serverHash();
    ColourIcons icons;
    const QIcon group = icons.icon(QStringLiteral("group"), 0);
    const QIcon dvr = icons.icon(QStringLiteral("server"), 0);
    for (auto _ : state) {
        fillAnchor(tree, servers, group, dvr);
        benchmark::DoNotOptimize(tree.topLevelItemCount());
    }
}
BENCHMARK(BM_AnchorFill)->Unit(benchmark::kMillisecond);

// The same anchor with the view's column widths: each column sized to its contents and widened by
// 15 pixels, the state column 190 pixels.
void BM_AnchorFillFitted(benchmark::State& state)
{
    QTreeWidget tree;
    tree.setColumnCount(QDvrTreeView::ColumnCount);
    const QHash<QString, QDvrInfo> servers = serverHash();
    ColourIcons icons;
    const QIcon group = icons.icon(QStringLiteral("group"), 0);
    const QIcon dvr = icons.icon(QStringLiteral("server"), 0);
    for (auto _ : state) {
        fillAnchor(tree, servers, group, dvr);
        for (int column = 0; column < QDvrTreeView::ColumnCount; ++column) {
            if (column == QDvrTreeView::StateColumn) {
                tree.setColumnWidth(column, 190);
                continue;
            }
            tree.resizeColumnToContents(column);
            tree.setColumnWidth(column, tree.columnWidth(column) + 15);
        }
        benchmark::DoNotOptimize(tree.topLevelItemCount());
    }
}
BENCHMARK(BM_AnchorFillFitted)->Unit(benchmark::kMillisecond);

// ---- One state poll applied ----

void BM_ViewStatePoll(benchmark::State& state)
{
    ScriptedHooks hooks;
    auto view = bench().view();
    view->show();
    QCoreApplication::processEvents();
    int seen = bench().answers.answered();
    view->pollStates();
    for (auto _ : state) {
        // The outstanding query's answer is in (each answer changes every row's text); the tick
        // applies it and sends the next query.
        state.PauseTiming();
        waitUntil([&] { return bench().answers.answered() > seen; });
        seen = bench().answers.answered();
        state.ResumeTiming();
        view->pollStates();
    }
}
BENCHMARK(BM_ViewStatePoll)->Unit(benchmark::kMillisecond);

void applyAnchorStates(QTreeWidget& tree, const QHash<QString, QTreeWidgetItem*>& rows,
    const QStringList& texts, const QIcon& green, const QIcon& yellow)
{
    const QStringList all = ids();
    for (int i = 0; i < all.size(); ++i) {
        QTreeWidgetItem* item = rows.value(all.at(i));
        if (!item)
            continue;
        item->setText(QDvrTreeView::StateColumn, texts.at(i));
        item->setIcon(QDvrTreeView::StateColumn, texts.at(i) == QLatin1String("Connected") ? green : yellow);
    }
    Q_UNUSED(tree)
}

QHash<QString, QTreeWidgetItem*> anchorRows(QTreeWidget& tree)
{
    QHash<QString, QTreeWidgetItem*> rows;
    const QStringList all = ids();
    int n = 0;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it)
        if ((*it)->childCount() == 0 && n < all.size())
            rows.insert(all.at(n++), *it);
    return rows;
}

void BM_AnchorStatePoll(benchmark::State& state)
{
    QTreeWidget tree;
    tree.setColumnCount(QDvrTreeView::ColumnCount);
    ColourIcons icons;
    fillAnchor(
        tree, serverHash(), icons.icon(QStringLiteral("group"), 0), icons.icon(QStringLiteral("server"), 0));
    tree.show();
    const QHash<QString, QTreeWidgetItem*> rows = anchorRows(tree);
    const QIcon green = icons.icon(QStringLiteral("circle_green"), 0);
    const QIcon yellow = icons.icon(QStringLiteral("circle_yellow"), 0);
    const QStringList sets[2] = { states(0), states(1) };
    int round = 0;
    for (auto _ : state)
        applyAnchorStates(tree, rows, sets[round++ % 2], green, yellow);
}
BENCHMARK(BM_AnchorStatePoll)->Unit(benchmark::kMillisecond);

// ---- The 500 ms poll for 10 s: the GUI thread's CPU ----

double threadCpuMs()
{
    rusage u {};
    getrusage(RUSAGE_THREAD, &u);
    return (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e6
               + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec))
        / 1e3;
}

// Runs the GUI thread's event loop for msec and gives its CPU milliseconds. The loop itself sleeps
// between events, as the program's does (processEvents with a time limit never waits, so a loop of
// it spins at a full core whatever the view does).
double guiCpuFor(int msec)
{
    const double start = threadCpuMs();
    QEventLoop loop;
    QTimer::singleShot(msec, &loop, &QEventLoop::quit);
    loop.exec();
    return threadCpuMs() - start;
}

void BM_ViewPollTenSeconds(benchmark::State& state)
{
    auto view = bench().view();
    view->show();
    for (auto _ : state) {
        const int before = bench().answers.queries();
        state.counters["gui_cpu_ms"] = guiCpuFor(10000);
        state.counters["queries"] = bench().answers.queries() - before;
    }
}
BENCHMARK(BM_ViewPollTenSeconds)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_AnchorPollTenSeconds(benchmark::State& state)
{
    QTreeWidget tree;
    tree.setColumnCount(QDvrTreeView::ColumnCount);
    ColourIcons icons;
    fillAnchor(
        tree, serverHash(), icons.icon(QStringLiteral("group"), 0), icons.icon(QStringLiteral("server"), 0));
    tree.show();
    const QHash<QString, QTreeWidgetItem*> rows = anchorRows(tree);
    const QIcon green = icons.icon(QStringLiteral("circle_green"), 0);
    const QIcon yellow = icons.icon(QStringLiteral("circle_yellow"), 0);
    const QStringList sets[2] = { states(0), states(1) };
    int round = 0;
    QTimer timer;
    QObject::connect(
        &timer, &QTimer::timeout, [&] { applyAnchorStates(tree, rows, sets[round++ % 2], green, yellow); });
    timer.start(QDvrTreeView::PollInterval);
    for (auto _ : state) {
        state.counters["gui_cpu_ms"] = guiCpuFor(10000);
        state.counters["ticks"] = round;
    }
}
BENCHMARK(BM_AnchorPollTenSeconds)->Iterations(1)->Unit(benchmark::kMillisecond);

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
