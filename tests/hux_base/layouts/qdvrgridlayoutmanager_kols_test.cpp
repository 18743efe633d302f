// The layout catalogue over a recording server of the fake Kols server, reached through the real
// Kols connection: its camera mask makes the server's pages, which are stored and, once stored, win
// over a changed camera count.
#include "interfaces/connectionmanagerinterface.h"
#include "fakehux.h"
#include "guitestkit.h"
#include "kolsenginekit.h"
#include "messagetestkit.h"
#include "services/qapplog.h"
#include "app/qcmdline.h"
#include "layouts/qdvrgridlayoutmanager.h"
#include "layouts/qgridlayoutsettings.h"
#include "services/settings/qsettingsglobal.h"
#include "services/settings/qsettingsmanager.h"
#include "requiretool.h"

#include "catalogueconnection.h"

#include <gtest/gtest.h>

#include <QtCore/QStandardPaths>

using namespace kols;

namespace {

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

class CatalogueThroughKols : public KolsEngineKit
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startEngine({}, WithNoPlugins | WithConnectionManager));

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
        KolsEngineKit::TearDown();
    }
    // Connects with that camera mask and waits until the device shows that many cameras.
    void connectWith(int cameraMask, int cameras)
    {
        ASSERT_NO_FATAL_FAILURE(login(loginReply(cameraMask)));
        ASSERT_TRUE(fake.waitFor([&] {
            return isConnected() && device->mask(QStringLiteral("video")).count(true) == cameras && device->isOnline();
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

