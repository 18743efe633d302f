// The plugin: its name and cast, the factory it registers, the reload on the connection's
// loadSettings(), nothing drawn before the first load, and the store outliving exit while a layer
// still uses it.

#include "qhuxpluginoverlay.h"

#include "ifapp.h"
#include "overlaykit.h"
#include "qoverlayimagestore.h"
#include "interfaces/connectionmanagerinterface.h"

#include <QtCore/QSettings>

using namespace OverlayKit;

namespace {

// The GUI connection manager as far as the plugin uses it: the signal loadSettings().
class Connection : public QObject, public ConnectionManagerInterface
{
    Q_OBJECT

public:
    bool isConnected() const override { return true; }
    ConnectionState state() const override { return ConnectionState(); }
    QString id() const override { return {}; }
    bool isServerConnection() const override { return false; }
    int lastError() const override { return 0; }
    bool syncSettings() const override { return false; }
    bool isCentralServerAdmin() const override { return false; }
    int settingsLoadResult() const override { return 1; }
    bool saveSystemSettings(QWidget*) override { return false; }
    QString reason() const override { return {}; }
    bool connect(const QString&, const QString&) override { return false; }
    bool connect(const QString&, const QString&, const QString&, int, const QString&, const QString&) override { return false; }
    bool disconnect() override { return false; }
    bool disconnect(const QString&) override { return false; }
    bool closeAllDialogsAndDisconnect() override { return false; }
    bool closeAllDialogsAndDisconnect(const QString&) override { return false; }

signals:
    void loadSettings();
};

class PluginTest : public Fixture
{
};

} // namespace

TEST_F(PluginTest, TheFactoryGivesLayersThatDrawOnlyAfterTheSettingsLoad)
{
    {
        QSettings ini(iniPath(), QSettings::IniFormat);
        ini.setValue("overlayImage/video.0..dvr1", picture("p.png", QSize(8, 8)));
    }
    QHuxPluginOverlay plugin;
    EXPECT_EQ(plugin.objectName(), QStringLiteral("Overlay"));
    EXPECT_EQ(plugin.qt_metacast("com.vesko.Hux.HuxPluginInterface/1.0"),
        static_cast<void*>(static_cast<HuxPluginInterface*>(&plugin)));
    ASSERT_TRUE(plugin.initialize(QString(), &hux));
    ASSERT_EQ(hux.factoryImpl.factories.size(), 1u);
    EXPECT_EQ(hux.factoryImpl.factories[0].first, 34);
    VideoLayerFactoryInterface* factory = hux.factoryImpl.factories[0].second;

    Display d({ QRect(0, 0, 100, 100) }, { "video.0..dvr1" });
    EXPECT_EQ(factory->create(&hux, nullptr, &d.display), nullptr) << "no layer without a widget";
    std::unique_ptr<VideoLayerInterface> layer(factory->create(&hux, &d.widget, &d.display));
    ASSERT_TRUE(layer);
    layer->areasChanged();
    layer->render();
    EXPECT_TRUE(d.renderer.rgbMade.empty()) << "before the first loadSettings()";

    plugin.loadSettings();
    layer->areasChanged();
    layer->render();
    // Decoded on the store's own thread: drawn at the first render after it arrived.
    ASSERT_TRUE(plugin.store()->waitForDecodes(30000));
    layer->render();
    EXPECT_EQ(d.renderer.rgbMade.size(), 1u);

    // exit drops the plugin's share only: the layer keeps drawing from the store.
    QWeakPointer<QOverlayImageStore> weak = plugin.store();
    plugin.exit();
    EXPECT_FALSE(plugin.store());
    plugin.loadSettings();
    ASSERT_TRUE(weak.toStrongRef());
    layer->resized();
    layer->render();
    EXPECT_EQ(d.renderer.rgbMade.size(), 2u);
    layer->stop();
    layer.reset();
    // The display factory owns the layer factory and its share.
    for (auto& f : hux.factoryImpl.factories)
        delete f.second;
    hux.factoryImpl.factories.clear();
    EXPECT_FALSE(weak.toStrongRef()) << "gone with the last share";
}

TEST_F(PluginTest, TheConnectionsLoadSettingsReloadsTheStore)
{
    Connection connection;
    hux.connectionManager = &connection;
    QHuxPluginOverlay plugin;
    ASSERT_TRUE(plugin.initialize(QString(), &hux));
    {
        QSettings ini(iniPath(), QSettings::IniFormat);
        ini.setValue("overlayImage/video.3..dvr1", picture("p.png", QSize(8, 8)));
    }
    EXPECT_TRUE(plugin.store()->paths().isEmpty());
    emit connection.loadSettings();
    EXPECT_EQ(plugin.store()->paths().keys(), QStringList { "video.3..dvr1" });
    plugin.exit();
}

#include "qhuxpluginoverlay_test.moc"
