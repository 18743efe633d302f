// The layout catalogue over a recording server of the fake Kols server, reached through the real
// Kols connection: its camera mask makes the server's pages, which are stored and, once stored, win
// over a changed camera count.
#include "interfaces/connectionmanagerinterface.h"
#include "fakeapp.h"
#include "fakecmdline.h"
#include "fakeconnectionmanager.h"
#include "fakehux.h"
#include "fakekolsserver.h"
#include "fakelog.h"
#include "fakeobjectmanager.h"
#include "fakesettings.h"
#include "general/qcmdservermessages.h"
#include "general/qgeneralmessages.h"
#include "guitestkit.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifpluginmanager.h"
#include "kols/qkolsmessages.h"
#include "messagetestkit.h"
#include "nettesting.h"
#include "noplugins.h"
#include "services/qapplog.h"
#include "app/qcmdline.h"
#include "devices/qdevicemanager.h"
#include "layouts/qdvrgridlayoutmanager.h"
#include "layouts/qgridlayoutsettings.h"
#include "objects/qiomanager.h"
#include "qkolsconnection.h"
#include "qmediaframeallocator.h"
#include "qnetworksocketfactory.h"
#include "services/settings/qsettingsglobal.h"
#include "services/settings/qsettingsmanager.h"
#include "requiretool.h"

#include "catalogueconnection.h"

#include <gtest/gtest.h>

#include <QtCore/QStandardPaths>

using namespace kols;

namespace {

const QString kDevice = QStringLiteral("kols.1");

class KolsCatalogueHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    CmdLineInterface* cmdLine() override { return options.get(); }
    ConnectionManagerInterface* connection() override { return signalsSource; }
    IfApp* coreApp = nullptr;
    std::unique_ptr<QCmdLine> options;
    ConnectionManagerInterface* signalsSource = nullptr;
};

class CatalogueThroughKols : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fake.start()) << "python3 or the fake server is missing";
        fake.setSpin([this] { loop.io.run_for(std::chrono::milliseconds(2)); });
        registerGeneralMessages(&io);
        registerCmdServerMessages(&io);
        registerKolsMessages(&io);
        app.setCmdLine(&options);
        app.setLog(&log);
        app.setFrameAllocator(&allocator);
        app.setIoManager(&io);
        app.setObjects(&objects);
        app.setDevices(&devices);
        app.setPlugins(&plugins);
        app.setConnectionManager(&connections);
        io.init(&app);
        objects.setCreateOnLookup(true);
        IfDeviceInfo* created = nullptr;
        ASSERT_TRUE(devices.device(kDevice, &created));
        device = QIfPtr<IfDeviceInfo>::adopt(created);
        server = fake.address();

        QSettingsGlobal::setSaveDelay(5);
        appLog.bind(&log);
        settingsManager = std::make_unique<QSettingsManager>();
        settingsManager->setLog(&appLog);
        settingsManager->init(home.settingsPath());
        settingsManager->connect("site");
        hux.coreApp = &app;
        hux.appLog = &appLog;
        hux.settingsManager = settingsManager.get();
        hux.signalsSource = &loadSignals;
        hux.options = std::make_unique<QCmdLine>(home.path(), QStringList { QStringLiteral("hux") });
    }
    void TearDown() override
    {
        if (catalogue) {
            emit loadSignals.saveSettings();
            catalogue.reset();
        }
        settingsManager.reset();
        QSettingsGlobal::setSaveDelay(QSettingsGlobal::DefaultSaveDelay);
        connection.reset();
        loop.spin(20);
        io.exit();
    }
    // Connects with that camera mask and waits until the device shows that many cameras.
    void connectWith(int cameraMask, int cameras)
    {
        connection.reset();
        fake.configure(QStringLiteral("operator"), QStringLiteral("secret"), 0,
            { { "protocolVersion", 5 }, { "subProtocol", 30 }, { "cameraMask", cameraMask }, { "archiveMask", 0 },
                { "serverName", "North DVR" } });
        connection = std::make_unique<QKolsConnection>(device.get(), &app, server, &loop.scheduler, &factory,
            kolsSettings.get(), timing);
        ASSERT_TRUE(fake.waitFor([&] {
            return connection->statusText() == QLatin1String("Connected")
                && device->mask(QStringLiteral("video")).count(true) == cameras && device->isOnline();
        }));
    }
    QStringList storedItems()
    {
        std::unique_ptr<GlobalSettingsInterface> root(settingsManager->globalSettings(QStringLiteral("layoutManager")));
        std::unique_ptr<GlobalSettingsInterface> sub(root->subgroup(QStringLiteral("layoutGroup_kols_1")));
        return sub->value(QStringLiteral("layoutItems")).toStringList();
    }
    QStringList pages() const
    {
        QStringList ids;
        const QDomElement server = catalogue->layoutTree()->firstChildElement();
        for (QDomElement e = server.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            ids << e.attribute("object");
        return ids;
    }

    FakeKolsServer fake;
    QNetTestLoop loop;
    FakeApp app;
    FakeCmdLine options;
    FakeLog log;
    QMediaFrameAllocator allocator;
    QIoManager io;
    FakeObjectManager objects;
    NoPlugins plugins;
    FakeConnectionManager connections;
    QDeviceManager devices { &loop.scheduler, &objects, nullptr };
    QIfPtr<IfDeviceInfo> device;
    QIfPtr<FakeSettings> kolsSettings { new FakeSettings(QStringLiteral("kols.1")) };
    QNetworkSocketFactory factory { &log, &io, &loop.scheduler, loop.io };
    QKolsServerAddress server;
    QKolsTiming timing;
    std::unique_ptr<QKolsConnection> connection;

    GuiTestHome home;
    QAppLog appLog;
    std::unique_ptr<QSettingsManager> settingsManager;
    CatalogueConnection loadSignals;
    KolsCatalogueHux hux;
    std::unique_ptr<QDvrGridLayoutManager> catalogue;
};

} // namespace

