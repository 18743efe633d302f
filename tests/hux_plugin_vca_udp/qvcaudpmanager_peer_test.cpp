// The UDP analytics manager of the fake recorder through the server connection: the recorder's
// schema names the object, the device client mirrors it, and the four commands cross the command
// socket: the configuration read, the analysed set replaced whole, a channel read and written and
// kept as sent, a failing command changing nothing. Then the channel controller reads and saves a
// channel through the same mirror.

#include "channels/qchannelinfo.h"
#include "dialogs/qcmddialog.h"
#include "fakehux.h"
#include "fakevcaudpmanager.h"
#include "kolsmirrorpeer.h"
#include "messageboxcloser.h"
#include "qjsontextwriter.h"
#include "qvcaudpchannelcontroller.h"
#include "vca/qvcamessages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

QVcaUdpChannelInfo analysedChannel(int number, const QString& text)
{
    QVcaUdpChannelInfo info;
    info.videoChannel = number;
    info.engineId = number;
    info.configuration = text;
    QVcaUdpClass person;
    person.id = 0;
    person.name = QStringLiteral("Person");
    person.minArea = 5;
    person.maxArea = 20;
    info.classes << person;
    return info;
}

QVcaUdpGetChannelConfigRes configOf(int number)
{
    QVcaUdpGetChannelConfigRes c;
    c.channelInfo = analysedChannel(number, QStringLiteral("configured"));
    c.channelInfo.calibration.height = 975;
    QVcaUdpZone zone = newVcaUdpZone();
    zone.id = 0;
    zone.name = QStringLiteral("Door");
    zone.color.r = 255;
    for (const auto& p : { qMakePair(1000, 1000), qMakePair(9000, 1000), qMakePair(5000, 9000) }) {
        QVcaUdpPoint point;
        point.x = p.first;
        point.y = p.second;
        zone.points << point;
    }
    c.zones << zone;
    QVcaUdpRule rule;
    rule.type = 1;
    rule.name = QStringLiteral("Door - Enter");
    QVcaUdpTrackingObject object;
    object.id = 0;
    object.exclude = true;
    rule.trackingObjects << object;
    rule.dataEx.dirStartAngle = -2690;
    rule.dataEx.colorIndex = -1;
    c.rules << rule;
    return c;
}

QByteArray textOf(const QVcaUdpGetChannelConfigRes& c) { return toJsonText(c); }

class VcaUdpPeer : public KolsMirrorPeer
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(connect(registerVcaMessages, QStringLiteral("Depot")));
        ASSERT_NO_FATAL_FAILURE(sendSchema(FakeVcaUdpKols::schema()));
        ASSERT_NO_FATAL_FAILURE(mirrorObject(FakeVcaUdpKols::objectName()));
    }
    // The connection's loop runs on a thread of its own while the GUI side waits in its command dialog.
    template <class F> void withLoopThread(F&& f)
    {
        std::atomic<bool> stop { false };
        std::thread runner([&] {
            while (!stop)
                loop.io.run_for(std::chrono::milliseconds(2));
        });
        f();
        stop = true;
        runner.join();
    }
};

} // namespace

TEST_F(VcaUdpPeer, TheManagerKeepsTheSetAndEachChannelAsLastSent)
{
    EXPECT_EQ(mirrorName, QStringLiteral("object.vca.udpManager..kols.1"));
    QVcaUdpVideoChannel gate;
    gate.number = 0;
    gate.name = QStringLiteral("Gate");
    QVcaUdpVideoChannel yard;
    yard.number = 1;
    yard.name = QStringLiteral("Yard");
    ASSERT_TRUE(FakeVcaUdpKols::setState(fake, { gate, yard }, { analysedChannel(1, "kept") }));

    auto get = make<IfVcaUdpGetConfiguration>();
    ASSERT_EQ(run(get.get()), 1);
    ASSERT_EQ(get->res().availableChannels.size(), 2);
    EXPECT_EQ(get->res().availableChannels.at(1).name, "Yard");
    ASSERT_EQ(get->res().channels.size(), 1);
    EXPECT_EQ(toJsonText(get->res().channels.first()), toJsonText(analysedChannel(1, "kept")));

    // The set is replaced whole, in the order sent.
    auto set = make<IfVcaUdpSetChannels>();
    set->req().channels = { analysedChannel(0, "new"), analysedChannel(1, "kept") };
    ASSERT_EQ(run(set.get()), 1);
    FakeVcaUdpKols::Snapshot s = FakeVcaUdpKols::state(fake);
    ASSERT_TRUE(s.ok);
    ASSERT_EQ(s.channels.size(), 2);
    EXPECT_EQ(toJsonText(s.channels.at(0)), toJsonText(analysedChannel(0, "new")));

    // A channel written is read back exactly as sent; an unknown camera is refused.
    auto update = make<IfVcaUdpUpdateChannelConfig>();
    const QVcaUdpGetChannelConfigRes config = configOf(1);
    update->req().videoChannel = 1;
    update->req().channelInfo = config.channelInfo;
    update->req().zones = config.zones;
    update->req().rules = config.rules;
    ASSERT_EQ(run(update.get()), 1);
    auto read = make<IfVcaUdpGetChannelConfig>();
    read->req().videoChannel = 1;
    ASSERT_EQ(run(read.get()), 1);
    EXPECT_EQ(textOf(read->res()), textOf(config));
    EXPECT_EQ(textOf(FakeVcaUdpKols::state(fake).configs.value(1)), textOf(config));
    auto unknown = make<IfVcaUdpGetChannelConfig>();
    unknown->req().videoChannel = 5;
    EXPECT_EQ(run(unknown.get()), 2);
}

