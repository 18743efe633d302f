#include "services/qaudiomicrophonemanager.h"

#include "assertcapture.h"
#include "fakeapp.h"
#include "fakeaudioframe.h"
#include "fakehux.h"
#include "fakequeue.h"
#include "general/qgeneralmessages.h"
#include "interfaces/ifaudiochannelservice.h"
#include "channels/qaudiobackchannel.h"
#include "channels/qaudiochannel.h"
#include "objects/qcoreobjectmanager.h"
#include "tasks/qcoretaskscheduler2.h"
#include "services/qcurrentitem.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "callbacks/qobjectproxyobserver.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QApplication>

#include <mutex>

namespace {

const QString kMicrophone = QStringLiteral("audio..live..0..localAudio..0");
const QString kBack = QStringLiteral("audioback..live..0..cam..0");

class MicHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfTaskScheduler* guiThread() override { return &gui; }
    CurrentItemInterface* current() override { return currentItem; }
    IfApp* coreApp = nullptr;
    CurrentItemInterface* currentItem = nullptr;
    QCoreTaskScheduler2 gui;
};

// The engine's microphone object reduced to its provider: it answers every command at once on a
// thread of its own and keeps "name {request}".
class Microphone
{
public:
    explicit Microphone(IfApp* app) : observer(&queue, QStringLiteral("localAudio")), m_app(app)
    {
        observer.registerHandler<IfCmdBase>(this, &Microphone::onCommand);
    }
    ~Microphone() { observer.disconnect(); }
    bool bind()
    {
        if (!observer.connectEx(m_app->objects(), kMicrophone))
            return false;
        IfAudioChannelService* found = nullptr;
        if (m_app->objects()->object(kMicrophone, &found) && found)
            service = QIfPtr<IfAudioChannelService>::adopt(found);
        return bool(service);
    }
    void onCommand(int, IfCmdBase* cmd)
    {
        auto* full = dynamic_cast<IfCmd*>(cmd);
        QString text = QString::fromLatin1(cmd->name());
        const QJsonObject request = full ? full->requestToJson().toObject() : QJsonObject();
        if (!request.isEmpty())
            text += QLatin1Char(' ') + QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact));
        if (auto* volume = dynamic_cast<IfAudioGetVolume*>(cmd))
            volume->res().volume = 42;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_commands << text;
        }
        cmd->setResult(failing ? false : true);
    }
    QStringList take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        QStringList out = m_commands;
        m_commands.clear();
        return out;
    }
    QFakeThreadQueue queue;
    QObjectProxyObserver observer;
    QIfPtr<IfAudioChannelService> service;
    bool failing = false;

private:
    IfApp* m_app;
    std::mutex m_mutex;
    QStringList m_commands;
};

QByteArray pcm(std::initializer_list<qint16> samples)
{
    QByteArray bytes;
    for (qint16 s : samples) {
        bytes.append(char(quint16(s) & 0xff));
        bytes.append(char(quint16(s) >> 8));
    }
    return bytes;
}

class MicrophoneManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerGeneralMessages(&messages);
        messages.init(&app);
        app.setIoManager(&messages);
        app.setObjects(&registry);
        ASSERT_TRUE(registry.registerObject(
            "audio", QIfPtr<IfObjectFactory>(new QObjectFactory<QAudioChannel>(&app)).get()));
        ASSERT_TRUE(registry.registerObject(
            "audioback", QIfPtr<IfObjectFactory>(new QObjectFactory<QAudioBackChannel>(&app)).get()));
        hux.coreApp = &app;
        hux.currentItem = &current;
        ASSERT_TRUE(mic.bind());
    }
    void TearDown() override
    {
        mic.observer.disconnect();
        messages.exit();
    }

    FakeApp app;
    QIoManager messages;
    QCoreObjectManager registry;
    Microphone mic { &app };
    MicHux hux;
    QCurrentItem current { &hux, nullptr };
};

} // namespace

TEST_F(MicrophoneManagerTest, TalkBackFollowsTheCurrentItemsBackChannel)
{
    QAudioMicrophoneManager manager(&hux);
    ASSERT_TRUE(manager.isLocalMicrophoneAvailable());
    EXPECT_TRUE(manager.sessionId().startsWith(QStringLiteral("mic_")));
    EXPECT_EQ(manager.sessionId().size(), 4 + 32);
    QSignalSpy changed(&manager, &QAudioMicrophoneManager::backChannelChanged);

    current.setBackChannel(kBack);
    EXPECT_EQ(manager.backChannel(), kBack);
    EXPECT_EQ(mic.take(), QStringList({ QStringLiteral(R"(AudioSetAudioChannel {"channelId":"%1","mode":0,"sessionId":"%2"})")
                                            .arg(kBack, manager.sessionId()) }));
    EXPECT_EQ(changed.count(), 1);
    manager.setBackChannel(kBack);
    EXPECT_TRUE(mic.take().isEmpty()) << "the same id sends nothing";
    EXPECT_EQ(changed.count(), 1);

    current.setBackChannel(QString());
    EXPECT_EQ(mic.take(), QStringList({ R"(AudioSetAudioChannel {"channelId":"","mode":0,"sessionId":""})" }))
        << "an empty id sends no session";
    EXPECT_TRUE(manager.backChannel().isEmpty());
    EXPECT_EQ(changed.count(), 2);

    QAudioMicrophoneManager other(&hux);
    EXPECT_NE(other.sessionId(), manager.sessionId());
}