TEST_F(CatalogueThroughKols, TheServersPagesAppearAreStoredAndThenWinOverANewCameraCount)
{
    if (QStandardPaths::findExecutable("xmllint").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xmllint not installed";
    connectWith(3, 2);
    catalogue = std::make_unique<QDvrGridLayoutManager>(&hux);
    catalogue->init(home.path());
    emit loadSignals.loadSettings();
    const QStringList two = { "layout.grid1x1.l1.kols.1", "layout.grid1x1.l2.kols.1", "layout.grid2x2c4.l3.kols.1" };
    EXPECT_EQ(catalogue->layoutTree()->firstChildElement().attribute("object"), "layoutGroup.kols.1");
    EXPECT_EQ(pages(), two);
    QGridLayoutSettings* both = catalogue->layoutSettings("layout.grid2x2c4.l3.kols.1");
    EXPECT_EQ(both->view(0), "video..live..0..kols.1..0");
    EXPECT_EQ(both->view(1), "video..live..0..kols.1..1");
    EXPECT_EQ(both->view(2), QString());

    // Stored: one well-formed "item" per page, and the whole tree is well-formed too.
    const QStringList stored = storedItems();
    ASSERT_EQ(stored.size(), 3);
    QList<QByteArray> texts;
    for (const QString& entry : stored)
        texts << entry.toUtf8();
    QDomDocument tree;
    QDomNode node = tree.appendChild(tree.createElement("layouts"));
    catalogue->appendLayoutTree(node);
    EXPECT_EQ(node.firstChildElement().attribute("text"), "DVRs");
    texts << tree.toByteArray();
    const MessageTestKit::ToolResult lint = MessageTestKit::runXmllint(texts);
    EXPECT_EQ(lint.exitCode, 0) << lint.output.toStdString() << texts.join('|').toStdString();
    EXPECT_TRUE(stored[2].contains("object=\"layout.grid2x2c4.l3.kols.1\""));

    // Five cameras now: the stored list wins, on the device's change and on the next load alike.
    connectWith(31, 5);
    ASSERT_TRUE(fake.waitFor([&] { return pages() == two; }, 2000));
    emit loadSignals.saveSettings();
    emit loadSignals.loadSettings();
    EXPECT_EQ(pages(), two);
    EXPECT_FALSE(catalogue->contains("layout.grid3x3c9.l3.kols.1"));
}

