// The POS browser under load, each next to its anchor in the same run:
// - one 200-event page into the 27-column table with every row's transaction (5 lines) expanded,
//   against a QStandardItemModel in a QTreeView filled with the same cell texts and child rows;
// - the CSV export of 20 pages (4000 events), against the same rows written by a QTextStream.
// The device's POS objects answer in the calling thread from a list of events.

#include "../tests/hux_plugin_pos/posviewskit.h"
#include "fakeapp.h"
#include "fakedevicemanager.h"
#include "fakehux.h"
#include "interfaces/ifobjectmanager.h"
#include "objects/qiomanager.h"
#include "pos/qposmessages.h"
#include "qposbrowserview.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextStream>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QTreeWidget>

#include <benchmark/benchmark.h>

namespace {

constexpr int kPage = 200;
constexpr int kLines = 5;
constexpr int kPages = 20;

class Objects : public IfObjectManager
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfObjectManager, IfUnknownInterface>(this, iid, out);
    }
    bool object(const QString& name, const QGuid& iid, void** out) override
    {
        IfUnknownObject* found = entries.value(name);
        return found && found->queryInterface(iid, out);
    }
    QHash<QString, IfUnknownObject*> entries;
};

QPosEventInfo benchEvent(qint64 id, qint64 group, int type)
{
    QPosEventInfo e;
    e.id = id;
    e.groupId = group;
    e.transactionId = group;
    e.type = type;
    e.time = 1700000000000 + id * 1000;
    e.name = QStringLiteral("Article %1").arg(id % 97);
    e.code = QStringLiteral("59%1").arg(id, 10, 10, QLatin1Char('0'));
    e.quantity = 1000 + id % 3 * 1000;
    e.unitPrice = 1990 + id % 50 * 10;
    e.totalPrice = e.quantity * e.unitPrice / 1000;
    e.toPay = e.totalPrice;
    e.cashier = 7;
    e.value[0] = id % 9;
    e.value[1] = 1250;
    e.data[0] = QStringLiteral("pump");
    e.textOSD = QStringLiteral("%1 x %2  %3").arg(e.name).arg(e.quantity / 1000).arg(e.totalPrice / 1000.0);
    return e;
}

struct Engine
{
    FakeApp app;
    QIoManager io;
    Objects objects;
    FakeDeviceManager devices;
    PosViewsKit::SettingsManager settings;
    FakeHux root;
    QIfPtr<PosViewsKit::ScriptedProxy> pos;
    QIfPtr<PosViewsKit::ScriptedProxy> manager;
    QVector<QPosEventInfo> events; // top-level events, one per transaction
    QHash<qint64, QVector<QPosEventInfo>> transactions;

    explicit Engine(int count)
    {
        io.init(&app);
        registerPosMessages(&io);
        app.setIoManager(&io);
        app.setObjects(&objects);
        app.setDevices(&devices);
        IfDeviceInfo* device = nullptr;
        devices.device(QStringLiteral("kols.a"), &device);
        if (device)
            device->release();
        for (int i = 0; i < count; ++i) {
            const qint64 group = i + 1;
            QVector<QPosEventInfo>& lines = transactions[group];
            for (int j = 0; j < kLines; ++j)
                lines << benchEvent(group * 10 + j, group, j == 0 ? 0 : j == kLines - 1 ? 6 : 1);
            events << lines[1];
        }
        pos = QIfPtr<PosViewsKit::ScriptedProxy>(new PosViewsKit::ScriptedProxy([this](IfMsgBase* m) {
            if (auto* q = PosViewsKit::as<IfPosEventQuery>(m)) {
                const QPosEventQueryRequest& r = q->req();
                if (r.groupId != -1) {
                    q->res().events = transactions.value(r.groupId);
                    q->res().totalCount = q->res().events.size();
                    return 1;
                }
                const int first = r.startAt <= 0 ? 0 : int(r.startAt + 1);
                q->res().events = events.mid(first, r.maxEventCount);
                q->res().totalCount = events.size();
            }
            return 1;
        }));
        manager = QIfPtr<PosViewsKit::ScriptedProxy>(new PosViewsKit::ScriptedProxy([](IfMsgBase* m) {
            if (auto* get = PosViewsKit::as<IfPosGetConfig>(m)) {
                get->res().eventNames = QStringList { QStringLiteral("Open"), QStringLiteral("Item") };
                QPosEventTypeInfo all;
                all.supported = all.isName = all.isCode = all.isQuantity = all.isUnitPrice = all.isTotalPrice
                    = true;
                all.isToPay = all.isCashier = all.isTransaction = true;
                all.isValue[0] = all.isValue[1] = all.isData[0] = true;
                for (int i = 0; i < 7; ++i)
                    get->res().events.eventTypes << all;
            }
            return 1;
        }));
        objects.entries.insert(QStringLiteral("object.pos..kols.a"), pos.get());
        objects.entries.insert(QStringLiteral("object.pos.manager..kols.a"), manager.get());
        root.coreApp = &app;
        root.settingsManager = &settings;
        QPosBrowserView::Hooks hooks;
        hooks.message = [](QMessageBox::Icon, const QString&, const QString&, QMessageBox::StandardButtons) {
            return QMessageBox::Ok;
        };
        QPosBrowserView::setHooks(hooks);
    }
    std::unique_ptr<QPosBrowserView> browser()
    {
        auto view = std::make_unique<QPosBrowserView>(QStringLiteral("centralServer"), &root,
            QStringLiteral("PosBrowserView..kols.a"), nullptr, nullptr, QContextData(), nullptr);
        view->resize(1207, 700);
        view->show();
        QCoreApplication::processEvents();
        return view;
    }
};

