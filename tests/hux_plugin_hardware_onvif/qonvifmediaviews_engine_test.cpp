// The camera and audio views on the real media channels of one camera, against the fake ONVIF
// camera: the picture ranges and presets the camera reports, presets added by name and removed by
// position, and an audio encoder change, each read back from the requests the camera recorded.
#include "qonvifcameraconfigview.h"
#include "qonvifchannelconfigviews.h"

#include "fakehux.h"
#include "fakesettings.h"
#include "hardwareguikit.h"
#include "onvifengine.h"
#include "qhardwareaudiobackchannelhelper.h"
#include "qhardwarevideochannelhelper.h"
#include "qhuxutils.h"
#include "qonvifmediachannels.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTreeWidget>

using namespace onviftest;

namespace {

const QString kHardwareId = QStringLiteral("onvif.1");

class MediaHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfApp* coreApp = nullptr;
};

class OnvifMediaViewsEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!haveTools())
            HUX_SKIP_WITHOUT_TOOL() << "python3-gi with GStreamer's RTSP server, or curl, is missing";
        QCmdDialog::setDelays(20, 5);
        ASSERT_TRUE(m_camera.start(true));
        ASSERT_TRUE(m_engine.start());
        ASSERT_TRUE(m_engine.addDevice(kHardwareId));
        QJsonObject p1 { { "token", "P1" }, { "name", "Main" }, { "video_source", "VS1" },
            { "encoder", "E1" }, { "uri", "/h264" }, { "ptz", "N1" }, { "audio_source", "AS1" },
            { "audio_encoder", "AE1" } };
        m_camera.control({ { "action", "device" }, { "video_sources", QJsonArray { "VS1" } },
            { "audio_sources", QJsonArray { QJsonObject { { "token", "AS1" }, { "channels", 1 } } } },
            { "profiles", QJsonArray { p1 } },
            { "audio_encoders", QJsonObject { { "AE1", QJsonObject { { "bitrate", 64 } } } } },
            { "imaging",
                QJsonObject { { "VS1",
                    QJsonObject { { "options", QJsonObject { { "Brightness", QJsonArray { 0, 100 } } } },
                        { "settings", QJsonObject { { "Brightness", 40 } } },
                        { "continuous", QJsonArray { -1, 1 } } } } } },
            { "ptz_nodes",
                QJsonObject { { "N1",
                    QJsonObject { { "pan", QJsonArray { -1, 1 } }, { "tilt", QJsonArray { -1, 1 } },
                        { "zoom", QJsonArray { 0, 1 } }, { "relative", true }, { "absolute", true },
                        { "max_presets", 5 } } } } },
            { "encoders", QJsonObject { { "E1", QJsonObject { { "quality", "4.5" } } } } },
            { "presets",
                QJsonObject {
                    { "P1", QJsonArray { QJsonArray { "A", "a" }, QJsonArray { "B", "b" } } } } } });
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
            services[3] = m_camera.url(QStringLiteral("/onvif/imaging_service"));
            services[4] = m_camera.url(QStringLiteral("/onvif/ptz_service"));
            m_media->setDevice(data, services);
            m_media->startDiscovery();
        });
        ASSERT_TRUE(waitUntil([&] {
            return !m_camera.bodies("GetPresets").isEmpty() && !m_camera.bodies("GetNode").isEmpty();
        }));
        ASSERT_TRUE(waitUntil([&] {
            return m_engine.get<bool>([&] {
                return m_media->videoHelper(0) && m_media->audioHelper(0)
                    && m_media->videoSources().value(0).imagingConfig.brightnessRange.max == 100000
                    && m_media->ptzNodes().contains("N1");
            });
        }));
        settle();
        m_hux.coreApp = m_engine.app();
        // The channels are connected to no DVR channel: their name commands fail, each with a box,
        // which is closed; a preset name asked for is given.
        m_answers.setInterval(5);
        QObject::connect(&m_answers, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                box->button(QMessageBox::Ok)->click();
            if (auto* dialog = qobject_cast<QInputDialog*>(modal)) {
                dialog->setTextValue(m_presetName);
                dialog->accept();
            }
        });
        m_answers.start();
    }
    void TearDown() override
    {
        QHuxUtils::setSelectionMenuRunner(nullptr);
        if (m_media)
            m_engine.run([this] { delete m_media; });
        m_media = nullptr;
        m_engine.stop();
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
    }
    void settle()
    {
        int last = -1;
        for (int i = 0; i < 100; ++i) {
            const int n = m_camera.requests().size();
            if (n == last)
                return;
            last = n;
            QThread::msleep(300);
        }
    }

    FakeOnvifCamera m_camera;
    Engine m_engine;
    QIfPtr<FakeSettings> m_settings { new FakeSettings(QStringLiteral("onvif.1")) };
    QOnvifMediaChannels* m_media = nullptr;
    MediaHux m_hux;
    QTimer m_answers;
    QString m_presetName;
};

} // namespace

