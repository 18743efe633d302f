#include "lprkit.h"
#include "messageboxcloser.h"
#include "qhuxpluginlpr.h"
#include "qlpreventsgenerator.h"
#include "qlprimagecache.h"
#include "qlprliveview.h"
#include "qgenericviewfactory.h"

#include "interfaces/connectionmanagerinterface.h"

#include <QtCore/QRegularExpression>
#include <gtest/gtest.h>

using namespace lprkit;

namespace {

// The connection manager reduced to its signal.
class Connection : public QObject, public ConnectionManagerInterface
{
    Q_OBJECT

public:
    bool isConnected() const override { return connected; }
    ConnectionState state() const override { return ConnectionState(); }
    QString id() const override { return {}; }
    bool isServerConnection() const override { return false; }
    int lastError() const override { return 0; }
    bool syncSettings() const override { return false; }
    bool isCentralServerAdmin() const override { return false; }
    int settingsLoadResult() const override { return 0; }
    bool saveSystemSettings(QWidget*) override { return false; }
    QString reason() const override { return {}; }
    bool connect(const QString&, const QString&) override { return false; }
    bool connect(const QString&, const QString&, const QString&, int, const QString&, const QString&) override
    {
        return false;
    }
    bool disconnect() override { return false; }
    bool disconnect(const QString&) override { return false; }
    bool closeAllDialogsAndDisconnect() override { return false; }
    bool closeAllDialogsAndDisconnect(const QString&) override { return false; }
    void report(bool value)
    {
        connected = value;
        emit connectionStateChanged(value);
    }
    bool connected = false;

signals:
    void connectionStateChanged(bool connected);
};

struct PluginFixture : ::testing::Test
{
    LprBench bench;
    Connection connection;
    QHuxPluginLpr plugin;

    PluginFixture()
    {
        bench.hux.connectionManager = &connection;
        EXPECT_TRUE(plugin.initialize(QString(), &bench.hux));
    }
    ~PluginFixture() override { plugin.exit(); }
};

} // namespace

TEST_F(PluginFixture, RegistersCategoryAndViews)
{
    EXPECT_EQ(plugin.objectName(), QStringLiteral("Lpr"));
    EXPECT_NE(plugin.imageCache(), nullptr);
    ViewManagerInterface* views = &bench.hux.viewManager;
    for (const char* name : { "LprLiveView", "ParkedCarsView", "LprBrowserView" }) {
        bench.hux.current.setDevice(Device);
        QWidget* view = views->createView(nullptr, QLatin1String(name), nullptr, nullptr, QContextData());
        EXPECT_NE(view, nullptr) << name;
        delete view;
    }
}

// The configuration pages and the scheduler dialogs are made by name only: no category, text or
// flags, so that no chooser offers them.
TEST_F(PluginFixture, RegistersThePagesAndDialogsByNameOnly)
{
    QViewManager& views = bench.hux.viewManager;
    const struct
    {
        const char* name;
        const char* className;
    } rows[] = {
        { "LprConfigView.object.lpr.config..srv.1", "QLprConfigurationView" },
        { "NumberOkConfigView.object.lpr.config..srv.1", "QNumberOkConfigView" },
        { "LprSchedulerEventConfig", "QLprSchedulerEventConfigView" },
        { "LprSchedulerActionConfig", "QLprSchedulerActionConfigView" },
    };
    for (const auto& row : rows) {
        const QString key = QString::fromLatin1(row.name).section(QLatin1Char('.'), 0, 0);
        EXPECT_TRUE(views.hasFactory(key)) << row.name;
        EXPECT_FALSE(views.hasFlags(key, 1)) << row.name;
        EXPECT_TRUE(views.viewText(key).isEmpty()) << row.name;
        BoxCloser closer; // a page reads its server at once; this one does not answer
        QWidget* view = views.createView(nullptr, QLatin1String(row.name), nullptr, nullptr, QContextData());
        ASSERT_NE(view, nullptr) << row.name;
        EXPECT_STREQ(view->metaObject()->className(), row.className);
        delete view;
    }
}

TEST_F(PluginFixture, CategoryAlreadyPresent)
{
    // A second plugin finds the category present and still reports success.
    QHuxPluginLpr second;
    EXPECT_TRUE(second.initialize(QString(), &bench.hux));
    second.exit();
}

TEST_F(PluginFixture, GeneratorOnlyForTheValueOne)
{
    const QVariant values[] = { QVariant(), 0, 2, QStringLiteral("true"), QStringLiteral(" 1x") };
    for (const QVariant& v : values) {
        if (v.isValid())
            bench.hux.cmdLine.values.insert(QStringLiteral("lpr.generateRandomEvents"), v);
        connection.report(true);
        EXPECT_EQ(plugin.generator(), nullptr) << v.toString().toStdString();
        connection.report(false);
    }
    connection.report(false); // a disconnection without a generator does nothing
    bench.hux.cmdLine.values.insert(QStringLiteral("lpr.generateRandomEvents"), QStringLiteral("1"));
    connection.report(true);
    EXPECT_NE(plugin.generator(), nullptr);
    connection.report(false);
    EXPECT_EQ(plugin.generator(), nullptr);
}

