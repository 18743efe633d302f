// The fisheye page inside a running engine root with the real device-settings plugin: the values of
// two streams applied once are stored by the device settings, and after the engine is started again
// on the same settings folder a new page shows them.
#include "config/qfisheyeconfigurationview.h"

#include "devicesettings/qdevicesettingsmessages.h"
#include "fakehux.h"
#include "fakequeue.h"
#include "general/qchannelstatemessages.h"
#include "interfaces/ifdevicesettings.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifpluginmanager.h"
#include "interfaces/ifvideochannelservice.h"
#include "kols/qkolsmessages.h"
#include "app/qapp.h"
#include "qbinio.h"
#include "tasks/qcmdwait.h"
#include "app/qcoreconnectionmanager.h"
#include "qcoreplugindevicesettings.h"
#include "channels/qvideochannelobserver.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QSlider>

#include <functional>
#include <memory>

namespace {

const QString kCamera = QStringLiteral("video..live..0..hux..0");

class RestartHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfApp* coreApp = nullptr;
};

class RoadHost : public QWidget
{
    Q_OBJECT
signals:
    void apply();
};

bool waitUntil(const std::function<bool()>& condition, int msec = 15000)
{
    QDeadlineTimer deadline(msec);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::yieldCurrentThread();
    }
    return true;
}

struct Values
{
    int centerX, centerY, marginX, marginY;
    bool operator==(const Values& o) const
    {
        return centerX == o.centerX && centerY == o.centerY && marginX == o.marginX && marginY == o.marginY;
    }
};

std::ostream& operator<<(std::ostream& out, const Values& v)
{
    return out << v.centerX << "," << v.centerY << "," << v.marginX << "," << v.marginY;
}

// One run of the engine root on the folder, with the device settings of "hux" and a camera of two
// streams on it.
class Engine
{
public:
    explicit Engine(const QString& folder)
    {
        m_app.reset(new QApp(folder,
            { QStringLiteral("hux"), QStringLiteral("-settings_path"), folder + "/settings",
                QStringLiteral("-log_path"), folder + "/logs" },
            QStringLiteral("hux"), false, false));
        registerKolsMessages(m_app->ioManager());
        m_app->pluginManager()->addObject(new QCorePluginDeviceSettings(QStringLiteral("hux"), m_app.get()));
        m_app->pluginManager()->addObject(new QCorePluginDeviceSettingsFactory(m_app.get()));
        m_app->init();
        m_connected = m_app->coreConnectionManager()->connect(QStringLiteral("server1"), QString(), QString());
        m_camera.reset(new QVideoChannelObserver1(&m_queue, m_app.get(), 2, QStringLiteral("hux"), 0));
        m_bound = m_camera->connectEx(m_app->objects(), kCamera);
    }
    ~Engine()
    {
        m_camera->disconnect();
        m_camera.reset();
        m_app->coreConnectionManager()->disconnect();
        m_app->exit();
    }
    bool ready()
    {
        return m_connected && m_bound && waitUntil([&] {
            const QIfPtr<IfDeviceSettings> s = settings();
            return s && s->isConnected();
        });
    }
    IfApp* app() { return m_app.get(); }
    QIfPtr<IfDeviceSettings> settings()
    {
        IfDeviceSettings* raw = nullptr;
        if (!m_app->objects()->object(QStringLiteral("settings..hux"), &raw))
            return {};
        return QIfPtr<IfDeviceSettings>::adopt(raw);
    }
    // The fisheye values the device settings hold for the camera, read with a command queued after
    // every earlier one; empty when there are none.
    QVector<Values> stored()
    {
        IfDeviceSettingsGet* raw = nullptr;
        if (!m_app->ioManager()->create(&raw) || !raw)
            return {};
        const QIfPtr<IfDeviceSettingsGet> get = QIfPtr<IfDeviceSettingsGet>::adopt(raw);
        settings()->send(get.get());
        if (!QCmdWait::execute(get.get(), nullptr, 10000, true) || get->state() != IfCmdBase::Success)
            return {};
        for (const QDeviceSettingsTypeData& entry : get->res().data) {
            for (const QDeviceSettingsItem& item : entry.data) {
                if (item.uuid != qGuidToRfc4122(IfKolsFisheyeSettings::IID))
                    continue;
                QKolsFisheyeSettingsData data;
                QBinIoReader reader(item.data);
                if (!reader.read(data))
                    return {};
                QVector<Values> out;
                for (const QKolsFisheyeStreamSettings& s : data.streamSettings)
                    out << Values { s.centerX, s.centerY, s.marginX, s.marginY };
                return out;
            }
        }
        return {};
    }

private:
    std::unique_ptr<QApp> m_app;
    QFakeManualQueue m_queue;
    std::unique_ptr<QVideoChannelObserver1> m_camera;
    bool m_connected = false;
    bool m_bound = false;
};

