// The local archive's storage view filled from 64 devices x 64 recorded channels and 32 paths, then
// 60 status polls answered by a status object on a thread of its own; next to a bare QTreeWidget and
// QTableWidget filled with the same items and given the same 60 answers' texts in the same run. The
// CPU column is the GUI thread's time (a poll's wait for the answer does not count).

#include "archive/qarchivemessages.h"
#include "fakeapp.h"
#include "fakehux.h"
#include "fakeioprovider.h"
#include "interfaces/iconmanagerinterface.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "qarchivestorageview.h"
#include "qarchiveviewsupport.h"
#include "tasks/qcoretaskscheduler2.h"
#include "widgets/qxmltreewidget.h"

#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeWidget>
#include <QtXml/QDomDocument>

#include <benchmark/benchmark.h>

namespace {

constexpr int kDevices = 64;
constexpr int kChannels = 64;
constexpr int kPaths = 32;
constexpr int kPolls = 60;

QString channelList()
{
    QString xml = QStringLiteral("<item text=\"Video\" icon=\"video\">");
    for (int d = 0; d < kDevices; ++d) {
        xml += QStringLiteral("<item text=\"DVR %1\" icon=\"dvr\">").arg(d);
        for (int c = 0; c < kChannels; ++c)
            xml += QStringLiteral(
                "<item text=\"Camera %1\" icon=\"camera\" object=\"video..arch..1..kols.%2..%1\"/>")
                       .arg(c)
                       .arg(d);
        xml += QStringLiteral("</item>");
    }
    return xml + QStringLiteral("</item>");
}

QStringList paths()
{
    QStringList out;
    for (int i = 0; i < kPaths; ++i)
        out << QStringLiteral("/srv/archive/disk%1").arg(i);
    return out;
}

QList<qint64> sizes()
{
    QList<qint64> out;
    for (int i = 0; i < kPaths; ++i)
        out << qint64(i) * 1536;
    return out;
}

QArchiveGetStatusRes answer(int n)
{
    QArchiveGetStatusRes res;
    res.isOpen = true;
    res.status = QStringLiteral("Archive open");
    res.path = QStringLiteral("/srv/archive");
    res.archiveSize = qint64(n + 1) << 30;
    res.time1 = 1767000000000 - qint64(n) * 3600000;
    res.freePercent = n % 100;
    return res;
}

// One icon for every name, as a loaded icon set hands out shared icons.
class Icons : public IconManagerInterface
{
public:
    Icons()
    {
        QPixmap p(16, 16);
        p.fill(Qt::darkGray);
        m_icon = QIcon(p);
    }
    QStringList iconNames() override { return {}; }
    void addImage(const QString&, const QImage&) override { }
    void setIconAlias(const QString&, const QString&) override { }
    void removeIconAlias(const QString&) override { }
    QString iconAlias(const QString&) override { return {}; }
    QIcon icon(const QString&, int = 0) override { return m_icon; }
    QIcon icon(const QString&, int, int) override { return m_icon; }
    QPixmap pixmap(const QString&, int = 0, int = 0) override { return m_icon.pixmap(16, 16); }
    QIcon m_icon;
};

Icons& icons()
{
    static Icons* i = new Icons;
    return *i;
}

// The engine side: the message registry, an object registry making real proxies, and the status
// object's provider on a thread of its own, answering each poll with the next state.
struct Engine
{
    FakeApp app;
    QIoManager io;
    QCoreObjectManager registry;
    QThread thread;
    QCoreTaskScheduler2* queue = nullptr;
    std::unique_ptr<FakeIoProvider> status;
    std::atomic<int> polls { 0 };
    FakeHux hux;

