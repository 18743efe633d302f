// Talk-back to an ONVIF camera in a running engine: the camera is added through the ONVIF plugin's
// registry, and its profile with an audio output makes the plugin publish a back channel. The
// microphone manager sends the private PulseAudio server's sine source there through the current
// item; the fake camera's RTSP back channel records the PCMU it receives.
#include "libavappmakers.h"
#include "services/qaudiomicrophonemanager.h"

#include "audioroadkit.h"
#include "fakehux.h"
#include "fakeuser.h"
#include "interfaces/ifaudiobackchannel.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifpluginmanager.h"
#include "hardware/qhardwaremessages.h"
#include "onvif/qonvifmessages.h"
#include "onvifbackchannelkit.h"
#include "pulseaudioserver.h"
#include "app/qapp.h"
#include "app/qappmakers.h"
#include "qaudiobackmixerfactory.h"
#include "tasks/qcmdwait.h"
#include "app/qcoreconnectionmanager.h"
#include "qcorepluginaudiomicrophone.h"
#include "qcorepluginhardwaremanager.h"
#include "qcorepluginhardwareonvif.h"
#include "qcorepluginnetworkhttp.h"
#include "qcorepluginnetworkrtsp.h"
#include "tasks/qcoretaskscheduler2.h"
#include "services/qcurrentitem.h"
#include "objects/qiomanager.h"
#include "requiretool.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

#include <cmath>
#include <memory>

namespace {

class TalkBackToAnOnvifCamera : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        m_pulse = QPulseAudioServer::shared(&error);
        if (!m_pulse)
            HUX_SKIP_WITHOUT_TOOL() << error.toStdString();
        if (!onviftest::haveTools())
            HUX_SKIP_WITHOUT_TOOL() << "python3-gi with GStreamer's RTSP server, or curl, is missing";
        ASSERT_TRUE(m_engine.start(1, {}, [](QApp* app) {
            return app->pluginManager()->addObject(new QCorePluginAudioMicrophone(QStringLiteral("localAudio"), 0));
        }));
        m_app = m_engine.app();
        m_admin = QIfPtr<FakeUser>(new FakeUser);
        m_admin->allowAccess(QStringLiteral("hux"));
        m_admin->setAdmin(QStringLiteral("hux"));
        m_hux.coreApp = m_app;
        m_hux.currentItem = &m_current;
    }

    QString recording() const { return m_engine.recording(0); }
    bool sineInRecording() const { return sineInUlawRecording(recording()); }
    bool waitFor(const std::function<bool()>& condition, QDeadlineTimer deadline)
    {
        return OnvifBackChannelEngine::waitFor(condition, deadline);
    }

    QPulseAudioServer* m_pulse = nullptr;
    OnvifBackChannelEngine m_engine;
    QApp* m_app = nullptr;
    QIfPtr<FakeUser> m_admin;
    EngineHux m_hux;
    QCurrentItem m_current { &m_hux, nullptr };
};

} // namespace

TEST_F(TalkBackToAnOnvifCamera, TheMicrophonesSineIsRecordedThroughThePluginsBackChannel)
{
    // The plugin publishes the back channel once the camera's profiles are in.
    const QString back = m_engine.addTalker(0, m_admin.get());
    ASSERT_FALSE(back.isEmpty()) << "the camera publishes no back channel";
    IfAudioBackChannel* raw = nullptr;
    ASSERT_TRUE(m_app->objects()->object(back, &raw) && raw) << qPrintable(back);
    const QIfPtr<IfAudioBackChannel> channel = QIfPtr<IfAudioBackChannel>::adopt(raw);

    QAudioMicrophoneManager microphone(&m_hux);
    ASSERT_TRUE(microphone.isLocalMicrophoneAvailable());
    m_current.setBackChannel(back);
    EXPECT_EQ(microphone.backChannel(), back);
    // The deadline only catches a hang: the microphone's first block opens its session and makes the
    // plugin start the camera's back-channel stream; the camera records silence until the sine comes.
    QDeadlineTimer deadline(60000);
    EXPECT_TRUE(waitFor([&] { return microphone.isBackChannelActive(); }, deadline));
    EXPECT_TRUE(waitFor([&] { return channel->hasSession(microphone.sessionId()); }, deadline))
        << qPrintable(channel->sessionData().sessions.join(QLatin1Char(' ')));
    EXPECT_TRUE(waitFor([&] { return sineInRecording(); }, deadline))
        << "recorded " << QFileInfo(recording()).size() << " bytes";
    // The plugin's stream asked the camera for its ONVIF back channel.
    bool backChannelSetup = false;
    for (const QJsonValue& r : m_engine.camera(0).control({ { "action", "rtsp" } }).value("rtsp").toArray()) {
        const QJsonObject request = r.toObject();
        backChannelSetup |= request.value("method") == QLatin1String("SETUP")
            && request.value("path").toString().startsWith(QLatin1String("/backchannel"))
            && request.value("require").toString().contains(QLatin1String("backchannel"));
    }
    EXPECT_TRUE(backChannelSetup) << "no SETUP of /backchannel requiring the back channel";

    // Unselected: talk-back ends, and the back channel loses the microphone's session.
    m_current.setBackChannel(QString());
    EXPECT_TRUE(microphone.backChannel().isEmpty());
    EXPECT_FALSE(microphone.isBackChannelActive());
    EXPECT_TRUE(waitFor([&] { return !channel->hasSession(microphone.sessionId()); }, QDeadlineTimer(30000)))
        << qPrintable(channel->sessionData().sessions.join(QLatin1Char(' ')));
}