// The GUI's parameters: the command line beats hux.ini, as the program's parameter holder merges them.
TEST_F(PluginFixture, CommandLineOneBeatsIniZero)
{
    bench.hux.cmdLine.values.insert(QStringLiteral("lpr.generateRandomEvents"), 0);
    connection.report(true);
    EXPECT_EQ(plugin.generator(), nullptr);
    connection.report(false);
    bench.hux.cmdLine.values.insert(QStringLiteral("lpr.generateRandomEvents"), 1);
    connection.report(true);
    EXPECT_NE(plugin.generator(), nullptr);
}

namespace {

// The local device "hux" with a test plate object, as the generator's tests need it.
struct GeneratorFixture : ::testing::Test
{
    LprBench bench;
    std::unique_ptr<FakeIoProvider> local;

    GeneratorFixture()
    {
        bench.loadSchema(QStringLiteral("hux"), LprBench::schema());
        local = std::make_unique<FakeIoProvider>(&bench.providerQueue, QStringLiteral("hux"));
        local->bind(&bench.registry, QStringLiteral("object.lpr..hux"));
        bench.settle();
        local->clear();
    }
    ~GeneratorFixture() override { local.reset(); }
    QList<QLprEvent> posted()
    {
        bench.providerQueue.waitIdle();
        QList<QLprEvent> out;
        for (const auto& n : local->receivedOf<IfLprEventNotify>())
            out << n->data().event;
        return out;
    }
};

} // namespace

TEST_F(GeneratorFixture, FirstAfterFiveSecondsThenOneToTen)
{
    const qint64 start = bench.mainThread.now();
    auto generator = std::make_unique<QLprEventsGenerator>(&bench.app, QStringLiteral("hux"), 12345);
    EXPECT_TRUE(generator->hasProxy());
    bench.mainThread.advance(4999);
    EXPECT_TRUE(posted().isEmpty());
    bench.mainThread.advance(1);
    ASSERT_EQ(posted().size(), 1);
    qint64 last = bench.mainThread.now() - start;
    EXPECT_EQ(last, 5000);
    int seen = 1;
    const QRegularExpression shape(QStringLiteral("^(GA|GD|GKS|GWE|GPU|GSP|GKA|GBY|GDA) "
                                                  "(45665|9897A|346AF|3N854|7TT13|65891|90656|90571)$"));
    for (int step = 0; step < 200; ++step) {
        bench.mainThread.advance(1000);
        const int count = posted().size();
        if (count == seen)
            continue;
        ASSERT_EQ(count, seen + 1);
        seen = count;
        const qint64 at = bench.mainThread.now() - start;
        EXPECT_GE(at - last, 1000);
        EXPECT_LE(at - last, 10000);
        last = at;
    }
    const QList<QLprEvent> events = posted();
    EXPECT_GT(events.size(), 15);
    EXPECT_FALSE(generator->warned());
    for (const QLprEvent& e : events) {
        EXPECT_TRUE(shape.match(e.licenceNo).hasMatch()) << e.licenceNo.toStdString();
        EXPECT_GE(e.source, 0);
        EXPECT_LE(e.source, 4);
        EXPECT_GE(e.direction, 0);
        EXPECT_LE(e.direction, 2);
        EXPECT_GE(e.screenshots.size(), 1);
        EXPECT_LE(e.screenshots.size(), 4);
        EXPECT_FALSE(QImage::fromData(e.plateImg).isNull());
        EXPECT_EQ(QImage::fromData(e.plateImg).size(), QSize(260, 60));
        EXPECT_EQ(QImage::fromData(e.screenshots.first()).size(), QSize(400, 300));
    }
}

TEST_F(GeneratorFixture, SameSeedSamePlates)
{
    QStringList runs[2];
    for (auto& run : runs) {
        local->clear();
        auto generator = std::make_unique<QLprEventsGenerator>(&bench.app, QStringLiteral("hux"), 7);
        bench.mainThread.advance(60000);
        for (const QLprEvent& e : posted())
            run << QStringLiteral("%1/%2/%3/%4").arg(e.licenceNo).arg(e.source).arg(e.direction).arg(e.screenshots.size());
    }
    EXPECT_FALSE(runs[0].isEmpty());
    EXPECT_EQ(runs[0], runs[1]);
}

TEST_F(GeneratorFixture, DestroyedWithATickDuePostsNothing)
{
    auto generator = std::make_unique<QLprEventsGenerator>(&bench.app, QStringLiteral("hux"), 3);
    bench.mainThread.advance(5000);
    ASSERT_EQ(posted().size(), 1);
    generator.reset();
    bench.mainThread.advance(20000);
    EXPECT_EQ(posted().size(), 1);
}

TEST_F(GeneratorFixture, WithoutAPlateObjectItPostsNothing)
{
    local.reset();
    auto generator = std::make_unique<QLprEventsGenerator>(&bench.app, QStringLiteral("nowhere"), 3);
    bench.mainThread.advance(30000); // keeps ticking, posting nothing
    EXPECT_GT(bench.mainThread.timedCount(), 0);
    EXPECT_TRUE(generator->warned());
}

TEST_F(GeneratorFixture, UnboundObjectGetsNothing)
{
    local->unbind();
    bench.settle();
    local->clear();
    auto generator = std::make_unique<QLprEventsGenerator>(&bench.app, QStringLiteral("hux"), 3);
    bench.mainThread.advance(30000);
    EXPECT_TRUE(posted().isEmpty());
    EXPECT_TRUE(generator->warned());
}

#include "qhuxpluginlpr_test.moc"