    Engine()
    {
        registerArchiveMessages(&io);
        io.init(&app);
        app.setName(QStringLiteral("hux"));
        app.setIoManager(&io);
        app.setObjects(&registry);
        registry.registerObject(
            "object", QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&app)).get());
        thread.start();
        queue = new QCoreTaskScheduler2;
        queue->moveToThread(&thread);
        status.reset(new FakeIoProvider(queue));
        status->setReply([this](IfMsgBase* message) {
            IfArchiveGetStatus* poll = nullptr;
            if (message->queryInterface(IfArchiveGetStatus::IID, reinterpret_cast<void**>(&poll)) && poll) {
                poll->res() = answer(polls++);
                poll->setResult(true);
                poll->release();
            }
        });
        status->bind(&registry, QStringLiteral("object.archive.local.status..hux"));
        hux.coreApp = &app;
        hux.iconManager = &icons();
    }
    ~Engine()
    {
        status.reset();
        QMetaObject::invokeMethod(
            queue, [this] { delete queue; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
        io.exit();
    }
};

Engine& engine()
{
    static Engine* e = new Engine;
    return *e;
}

void BM_StorageViewFillAndPolls(benchmark::State& state)
{
    const QString channels = channelList();
    const QStringList p = paths();
    const QList<qint64> s = sizes();
    for (auto _ : state) {
        QArchiveStorageView view(&engine().hux,
            QStringLiteral("ArchiveStorageView.object.archive.local.storage..hux"), nullptr, nullptr, {});
        view.timer()->stop();
        view.fillPaths(p, s);
        view.fillChannels(channels);
        for (int n = 0; n < kPolls; ++n)
            view.refreshStatus();
        benchmark::DoNotOptimize(view.treeWidget()->topLevelItemCount());
    }
    state.SetItemsProcessed(state.iterations() * (kDevices * kChannels + kPaths));
}
BENCHMARK(BM_StorageViewFillAndPolls)->Unit(benchmark::kMillisecond)->UseRealTime();

// The anchor: the same items in bare widgets, the same texts set directly.
void BM_BareTreeAndTableSameItems(benchmark::State& state)
{
    const QStringList p = paths();
    const QList<qint64> s = sizes();
    for (auto _ : state) {
        QWidget host;
        QTableWidget table(0, 2, &host);
        QTreeWidget tree(&host);
        QLabel size(&host), duration(&host), text(&host);
        QProgressBar bar(&host);
        for (int i = 0; i < kPaths; ++i) {
            table.insertRow(i);
            table.setItem(i, 0, new QTableWidgetItem(p.at(i)));
            auto* item = new QTableWidgetItem(QArchiveViewSupport::pathSizeText(s.at(i)));
            item->setData(Qt::UserRole, s.at(i));
            table.setItem(i, 1, item);
        }
        auto* root = new QTreeWidgetItem(&tree, { QStringLiteral("Video") });
        root->setIcon(0, icons().icon(QStringLiteral("video")));
        for (int d = 0; d < kDevices; ++d) {
            auto* device = new QTreeWidgetItem(root, { QStringLiteral("DVR %1").arg(d) });
            device->setIcon(0, icons().icon(QStringLiteral("dvr")));
            for (int c = 0; c < kChannels; ++c)
                (new QTreeWidgetItem(device, { QStringLiteral("Camera %1").arg(c) }))
                    ->setIcon(0, icons().icon(QStringLiteral("camera")));
        }
        tree.expandAll();
        for (int n = 0; n < kPolls; ++n) {
            const QArchiveGetStatusRes res = answer(n);
            text.setText(res.status);
            size.setText(QArchiveViewSupport::storageSizeText(res.archiveSize));
            duration.setText(QArchiveViewSupport::storageDurationText(res.time1, 1767000000000));
            bar.setValue(QArchiveViewSupport::usedPercent(res.freePercent));
        }
        benchmark::DoNotOptimize(tree.topLevelItemCount());
    }
    state.SetItemsProcessed(state.iterations() * (kDevices * kChannels + kPaths));
}
BENCHMARK(BM_BareTreeAndTableSameItems)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
