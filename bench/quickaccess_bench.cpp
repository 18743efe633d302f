// The quick-access list of 1000 layouts as the dialog builds it on every show (the layouts item
// writes its entries, the dialog's model makes a row per entry, a completer filters the rows for
// "1", and the rows a pop-up shows are read, which makes their layout actions), next to a
// QCompleter over a QStandardItemModel of the same 1000 rows, filtered and read the same way, same
// run.
#include "interfaces/actionmanagerinterface.h"
#include "fakehux.h"
#include "services/qactionmanager.h"
#include "qgenericactionfactory.h"
#include "layouts/qgridlayoutactions.h"
#include "layouts/quickaccess/qquickaccessdialog.h"
#include "layouts/quickaccess/qquickaccessitems.h"

#include <benchmark/benchmark.h>

#include <QtGui/QStandardItemModel>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCompleter>
#include <QtXml/QDomDocument>

#include <memory>

namespace {

constexpr int Layouts = 1000;

class BenchHux : public FakeHux
{
public:
    ActionManagerInterface* actions() override { return withActions ? &actionManager : nullptr; }

    QActionManager actionManager;
    bool withActions = true;
};

QString layoutId(int i) { return QStringLiteral("layout.grid2x2c4.%1").arg(i, 4, 10, QLatin1Char('0')); }
QString layoutText(int i) { return QStringLiteral("Layout %1").arg(i); }

struct Site
{
    Site()
    {
        hux.actionManager.init();
        hux.actionManager.addFactory(QStringLiteral("layout"), QString(), QString(), QString(),
            new QGenericActionFactory<QGridLayoutAction>(&hux));
        QDomElement root = tree.createElement(QStringLiteral("item"));
        root.setAttribute(QStringLiteral("object"), QStringLiteral("group.root"));
        tree.appendChild(root);
        QDomElement group = tree.createElement(QStringLiteral("item"));
        group.setAttribute(QStringLiteral("object"), QStringLiteral("layoutGroup.kols.1"));
        root.appendChild(group);
        for (int i = 0; i < Layouts; ++i) {
            QDomElement layout = tree.createElement(QStringLiteral("item"));
            // As the catalogue writes a layout.
            layout.setAttribute(QStringLiteral("text"), layoutText(i));
            layout.setAttribute(QStringLiteral("object"), layoutId(i));
            layout.setAttribute(QStringLiteral("type"), QStringLiteral("grid2x2c4"));
            layout.setAttribute(QStringLiteral("icon"), layoutId(i));
            layout.setAttribute(QStringLiteral("time"), QStringLiteral("0"));
            group.appendChild(layout);
        }
    }
    BenchHux hux;
    QDomDocument tree;
};

// What a pop-up of the completion shows: the text and icon of both columns of its first rows (at
// most the 99 it lists at once).
int readShownRows(QCompleter& completer)
{
    const QAbstractItemModel* shown = completer.completionModel();
    const int rows = qMin(99, shown->rowCount());
    int read = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < 2; ++c) {
            const QModelIndex index = shown->index(r, c);
            read += index.data(Qt::DisplayRole).toString().size();
            read += index.data(Qt::DecorationRole).isValid() ? 1 : 0;
        }
    }
    return read;
}

Site& site()
{
    static Site* one = new Site;
    return *one;
}

// One show's list: the rows, the filter, the rows a pop-up shows read. Answers the number of rows
// listed for "1"; actions, when given, the number of live actions made.
int buildList(const Site& s, HuxInterface* app, int* actions = nullptr)
{
    QDomDocument document;
    QDomElement parent = document.createElement(QStringLiteral("item"));
    document.appendChild(parent);
    QQuickAccessItemLayouts::writeGroup(s.tree.documentElement(), QStringLiteral("kols.1"), parent);
    QCompleter completer;
    auto* model = new QQuickAccessDialogModel(app, &completer);
    QQuickAccessDialogModel::fill(model, parent, true);
    completer.setModel(model);
    completer.setCompletionColumn(0);
    completer.setCompletionPrefix(QStringLiteral("1"));
    const int shown = completer.completionCount();
    int read = readShownRows(completer);
    benchmark::DoNotOptimize(read);
    if (actions)
        *actions = model->findChildren<QAction*>().size();
    return shown;
}

// withActions 0: the rows alone (no action manager), to show what the live actions cost.
void BM_QuickAccessLayouts(benchmark::State& state)
{
    Site& s = site();
    BenchHux bare;
    bare.withActions = false;
    HuxInterface* app = state.range(0) ? static_cast<HuxInterface*>(&s.hux) : &bare;
    int shown = 0;
    for (auto _ : state) {
        shown = buildList(s, app);
        benchmark::DoNotOptimize(shown);
    }
    int actions = 0;
    buildList(s, app, &actions);
    state.counters["rows"] = shown;
    state.counters["actions"] = actions;
}

// The anchor: the same 1000 rows (number, text) in a QStandardItemModel, filtered and read the same
// way.
void BM_CompleterOnStandardModel(benchmark::State& state)
{
    int shown = 0;
    for (auto _ : state) {
        QCompleter completer;
        auto* model = new QStandardItemModel(&completer);
        model->setColumnCount(2);
        for (int i = 0; i < Layouts; ++i)
            model->appendRow({ new QStandardItem(QString::number(i + 1)), new QStandardItem(layoutText(i)) });
        completer.setModel(model);
        completer.setCompletionColumn(0);
        completer.setCompletionPrefix(QStringLiteral("1"));
        shown = completer.completionCount();
        int read = readShownRows(completer);
        benchmark::DoNotOptimize(shown);
        benchmark::DoNotOptimize(read);
    }
    state.counters["rows"] = shown;
}

BENCHMARK(BM_QuickAccessLayouts)->Arg(1)->Arg(0)->ArgName("withActions")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompleterOnStandardModel)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