TEST_F(VcaUdpPeer, AFailingCommandChangesNothing)
{
    struct Case
    {
        const char* command;
        int status;
    };
    const Case cases[] = { { "VcaUdpSetChannels", 7 }, { "VcaUdpUpdateChannelConfig", 9 },
        { "VcaUdpGetChannelConfig", 4 }, { "VcaUdpGetConfiguration", 5 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(FakeVcaUdpKols::setState(fake, {}, { analysedChannel(1, "kept") }, { { 1, configOf(1) } },
            { { QString::fromLatin1(c.command), c.status } }));
        auto set = make<IfVcaUdpSetChannels>();
        set->req().channels = { analysedChannel(0, "new") };
        auto update = make<IfVcaUdpUpdateChannelConfig>();
        update->req().videoChannel = 2;
        update->req().zones = configOf(2).zones;
        auto read = make<IfVcaUdpGetChannelConfig>();
        read->req().videoChannel = 1;
        auto get = make<IfVcaUdpGetConfiguration>();
        const QString name = QString::fromLatin1(c.command);
        EXPECT_EQ(run(set.get()), name == "VcaUdpSetChannels" ? c.status : 1);
        EXPECT_EQ(run(update.get()), name == "VcaUdpUpdateChannelConfig" ? c.status : 1);
        EXPECT_EQ(run(read.get()), name == "VcaUdpGetChannelConfig" ? c.status : 1);
        EXPECT_EQ(run(get.get()), name == "VcaUdpGetConfiguration" ? c.status : 1);
        const FakeVcaUdpKols::Snapshot s = FakeVcaUdpKols::state(fake);
        ASSERT_TRUE(s.ok);
        ASSERT_EQ(s.channels.size(), 1);
        EXPECT_EQ(s.channels.first().configuration, name == "VcaUdpSetChannels" ? "kept" : "new");
        EXPECT_EQ(s.configs.contains(2), name != "VcaUdpUpdateChannelConfig");
        EXPECT_EQ(s.configs.value(1).zones.size(), 1);
    }
}

TEST_F(VcaUdpPeer, TheControllerReadsAndSavesAChannelThroughTheMirror)
{
    // Configured, not analysed: the read still answers it.
    ASSERT_TRUE(FakeVcaUdpKols::setState(fake, {}, {}, { { 1, configOf(1) } }));
    FakeHux hux;
    hux.coreApp = &app;
    QCmdDialog::setDelays(20, 5);
    BoxCloser boxes;
    QVcaUdpChannelController controller(&hux);
    const QString channel = QChannelInfo(QStringLiteral("kols.1"), QStringLiteral("video"), 1, -1).name();
    QList<QVcaUdpZone> zones;
    withLoopThread([&] { zones = controller.zones(channel); });
    ASSERT_EQ(zones.size(), 1);
    EXPECT_EQ(zones.first().name, "Door");
    EXPECT_EQ(controller.calibration(channel).height, 975);

    QVcaUdpZone line = newVcaUdpZone();
    line.polygon = false;
    line.name = QStringLiteral("Line");
    controller.addZone(channel, line);
    EXPECT_EQ(line.id, 1);
    int saved = 0;
    QObject::connect(&controller, &QVcaUdpChannelController::vcaChannelSaved, [&] { ++saved; });
    withLoopThread([&] { controller.saveChannel(channel); });
    EXPECT_EQ(saved, 1);
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.boxes.join("\n").toStdString();
    const FakeVcaUdpKols::Snapshot s = FakeVcaUdpKols::state(fake);
    ASSERT_TRUE(s.ok);
    ASSERT_EQ(s.configs.value(1).zones.size(), 2);
    EXPECT_EQ(s.configs.value(1).zones.at(1).name, "Line");
    EXPECT_FALSE(s.configs.value(1).zones.at(1).polygon);
}