// The cell texts of a row as the browser shows them (the anchors' input).
QStringList cells(const QPosEventInfo& e)
{
    QStringList row;
    row << e.textOSD << QString::number(e.id) << QStringLiteral("Item") << QStringLiteral("1")
        << QDateTime::fromMSecsSinceEpoch(e.time).toString(Qt::ISODate) << QString::number(e.transactionId)
        << e.name << QString::number(e.quantity / 1000.0) << QString::number(e.unitPrice / 1000.0)
        << QString::number(e.totalPrice / 1000.0) << QString() << QString()
        << QString::number(e.toPay / 1000.0) << QString() << QString() << QString() << QString() << e.code
        << QStringLiteral("7") << QString::number(e.value[0]) << QString::number(e.value[1] / 1000.0)
        << QString() << QString() << e.data[0] << QString() << QString() << QString();
    return row;
}

void BM_BrowserPageWithTransactions(benchmark::State& state)
{
    Engine engine(kPage);
    for (auto _ : state) {
        state.PauseTiming();
        auto view = engine.browser();
        // Every column of the types shown.
        view->changeViewType();
        state.ResumeTiming();
        view->searchEvents();
        QTreeWidget* tree = view->treeWidget();
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            tree->expandItem(tree->topLevelItem(i));
        QCoreApplication::processEvents();
        state.counters["rows"] = tree->topLevelItemCount();
    }
}
BENCHMARK(BM_BrowserPageWithTransactions)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_AnchorStandardModelPage(benchmark::State& state)
{
    Engine engine(kPage);
    for (auto _ : state) {
        QTreeView view;
        QStandardItemModel model;
        model.setColumnCount(27);
        view.setModel(&model);
        view.resize(1207, 700);
        view.show();
        for (const QPosEventInfo& e : engine.events) {
            QList<QStandardItem*> row;
            for (const QString& text : cells(e))
                row << new QStandardItem(text);
            for (const QPosEventInfo& line : engine.transactions.value(e.groupId)) {
                QList<QStandardItem*> child;
                for (const QString& text : cells(line))
                    child << new QStandardItem(text);
                row.first()->appendRow(child);
            }
            model.appendRow(row);
        }
        view.expandAll();
        for (int c = 0; c < 27; ++c)
            view.resizeColumnToContents(c);
        QCoreApplication::processEvents();
        state.counters["rows"] = model.rowCount();
    }
}
BENCHMARK(BM_AnchorStandardModelPage)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_BrowserCsvTwentyPages(benchmark::State& state)
{
    Engine engine(kPage * kPages);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/out.csv");
    QPosBrowserView::Hooks hooks = QPosBrowserView::hooksStore();
    hooks.saveFileName = [path](QWidget*, const QString&, const QString&) { return path; };
    QPosBrowserView::setHooks(hooks);
    for (auto _ : state) {
        state.PauseTiming();
        auto view = engine.browser();
        view->searchEvents();
        state.ResumeTiming();
        view->exportList();
        state.counters["bytes"] = QFileInfo(path).size();
    }
}
BENCHMARK(BM_BrowserCsvTwentyPages)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_AnchorTextStreamTwentyPages(benchmark::State& state)
{
    Engine engine(kPage * kPages);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/out.csv");
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QTextStream out(&file);
        for (const QPosEventInfo& e : engine.events) {
            const QStringList row = cells(e);
            // The browser's visible columns of the simplified page: overview, POS number, time.
            out << '"' << row[0] << "\",\"" << row[3] << "\",\"" << row[4] << "\"\r\n";
        }
        out.flush();
        state.counters["bytes"] = file.size();
    }
}
BENCHMARK(BM_AnchorTextStreamTwentyPages)->Iterations(3)->Unit(benchmark::kMillisecond);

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