TEST_F(MicrophoneManagerTest, LevelMonitoringStopsTalkingAndMeasuresFrames)
{
    QAudioMicrophoneManager manager(&hux);
    current.setBackChannel(kBack);
    mic.take();
    QSignalSpy levels(&manager, &QAudioMicrophoneManager::audioLevelChanged);
    manager.setLevelMonitoring(true);
    EXPECT_TRUE(manager.isLevelMonitoring());
    EXPECT_TRUE(current.backChannel().isEmpty()) << "monitoring clears the current back channel";
    EXPECT_TRUE(manager.backChannel().isEmpty());
    EXPECT_EQ(mic.take().size(), 1);
    EXPECT_TRUE(mic.service->isRawActive());

    for (const QByteArray& data : { pcm({ 0, 16384, -100 }), pcm({ 0, 0 }), pcm({ 0, -32768, 0 }) }) {
        mic.service->sendRawFrame(FakeAudioFrame::create(IfFrame::RawAudio, 8000, data).get());
    }
    for (int i = 0; i < 50 && levels.count() < 3; ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(levels.count(), 3);
    EXPECT_EQ(levels.at(0).at(0).toInt(), 50);
    EXPECT_EQ(levels.at(1).at(0).toInt(), 0);
    EXPECT_EQ(levels.at(2).at(0).toInt(), 0) << "-32768 does not count";
    EXPECT_EQ(manager.audioLevel(), 0);
    manager.setLevelMonitoring(false);
    EXPECT_FALSE(mic.service->isRawActive());
}

TEST_F(MicrophoneManagerTest, TalkBackStopsWhenTheConnectionGoesDownAndAtTheClosingButNotAtDestruction)
{
    QCurrentItem* item = &current;
    {
        QAudioMicrophoneManager manager(&hux);
        current.setBackChannel(kBack);
        mic.take();
        manager.onConnectionStateChanged(false);
        EXPECT_EQ(mic.take(), QStringList({ R"(AudioSetAudioChannel {"channelId":"","mode":0,"sessionId":""})" }));
        EXPECT_TRUE(manager.backChannel().isEmpty());
        EXPECT_TRUE(item->backChannel().isEmpty()) << "the current item's back channel is cleared";
        current.setBackChannel(kBack);
        mic.take();
        manager.closing();
        EXPECT_EQ(mic.take(), QStringList({ R"(AudioSetAudioChannel {"channelId":"","mode":0,"sessionId":""})" }))
            << "the closing stops talk-back";
        EXPECT_TRUE(manager.backChannel().isEmpty());
        current.setBackChannel(kBack);
        mic.take();
    }
    EXPECT_TRUE(mic.take().isEmpty()) << "a destructor sends no command";
}

TEST_F(MicrophoneManagerTest, CommandsAndAMissingMicrophone)
{
    QAudioMicrophoneManager manager(&hux);
    EXPECT_EQ(manager.volume(), 42);
    manager.setVolume(7);
    EXPECT_TRUE(manager.setDevice(QStringLiteral("hw:1")));
    EXPECT_TRUE(manager.setLocalPlayEnabled(true));
    for (int i = 0; i < 100 && mic.take().isEmpty(); ++i)
        QCoreApplication::processEvents();

    mic.observer.disconnect();
    QAssertCapture asserts;
    EXPECT_FALSE(manager.isLocalMicrophoneAvailable());
    manager.setBackChannel(kBack);
    EXPECT_TRUE(manager.backChannel().isEmpty());
    QAudioMicrophoneManager late(&hux);
    EXPECT_TRUE(asserts.contains(QStringLiteral("Q_LOG(isLocalMicrophoneAvailable())")));

    FakeApp bare;
    hux.coreApp = &bare;
    QAudioMicrophoneManager none(&hux);
    EXPECT_TRUE(asserts.contains(QStringLiteral(
        "Q_VERIFYL(app->core()->objects()->object(app->core()->devices()->channelObject(backChannelInfo), "
        "&m_microphone))")));
    EXPECT_FALSE(none.isLocalMicrophoneAvailable());
    EXPECT_EQ(none.volume(), 0);
    EXPECT_TRUE(none.devices().isEmpty());
    hux.coreApp = &app;
}
