// The preset editor on an ONVIF camera's video channel, through the real ONVIF plugin and the fake
// camera: the camera's preset names become the channel's preset list (numbered by position, as the
// plugin's preset commands count them), and a name added or removed in the editor reaches the camera
// and comes back as the channel's next list.
#include "qptzpresetlisteditview.h"

#include "fakesettings.h"
#include "kolsguikit.h"
#include "onvifengine.h"
#include "qhardwarevideochannelhelper.h"
#include "qonvifmediachannels.h"
#include "widgets/qdevicetreewidget.h"

#include <gtest/gtest.h>

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeWidgetItemIterator>

namespace {

const QString kHardwareId = QStringLiteral("onvif.1");

QStringList itemsOf(QDeviceTreeWidget* tree)
{
    QStringList out;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        out << static_cast<QXmlTreeWidgetItem*>(*it)->object() + QLatin1Char('|') + (*it)->text(0);
    return out;
}

class OnvifPresetEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!onviftest::haveTools())
            HUX_SKIP_WITHOUT_TOOL() << "python3-gi with GStreamer's RTSP server, or curl, is missing";
        ASSERT_TRUE(m_camera.start(true));
        ASSERT_TRUE(m_engine.start());
        ASSERT_TRUE(m_engine.addDevice(kHardwareId));
        const QJsonObject p1 { { "token", "P1" }, { "name", "Main" }, { "video_source", "VS1" },
            { "encoder", "E1" }, { "uri", "/h264" }, { "ptz", "N1" } };
        m_camera.control({ { "action", "device" }, { "video_sources", QJsonArray { "VS1" } },
            { "profiles", QJsonArray { p1 } },
            { "ptz_nodes",
                QJsonObject { { "N1",
                    QJsonObject { { "pan", QJsonArray { -1, 1 } }, { "tilt", QJsonArray { -1, 1 } },
                        { "zoom", QJsonArray { 0, 1 } }, { "max_presets", 5 } } } } },
            { "presets",
                QJsonObject { { "P1",
                    QJsonArray { QJsonArray { "A", "Door" }, QJsonArray { "B", "<b>Gate</b>" } } } } } });
        m_engine.run([this] {
            m_media = new QOnvifMediaChannels(m_engine.app(), m_engine.manager(), m_settings.get(),
                m_engine.scheduler(), m_engine.context());
            QOnvifCameraData data;
            data.hardwareId = kHardwareId;
            data.address = QStringLiteral("127.0.0.1");
            data.login = QStringLiteral("admin");
            data.password = QStringLiteral("secret");
            data.rtspPort = m_camera.rtspPort();
            QStringList services;
            for (int i = 0; i < 10; ++i)
                services << QString();
            services[0] = m_camera.url();
            services[2] = m_camera.url(QStringLiteral("/onvif/media_service"));
            services[4] = m_camera.url(QStringLiteral("/onvif/ptz_service"));
            m_media->setDevice(data, services);
            m_media->startDiscovery();
        });
        ASSERT_TRUE(onviftest::waitUntil([&] {
            return m_engine.get<bool>([&] {
                return m_media->videoHelper(0) && m_media->videoHelper(0)->isStarted()
                    && m_media->ptzNodes().value("N1").maxPresets == 5;
            });
        }));
        m_channel = m_engine.get<QString>([&] { return m_media->videoHelper(0)->channelObject(); });
        hux.coreApp = m_engine.app();
    }
    void TearDown() override
    {
        if (m_media)
            m_engine.run([this] { delete m_media; });
        m_media = nullptr;
        m_engine.stop();
    }
    QString preset(int n) const { return QStringLiteral("PtzPreset.recall.%1.").arg(n) + m_channel; }
    // Waits, with the GUI's queue running, until the editor lists exactly these items.
    bool lists(QPtzPresetListEditView& view, const QStringList& items)
    {
        return waitUntil([&] { return itemsOf(view.presetWidget()) == items; }, 20000);
    }

    ScriptedHooks hooks;
    onviftest::FakeOnvifCamera m_camera;
    onviftest::Engine m_engine;
    QIfPtr<FakeSettings> m_settings { new FakeSettings(kHardwareId) };
    QOnvifMediaChannels* m_media = nullptr;
    QString m_channel;
    KolsGuiHux hux;
};

} // namespace

TEST_F(OnvifPresetEditor, TheCamerasNamesAreListedAndANameAddedOrRemovedComesBackFromTheCamera)
{
    QPtzPresetListEditView view(&hux, "PtzPresetListEditView." + m_channel, nullptr, nullptr, QContextData());
    ASSERT_TRUE(lists(view, { preset(0) + "|Door", preset(1) + "|<b>Gate</b>" }))
        << itemsOf(view.presetWidget()).join(' ').toStdString();

    // The camera stores a new preset where it stands; the number typed is not the camera's to take.
    hooks.dialogs = [](QDialog* d) {
        auto* dialog = qobject_cast<QSetPresetNameDialog*>(d);
        if (!dialog)
            return int(QDialog::Rejected);
        dialog->presetEdit()->setText(QStringLiteral("7"));
        dialog->nameEdit()->setText(QStringLiteral("Hall"));
        return int(QDialog::Accepted);
    };
    view.addPreset();
    ASSERT_TRUE(onviftest::waitUntil([&] { return !m_camera.bodies("SetPreset").isEmpty(); }));
    EXPECT_TRUE(m_camera.bodies("SetPreset").value(0).contains(">Hall<"))
        << m_camera.bodies("SetPreset").value(0).toStdString();
    EXPECT_TRUE(lists(view, { preset(0) + "|Door", preset(1) + "|<b>Gate</b>", preset(2) + "|Hall" }))
        << itemsOf(view.presetWidget()).join(' ').toStdString();

    // Removed by position: the first is the camera's token "A", and the others move up.
    view.presetWidget()->setSelectedObject(preset(0));
    ASSERT_EQ(view.currentPreset(), 0);
    view.removePreset();
    ASSERT_TRUE(onviftest::waitUntil([&] { return !m_camera.bodies("RemovePreset").isEmpty(); }));
    EXPECT_TRUE(m_camera.bodies("RemovePreset").value(0).contains(">A<"))
        << m_camera.bodies("RemovePreset").value(0).toStdString();
    EXPECT_TRUE(lists(view, { preset(0) + "|<b>Gate</b>", preset(1) + "|Hall" }))
        << itemsOf(view.presetWidget()).join(' ').toStdString();

    // An editor opened later reads the channel's kept list at once.
    QPtzPresetListEditView later(
        &hux, "PtzPresetListEditView." + m_channel, nullptr, nullptr, QContextData());
    EXPECT_EQ(
        itemsOf(later.presetWidget()), (QStringList { preset(0) + "|<b>Gate</b>", preset(1) + "|Hall" }));
}
