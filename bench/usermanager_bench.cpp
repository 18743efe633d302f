// The users GUI at scale, each case next to its anchor in the same run:
// - the user manager listing 10 000 users and 2 000 groups from the fake users object, then one
//   filter keystroke ("a" in the user filter), against a QStandardItemModel of the same rows with a
//   QSortFilterProxyModel prefix filter set to the same letter;
// - the binary write and read of a group with 2 000 device entries of 4 types x 64 channels,
//   against QDataStream over the same fields;
// - the group dialog (its access editor) opening that group on a 500-server tree, against
//   QXmlTreeWidget::setContent of that tree alone.

#include "qsetusergroupdialog.h"
#include "qusergroupaccesseditor.h"
#include "qusermanagerview.h"

#include "fakedvrcontroller.h"
#include "userstestkit.h"

#include "devices/qdevicemanager.h"
#include "interfaces/ifobjectproxy.h"
#include "qassert.h"
#include "qbinio.h"
#include "widgets/qxmltreewidget.h"

#include <QtCore/QDataStream>
#include <QtCore/QSortFilterProxyModel>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTableView>
#include <QtXml/QDomDocument>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kUsers = 10000;
constexpr int kGroups = 2000;
constexpr int kDevices = 2000;
constexpr int kServers = 500;
const char* const kTypes[] = { "video", "video.arch", "audio", "input" };

QString login(int i)
{
    static const char* const first[] = { "anna", "boris", "carla", "dmitri", "eva", "filip", "greta", "hugo" };
    return QStringLiteral("%1.%2").arg(QLatin1String(first[i % 8])).arg(i);
}

void fillUsers(FakeUsersObject& users)
{
    for (int g = 1; g <= kGroups; ++g) {
        QUserGroupData group;
        group.id = g;
        group.name = QStringLiteral("Group %1").arg(g);
        group.description = QStringLiteral("Shift %1 of the depot").arg(g % 3);
        users.setGroup(group);
    }
    for (int i = 0; i < kUsers; ++i) {
        QUserData user;
        user.login = login(i);
        user.description = QStringLiteral("Operator %1").arg(i);
        user.groupId = 1 + i % kGroups;
        users.setUser(user);
    }
}

QUserGroupData bigGroup()
{
    QUserGroupData group;
    group.id = 7;
    group.name = QStringLiteral("Everything");
    group.defaultRights = QStringList { "video", "audio" };
    for (int d = 0; d < kDevices; ++d) {
        QUserDeviceData device;
        device.device = QStringLiteral("kols.%1").arg(d % kServers) + (d < kServers ? QString() : QStringLiteral(".%1").arg(d));
        device.defaultRights = false;
        for (const char* type : kTypes) {
            QUserTypeRights rights;
            rights.type = QLatin1String(type);
            for (int c = 0; c < 64; ++c)
                rights.mask << ((c + d) % 3 == 0);
            device.types << rights;
        }
        group.devices << device;
    }
    return group;
}

QString serverTree()
{
    QString tree = QStringLiteral("<item text='All' object='group.root'>");
    for (int s = 0; s < kServers; ++s) {
        if (s % 50 == 0)
            tree += QStringLiteral("%1<item text='Site %2' object='group.s%2'>").arg(s ? "</item>" : "").arg(s / 50);
        tree += QStringLiteral("<item text='Server %1' icon='server' object='kols.%1'/>").arg(s);
    }
    return tree + QStringLiteral("</item></item>");
}

void BM_ManagerListsThenFilters(benchmark::State& state)
{
    UsersEngine engine;
    fillUsers(engine.users);
    if (!engine.bind()) {
        state.SkipWithError("no users object");
        return;
    }
    // The process's first view loads the style, the fonts and the pictures once, which the anchor,
    // without widgets, never pays: it is timed on its own and left out of the mean.
    QElapsedTimer first;
    first.start();
    {
        QUserManagerView view(&engine.hux, QStringLiteral("UserManagerView.") + UsersObject, nullptr, nullptr, {}, nullptr);
    }
    state.counters["first_list_ms"] = first.nsecsElapsed() / 1e6;
    double listed = 0, filtered = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QUserManagerView view(&engine.hux, QStringLiteral("UserManagerView.") + UsersObject, nullptr, nullptr, {}, nullptr);
        listed += timer.nsecsElapsed() / 1e6;
        timer.restart();
        view.userFilter()->setText(QStringLiteral("a"));
        view.filterUsers();
        filtered += timer.nsecsElapsed() / 1e6;
        benchmark::DoNotOptimize(view.usersTable()->model()->rowCount());
    }
    state.counters["list_ms"] = listed / state.iterations();
    state.counters["filter_ms"] = filtered / state.iterations();
}
BENCHMARK(BM_ManagerListsThenFilters)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AnchorStandardModelWithPrefixFilter(benchmark::State& state)
{
    double listed = 0, filtered = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QStandardItemModel users(0, 4);
        QStandardItemModel groups(0, 3);
        for (int g = 1; g <= kGroups; ++g)
            groups.appendRow({ new QStandardItem(QStringLiteral("Group %1").arg(g)), new QStandardItem(QStringLiteral(" ")),
                new QStandardItem(QStringLiteral("Shift %1 of the depot").arg(g % 3)) });
        for (int i = 0; i < kUsers; ++i)
            users.appendRow({ new QStandardItem(login(i)), new QStandardItem(QStringLiteral("Group %1").arg(1 + i % kGroups)),
                new QStandardItem(QStringLiteral("Password")), new QStandardItem(QStringLiteral("Operator %1").arg(i)) });
        QSortFilterProxyModel proxy;
        proxy.setSourceModel(&users);
        benchmark::DoNotOptimize(proxy.rowCount());
        listed += timer.nsecsElapsed() / 1e6;
        timer.restart();
        proxy.setFilterRegularExpression(QRegularExpression(QStringLiteral("^a")));
        benchmark::DoNotOptimize(proxy.rowCount());
        filtered += timer.nsecsElapsed() / 1e6;
    }
    state.counters["list_ms"] = listed / state.iterations();
    state.counters["filter_ms"] = filtered / state.iterations();
}
BENCHMARK(BM_AnchorStandardModelWithPrefixFilter)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GroupBinaryWriteRead(benchmark::State& state)
{
    const QUserGroupData group = bigGroup();
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray written = QBinIoWriter::toBytes(group);
        QUserGroupData read;
        QBinIoReader reader(written);
        if (!reader.read(read) || read.devices.size() != kDevices)
            state.SkipWithError("read failed");
        bytes += written.size();
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_GroupBinaryWriteRead)->Unit(benchmark::kMillisecond);