TEST_F(OnvifMediaViewsEngineTest, TheCameraViewShowsTheCamerasRangesAndPresetsAndChangesThem)
{
    const QString video = m_engine.get<QString>([&] { return m_media->videoHelper(0)->channelObject(); });
    QOnvifCameraConfigView view(
        &m_hux, "OnvifCameraConfigView." + video, nullptr, nullptr, QContextData(), nullptr);
    EXPECT_EQ(view.stream(0).profile->currentText(), "Main");
    EXPECT_EQ(view.slider(QOnvifCameraConfigView::Brightness)->maximum(), 100000);
    EXPECT_EQ(view.slider(QOnvifCameraConfigView::Brightness)->singleStep(), 390);
    EXPECT_EQ(view.slider(QOnvifCameraConfigView::Brightness)->value(), 40000);
    ASSERT_EQ(view.presetList()->topLevelItemCount(), 2);
    EXPECT_EQ(view.presetList()->topLevelItem(1)->text(1), "b");

    // Added by name; removed by the row's position, which the engine turns into the camera's token.
    m_presetName = QStringLiteral("Gate");
    view.addPreset();
    ASSERT_TRUE(waitUntil([&] { return !m_camera.bodies("SetPreset").isEmpty(); }));
    EXPECT_TRUE(m_camera.bodies("SetPreset").value(0).contains(">Gate<"))
        << m_camera.bodies("SetPreset").value(0).toStdString();
    view.presetList()->setCurrentItem(view.presetList()->topLevelItem(1));
    view.removePreset();
    ASSERT_TRUE(waitUntil([&] { return !m_camera.bodies("RemovePreset").isEmpty(); }));
    EXPECT_TRUE(m_camera.bodies("RemovePreset").value(0).contains(">B<"))
        << m_camera.bodies("RemovePreset").value(0).toStdString();

    // A moved slider reaches the camera in its own units.
    view.slider(QOnvifCameraConfigView::Brightness)->setValue(60000);
    view.applyChanges();
    ASSERT_TRUE(waitUntil([&] { return !m_camera.bodies("SetImagingSettings").isEmpty(); }));
    EXPECT_TRUE(m_camera.bodies("SetImagingSettings").value(0).contains("<tt:Brightness>60</tt:Brightness>"));
}

TEST_F(OnvifMediaViewsEngineTest, TheAudioViewsTtlChangeReachesTheCameraWithTheEncoderAsRead)
{
    const QString audio = m_engine.get<QString>([&] { return m_media->audioHelper(0)->channelObject(); });
    QOnvifAudioConfigView view(
        &m_hux, "OnvifAudioConfigView." + audio, nullptr, nullptr, QContextData(), nullptr);
    EXPECT_EQ(view.soundEdit()->text(), "Mono");
    EXPECT_EQ(view.bitrateEdit()->text(), "64");
    view.multicastTtlBox()->setValue(12);
    view.applyChanges();
    ASSERT_TRUE(waitUntil([&] { return !m_camera.bodies("SetAudioEncoderConfiguration").isEmpty(); }));
    const QString body = m_camera.bodies("SetAudioEncoderConfiguration").value(0);
    EXPECT_TRUE(body.contains("<tt:TTL>12</tt:TTL>")) << body.toStdString();
    EXPECT_TRUE(body.contains("AE1")) << body.toStdString();
}