Values sliders(const QFisheyeConfigurationView& page)
{
    return { page.xCenterSlider()->value(), page.yCenterSlider()->value(), page.xMarginSlider()->value(),
        page.yMarginSlider()->value() };
}

} // namespace

TEST(FisheyeConfigRestart, AppliedStreamsAreStillThereAfterTheEngineStartsAgain)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    RoadHost host;
    const Values first { 480, 520, 12, 34 };
    const Values second { 100, 900, 7, 0 };
    {
        Engine engine(folder.path());
        ASSERT_TRUE(engine.ready());
        RestartHux hux;
        hux.coreApp = engine.app();
        QFisheyeConfigurationView page(
            &hux, QStringLiteral("FisheyeConfigView.") + kCamera, nullptr, nullptr, QContextData(), &host);
        ASSERT_EQ(page.streamComboBox()->count(), 2);
        page.xCenterSlider()->setValue(first.centerX);
        page.yCenterSlider()->setValue(first.centerY);
        page.xMarginSlider()->setValue(first.marginX);
        page.yMarginSlider()->setValue(first.marginY);
        page.streamComboBox()->setCurrentIndex(1);
        page.xCenterSlider()->setValue(second.centerX);
        page.yCenterSlider()->setValue(second.centerY);
        page.xMarginSlider()->setValue(second.marginX);
        page.yMarginSlider()->setValue(second.marginY);
        EXPECT_TRUE(engine.stored().isEmpty()) << "nothing stored before Apply";
        emit host.apply();
        const QVector<Values> now = engine.stored();
        ASSERT_EQ(now.size(), 4);
        EXPECT_EQ(now[0], first);
        EXPECT_EQ(now[1], second);
    }
    {
        Engine engine(folder.path());
        ASSERT_TRUE(engine.ready());
        const QVector<Values> kept = engine.stored();
        ASSERT_EQ(kept.size(), 4) << "the device settings kept the values over the restart";
        EXPECT_EQ(kept[0], first);
        EXPECT_EQ(kept[1], second);
        // The channel's view of the device settings fills in once they have been read.
        QIfPtr<IfVideoChannel> channel;
        ASSERT_TRUE(engine.app()->objects()->object(kCamera, channel.out()));
        ASSERT_TRUE(waitUntil([&] {
            IfKolsFisheyeSettings* msg = nullptr;
            const bool ok = channel->data(&msg) && msg && msg->data().streamSettings[1].centerY == second.centerY;
            if (msg)
                msg->release();
            return ok;
        }));
        RestartHux hux;
        hux.coreApp = engine.app();
        QFisheyeConfigurationView page(
            &hux, QStringLiteral("FisheyeConfigView.") + kCamera, nullptr, nullptr, QContextData(), &host);
        EXPECT_EQ(sliders(page), first);
        page.streamComboBox()->setCurrentIndex(1);
        EXPECT_EQ(sliders(page), second);
    }
}

#include "qfisheyeconfigurationview_restart_test.moc"