void writeStream(QDataStream& out, const QUserGroupData& g)
{
    out << g.id << g.name << g.description << g.domain << g.domainAuth << g.domainGroupSid
        << g.domainGroupMatchPriority << g.defaultRights << qint32(g.devices.size());
    for (const QUserDeviceData& d : g.devices) {
        out << d.device << d.defaultRights << d.admin << qint32(d.types.size());
        for (const QUserTypeRights& t : d.types)
            out << t.type << t.mask;
        out << qint32(d.data.size());
    }
    out << qint32(g.data.size());
}

bool readStream(QDataStream& in, QUserGroupData* g)
{
    qint32 devices = 0;
    in >> g->id >> g->name >> g->description >> g->domain >> g->domainAuth >> g->domainGroupSid
        >> g->domainGroupMatchPriority >> g->defaultRights >> devices;
    for (qint32 i = 0; i < devices && in.status() == QDataStream::Ok; ++i) {
        QUserDeviceData d;
        qint32 types = 0, data = 0;
        in >> d.device >> d.defaultRights >> d.admin >> types;
        for (qint32 k = 0; k < types && in.status() == QDataStream::Ok; ++k) {
            QUserTypeRights t;
            in >> t.type >> t.mask;
            d.types << t;
        }
        in >> data;
        g->devices << d;
    }
    qint32 data = 0;
    in >> data;
    return in.status() == QDataStream::Ok;
}

void BM_AnchorGroupDataStream(benchmark::State& state)
{
    const QUserGroupData group = bigGroup();
    qint64 bytes = 0;
    for (auto _ : state) {
        QByteArray written;
        {
            QDataStream out(&written, QIODevice::WriteOnly);
            writeStream(out, group);
        }
        QDataStream in(written);
        QUserGroupData read;
        if (!readStream(in, &read) || read.devices.size() != kDevices)
            state.SkipWithError("read failed");
        bytes += written.size();
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_AnchorGroupDataStream)->Unit(benchmark::kMillisecond);

void BM_AccessEditorOpensTheGroup(benchmark::State& state)
{
    UsersEngine engine;
    engine.users.setGroup(bigGroup());
    FakeDvrControllerPlugins controller;
    controller.m_tree = serverTree();
    engine.app.setPlugins(&controller);
    QDeviceManager devices { nullptr, &engine.registry, nullptr };
    engine.app.setDevices(&devices);
    IfObjectProxy* proxy = nullptr;
    if (!engine.bind() || !engine.registry.object(UsersObject, &proxy) || !proxy) {
        state.SkipWithError("no users object");
        return;
    }
    for (auto _ : state) {
        QSetUserGroupDialog dialog(&engine.hux, proxy, 7, {}, QStringLiteral("kols.1"), true, nullptr);
        const QUserGroupAccessEditor* access = dialog.findChild<QUserGroupAccessEditor*>();
        if (!access || access->devices().size() != kDevices)
            state.SkipWithError("group not loaded");
    }
    proxy->release();
    engine.app.setPlugins(nullptr);
}
BENCHMARK(BM_AccessEditorOpensTheGroup)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AnchorTreeSetContent(benchmark::State& state)
{
    const QString text = serverTree();
    for (auto _ : state) {
        QDomDocument document;
        document.setContent(text);
        QXmlTreeWidget tree;
        tree.setContent(document.documentElement(), true);
        tree.expandAll();
        benchmark::DoNotOptimize(tree.topLevelItemCount());
    }
}
BENCHMARK(BM_AnchorTreeSetContent)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // Trees without an icon manager warn once per row; both sides would pay for the text.
    qSetAssertSink([](const char*, const char*, int) {});
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
