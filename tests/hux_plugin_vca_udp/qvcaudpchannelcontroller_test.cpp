// The channel controller against fake UDP analytics managers of two servers: one read per channel
// and no cached failure, the smallest unused zone id, the signal order of the zone selection,
// rule renumbering, what a save sends and when it says so, and the cache emptied at a disconnect.

#include "qjsontextwriter.h"
#include "vcaudpkit.h"

#include <functional>

namespace {

QVcaUdpGetChannelConfigRes storedConfig(int number)
{
    QVcaUdpGetChannelConfigRes config;
    config.channelInfo.videoChannel = number;
    config.channelInfo.engineId = 4;
    config.channelInfo.configuration = QStringLiteral("engine text");
    config.channelInfo.calibration.height = 1234;
    config.channelInfo.calibration.tilt = 17;
    config.channelInfo.calibration.fov = 55;
    config.channelInfo.calibration.metric = false;
    config.zones << vcaZone(0, "Door", { { 100, 100 }, { 5000, 100 }, { 5000, 5000 } })
                 << vcaZone(3, "Line", { { 0, 0 }, { 10000, 10000 } });
    config.zones[1].polygon = false;
    QVcaUdpRule rule;
    rule.id = 0;
    rule.type = 1;
    rule.zoneId = 3;
    rule.name = QStringLiteral("Door - Enter");
    config.rules << rule;
    return config;
}

// What each lazy getter answers, as one comparable text.
struct Getter
{
    const char* name;
    std::function<QByteArray(QVcaUdpChannelController&, const QString&)> read;
};

const Getter getters[] = {
    { "channelInfo",
        [](QVcaUdpChannelController& c, const QString& ch) { return toJsonText(c.channelInfo(ch)); } },
    { "calibration",
        [](QVcaUdpChannelController& c, const QString& ch) { return toJsonText(c.calibration(ch)); } },
    { "zones",
        [](QVcaUdpChannelController& c, const QString& ch) {
            QByteArray out;
            for (const QVcaUdpZone& z : c.zones(ch))
                out += toJsonText(z);
            return out;
        } },
    { "rules",
        [](QVcaUdpChannelController& c, const QString& ch) {
            QByteArray out;
            for (const QVcaUdpRule& r : c.rules(ch))
                out += toJsonText(r);
            return out;
        } },
};

QByteArray expectedOf(const char* getter, const QVcaUdpGetChannelConfigRes& config)
{
    const QString name = QString::fromLatin1(getter);
    if (name == "channelInfo")
        return toJsonText(config.channelInfo);
    if (name == "calibration")
        return toJsonText(config.channelInfo.calibration);
    QByteArray out;
    if (name == "zones")
        for (const QVcaUdpZone& z : config.zones)
            out += toJsonText(z);
    else
        for (const QVcaUdpRule& r : config.rules)
            out += toJsonText(r);
    return out;
}

} // namespace

TEST_F(VcaUdpTest, EveryGetterReadsAChannelOnceAndFromItsOwnServer)
{
    for (const Getter& getter : getters) {
        SCOPED_TRACE(getter.name);
        controller.reset(new QVcaUdpChannelController(&hux));
        for (int server : { 1, 2 })
            manager(server).setChannelConfig(2, storedConfig(2 + server));
        const QList<int> before1 = manager(1).channelReads();
        const QList<int> before2 = manager(2).channelReads();

        EXPECT_EQ(getter.read(*controller, vcaChannel(2, 2)), expectedOf(getter.name, storedConfig(4)));
        EXPECT_EQ(getter.read(*controller, vcaChannel(2, 2)), expectedOf(getter.name, storedConfig(4)));
        EXPECT_EQ(getter.read(*controller, vcaChannel(2, 1)), expectedOf(getter.name, storedConfig(3)));
        // One read per channel, with the camera number, from the server of the channel.
        EXPECT_EQ(manager(2).channelReads(), before2 + QList<int> { 2 });
        EXPECT_EQ(manager(1).channelReads(), before1 + QList<int> { 2 });
        EXPECT_TRUE(controller->isCached(vcaChannel(2, 2)));
    }
}

TEST_F(VcaUdpTest, AFailedReadAnswersTheClearedRecordAndIsTriedAgain)
{
    struct Case
    {
        const char* what;
        std::function<void(VcaUdpTest&)> breakIt;
        QString channel;
        QString boxTitle;
    };
    const Case cases[] = {
        { "status 5", [](VcaUdpTest& t) { t.manager().setFailure(FakeVcaUdpManager::GetChannelConfig, 5); },
            vcaChannel(1), QStringLiteral("VcaUdpGetChannelConfig") },
        // Camera 7 is neither analysed nor configured: the fake refuses it.
        { "unknown camera", [](VcaUdpTest&) {}, vcaChannel(7), QStringLiteral("VcaUdpGetChannelConfig") },
        // No manager object on server 3: the proxy answers that the destination does not exist.
        { "unreachable", [](VcaUdpTest&) {}, vcaChannel(1, 3), QStringLiteral("VcaUdpGetChannelConfig") },
    };
    const QVcaUdpChannelInfo cleared;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        controller.reset(new QVcaUdpChannelController(&hux));
        manager().setChannelConfig(1, storedConfig(1));
        c.breakIt(*this);
        boxes.boxes.clear();
        const int reads = manager().channelReads().size();
        for (const Getter& getter : getters) {
            SCOPED_TRACE(getter.name);
            QVcaUdpGetChannelConfigRes empty;
            empty.channelInfo = cleared;
            EXPECT_EQ(getter.read(*controller, c.channel), expectedOf(getter.name, empty));
            EXPECT_FALSE(controller->isCached(c.channel));
        }
        // Every getter tried again, and each failure was shown.
        EXPECT_EQ(manager().channelReads().size(), reads + (c.channel.contains("kols.003") ? 0 : 4));
        ASSERT_TRUE(waitUntil([&] { return boxes.boxes.size() >= 4; }));
        EXPECT_TRUE(boxes.boxes.first().startsWith(c.boxTitle)) << boxes.boxes.first().toStdString();
        manager().setFailure(FakeVcaUdpManager::GetChannelConfig, 1);
    }
    // Once the manager answers, the channel is read and kept.
    EXPECT_EQ(controller->calibration(vcaChannel(1)).height, 1234);
    EXPECT_TRUE(controller->isCached(vcaChannel(1)));
}

TEST_F(VcaUdpTest, ANameThatIsNotAChannelSendsNothing)
{
    for (const QString& name : { QString(), QStringLiteral("kols.001"), QStringLiteral("video..live..0....1"),
             QStringLiteral("video..live..0..kols.001..-1") }) {
        SCOPED_TRACE(name.toStdString());
        controller->loadChannel(name);
        EXPECT_EQ(controller->zones(name).size(), 0);
        EXPECT_EQ(controller->calibration(name).height, 1000);
        controller->saveChannel(name);
    }
    EXPECT_TRUE(manager().log().isEmpty());
}

TEST_F(VcaUdpTest, ANewZoneTakesTheSmallestUnusedId)
{
    struct Case
    {
        QList<int> ids;
        int expected;
    };
    const Case cases[] = {
        { { 0, 1, 2 }, 3 },
        { { 0, 2 }, 1 },
        { {}, 0 },
        { { 2, 0 }, 1 },
        { { 1, 2 }, 0 },
        { { 0, 2, 1 }, 3 }, // the counter walk in list order gives 2 here, a duplicate
        { { -1, 0 }, 1 },
        { { 1, 1 }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(printIds(c.ids));
        QList<QVcaUdpZone> zones;
        for (int id : c.ids)
            zones << vcaZone(id);
        EXPECT_EQ(smallestUnusedZoneId(zones), c.expected);
        controller->setZones(vcaChannel(0), zones);
        EXPECT_EQ(controller->nextZoneId(vcaChannel(0)), c.expected);
        QVcaUdpZone zone = vcaZone(-1, "new");
        controller->addZone(vcaChannel(0), zone);
        EXPECT_EQ(zone.id, c.expected);
        EXPECT_EQ(idsOf(controller->zones(vcaChannel(0))), QList<int>(c.ids) << c.expected);
    }
    // Setters and additions work on the cache: nothing was read.
    EXPECT_TRUE(manager().channelReads().isEmpty());
    EXPECT_EQ(controller->nextZoneId(vcaChannel(5)), 0);
}

TEST_F(VcaUdpTest, RemovalsAndReAddsNeverRepeatAnId)
{
    const QString ch = vcaChannel(0);
    controller->setZones(ch, {});
    QList<int> given;
    for (int i = 0; i < 3; ++i) {
        QVcaUdpZone zone = vcaZone(-1);
        controller->addZone(ch, zone);
        given << zone.id;
    }
    EXPECT_EQ(given, (QList<int> { 0, 1, 2 }));
    // Remove from the middle, re-add, and keep going: [0, 2, 1], then 3 and 4.
    const QList<int> removals = { 1, -1, -1, 0, -1, 3, -1, -1 };
    for (int removal : removals) {
        if (removal >= 0) {
            controller->removeZone(ch, removal);
        } else {
            QVcaUdpZone zone = vcaZone(-1);
            controller->addZone(ch, zone);
        }
        const QList<int> ids = idsOf(controller->zones(ch));
        EXPECT_EQ(QSet<int>(ids.begin(), ids.end()).size(), ids.size()) << printIds(ids);
    }
    EXPECT_EQ(idsOf(controller->zones(ch)), (QList<int> { 2, 1, 0, 3, 4 }));
}

TEST_F(VcaUdpTest, TheSelectionSignalsComeInTheirOrder)
{
    const QString ch = vcaChannel(0);
    const QString other = vcaChannel(1);
    struct Case
    {
        const char* what;
        QList<int> zoneIds; // the channel's zones before
        QString currentChannel;
        int currentZone, currentVertex;
        std::function<void(QVcaUdpChannelController&)> act;
        QStringList expected;
        int zoneAfter, vertexAfter;
    };
    const Case cases[] = {
        { "add, nothing current", { 0, 1 }, QString(), -1, -1,
            [&](QVcaUdpChannelController& c) {
                QVcaUdpZone z = vcaZone(-1);
                c.addZone(ch, z);
            },
            { "current " + ch + " 2", "zones " + ch }, 2, -1 },
        { "add, the new id already current without a vertex", {}, ch, 0, -1,
            [&](QVcaUdpChannelController& c) {
                QVcaUdpZone z = vcaZone(-1);
                c.addZone(ch, z);
            },
            { "zones " + ch }, 0, -1 },
        { "add, the new id current with a vertex", {}, ch, 0, 3,
            [&](QVcaUdpChannelController& c) {
                QVcaUdpZone z = vcaZone(-1);
                c.addZone(ch, z);
            },
            { "current " + ch + " 0", "zones " + ch }, 0, -1 },
        { "add, the same id current on another channel", {}, other, 0, -1,
            [&](QVcaUdpChannelController& c) {
                QVcaUdpZone z = vcaZone(-1);
                c.addZone(ch, z);
            },
            { "current " + ch + " 0", "zones " + ch }, 0, -1 },
        { "remove the current zone", { 0, 1 }, ch, 1, 2,
            [&](QVcaUdpChannelController& c) { c.removeZone(ch, 1); },
            { "current " + ch + " -1", "zones " + ch }, -1, -1 },
        { "remove while nothing is current on the channel", { 0, 1 }, ch, -1, -1,
            [&](QVcaUdpChannelController& c) { c.removeZone(ch, 0); }, { "zones " + ch }, -1, -1 },
        { "remove with another channel current", { 0, 1 }, other, -1, -1,
            [&](QVcaUdpChannelController& c) { c.removeZone(ch, 0); },
            { "current " + ch + " -1", "zones " + ch }, -1, -1 },
        { "remove an id no zone has", { 0, 1 }, ch, 1, 0,
            [&](QVcaUdpChannelController& c) { c.removeZone(ch, 9); }, {}, 1, 0 },
        { "select a vertex of the current zone", { 5 }, ch, 5, 1,
            [&](QVcaUdpChannelController& c) { c.setCurrentZone(ch, 5, 2); }, { "current " + ch + " 5" }, 5,
            2 },
        { "select the same again", { 5 }, ch, 5, 2,
            [&](QVcaUdpChannelController& c) { c.setCurrentZone(ch, 5, 2); }, {}, 5, 2 },
        { "select the same zone on another channel", { 5 }, other, 5, 2,
            [&](QVcaUdpChannelController& c) { c.setCurrentZone(ch, 5, 2); }, { "current " + ch + " 5" }, 5,
            2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        controller.reset(new QVcaUdpChannelController(&hux));
        QList<QVcaUdpZone> zones;
        for (int id : c.zoneIds)
            zones << vcaZone(id);
        controller->setZones(ch, zones);
        controller->setCurrentZone(c.currentChannel, c.currentZone, c.currentVertex);
        ControllerSignals seen(controller.get());
        c.act(*controller);
        EXPECT_EQ(seen.lines, c.expected);
        EXPECT_EQ(controller->currentChannel(), c.expected.isEmpty() ? c.currentChannel : ch);
        EXPECT_EQ(controller->currentZone(), c.zoneAfter);
        EXPECT_EQ(controller->currentVertex(), c.vertexAfter);
    }
}

TEST_F(VcaUdpTest, SettersChangeTheCacheAndSignalAsEachDoes)
{
    const QString ch = vcaChannel(1);
    manager().setChannelConfig(1, storedConfig(1));
    ASSERT_EQ(controller->zones(ch).size(), 2);
    ControllerSignals seen(controller.get());

    QVcaUdpRule rule;
    rule.type = 13;
    rule.name = "A";
    QList<QVcaUdpRule> rules;
    for (int id : { 7, 7, 9 }) {
        rule.id = id;
        rule.zoneId = id;
        rules << rule;
    }
    controller->setRules(ch, rules);
    const QList<QVcaUdpRule> stored = controller->rules(ch);
    ASSERT_EQ(stored.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(stored.at(i).id, i);
        EXPECT_EQ(stored.at(i).zoneId, rules.at(i).zoneId);
    }

    QVcaUdpChannelInfo info = controller->channelInfo(ch);
    info.tamperInfo.enabled = true;
    controller->setChannelInfo(ch, info);
    QVcaUdpCalibration calibration = controller->calibration(ch);
    calibration.height = 975;
    controller->setCalibration(ch, calibration);
    controller->setZones(ch, {});
    EXPECT_EQ(seen.lines, (QStringList { "calibration " + ch, "zones " + ch }));
    EXPECT_TRUE(controller->channelInfo(ch).tamperInfo.enabled);
    EXPECT_EQ(controller->channelInfo(ch).calibration.height, 975);
    EXPECT_TRUE(controller->zones(ch).isEmpty());

    // A copy handed out does not reach the cache.
    QList<QVcaUdpRule> copy = controller->rules(ch);
    copy[0].name = "changed";
    EXPECT_EQ(controller->rules(ch).at(0).name, "A");

    // A setter on a channel never read makes its entry from the cleared record and reads nothing.
    const QString fresh = vcaChannel(0);
    controller->setCalibration(fresh, calibration);
    EXPECT_EQ(controller->channelInfo(fresh).calibration.height, 975);
    EXPECT_EQ(controller->channelInfo(fresh).advancedInfo.secsToHoldOn, 60);
    // removeZone on a channel never read leaves no entry (a save would wipe the server's zones).
    controller->removeZone(vcaChannel(3), 0);
    EXPECT_FALSE(controller->isCached(vcaChannel(3)));
    EXPECT_EQ(manager().channelReads(), QList<int> { 1 });
}

TEST_F(VcaUdpTest, SavingSendsTheCacheAndSaysSoAfterTheReRead)
{
    const QString ch = vcaChannel(1);
    manager().setChannelConfig(1, storedConfig(1));

    // Never read: nothing is sent, nothing said.
    ControllerSignals seen(controller.get());
    controller->saveChannel(ch);
    EXPECT_TRUE(manager().log().isEmpty());
    EXPECT_TRUE(seen.lines.isEmpty());

    QList<QVcaUdpZone> zones = controller->zones(ch);
    QVcaUdpZone added = vcaZone(-1, "Yard", { { 1, 2 }, { 3, 4 }, { 5, 6 } });
    controller->addZone(ch, added);
    QVcaUdpCalibration calibration = controller->calibration(ch);
    calibration.tilt = 45;
    controller->setCalibration(ch, calibration);
    seen.lines.clear();

    // The listener sees the stored configuration: the read after the update has been answered.
    QStringList logAtSignal;
    QList<int> zoneIdsAtSignal;
    QObject::connect(controller.get(), &QVcaUdpChannelController::vcaChannelSaved, [&](const QString& saved) {
        logAtSignal = manager().log();
        zoneIdsAtSignal = idsOf(controller->zones(saved));
    });
    controller->saveChannel(ch);
    EXPECT_EQ(seen.lines, QStringList { "saved " + ch });
    EXPECT_EQ(logAtSignal,
        (QStringList { "VcaUdpGetChannelConfig", "VcaUdpUpdateChannelConfig", "VcaUdpGetChannelConfig" }));
    EXPECT_EQ(zoneIdsAtSignal, (QList<int> { 0, 3, 1 }));
    ASSERT_EQ(manager().updates().size(), 1);
    const QVcaUdpUpdateChannelConfigReq sent = manager().updates().first();
    EXPECT_EQ(sent.videoChannel, 1);
    EXPECT_EQ(sent.channelInfo.calibration.tilt, 45);
    EXPECT_EQ(sent.channelInfo.configuration, "engine text");
    EXPECT_EQ(idsOf(sent.zones), (QList<int> { 0, 3, 1 }));
    EXPECT_EQ(sent.zones.at(2).name, "Yard");
    EXPECT_EQ(sent.rules.size(), 1);
    EXPECT_EQ(toJsonText(manager().channelConfig(1).channelInfo), toJsonText(sent.channelInfo));
}

TEST_F(VcaUdpTest, AFailedSaveKeepsTheUnsavedChangesAndSaysNothing)
{
    const QString ch = vcaChannel(1);
    manager().setChannelConfig(1, storedConfig(1));
    controller->setZones(ch, { vcaZone(8, "unsaved") });
    manager().setFailure(FakeVcaUdpManager::UpdateChannelConfig, 6);
    ControllerSignals seen(controller.get());
    controller->saveChannel(ch);
    EXPECT_TRUE(seen.lines.isEmpty());
    EXPECT_EQ(manager().log(), QStringList { "VcaUdpUpdateChannelConfig" });
    EXPECT_EQ(idsOf(controller->zones(ch)), QList<int> { 8 });
    EXPECT_EQ(idsOf(manager().channelConfig(1).zones), (QList<int> { 0, 3 }));
    ASSERT_TRUE(waitUntil([&] { return !boxes.boxes.isEmpty(); }));
    EXPECT_TRUE(boxes.boxes.first().startsWith("VcaUdpUpdateChannelConfig"))
        << boxes.boxes.first().toStdString();
}

TEST_F(VcaUdpTest, ADisconnectEmptiesTheCacheButKeepsTheSelection)
{
    const QString ch = vcaChannel(1);
    manager().setChannelConfig(1, storedConfig(1));
    controller->zones(ch);
    controller->setZones(ch, { vcaZone(8, "unsaved") });
    controller->setCurrentZone(ch, 8, 0);
    hux.savingConnection.startDisconnect();
    EXPECT_FALSE(controller->isCached(ch));
    EXPECT_EQ(controller->currentChannel(), ch);
    EXPECT_EQ(controller->currentZone(), 8);
    EXPECT_EQ(controller->currentVertex(), 0);
    // The next getter reads the server's configuration again.
    EXPECT_EQ(idsOf(controller->zones(ch)), (QList<int> { 0, 3 }));
    EXPECT_EQ(manager().channelReads(), (QList<int> { 1, 1 }));
}

TEST_F(VcaUdpTest, LoadingAChannelReplacesItsEntryWhole)
{
    const QString ch = vcaChannel(1);
    manager().setChannelConfig(1, storedConfig(1));
    controller->setZones(ch, { vcaZone(8) });
    controller->setRules(ch, {});
    controller->loadChannel(ch);
    EXPECT_EQ(idsOf(controller->zones(ch)), (QList<int> { 0, 3 }));
    EXPECT_EQ(controller->rules(ch).size(), 1);
    EXPECT_EQ(controller->calibration(ch).height, 1234);
    // A failed load leaves the entry as it was.
    controller->setZones(ch, { vcaZone(8) });
    manager().setFailure(FakeVcaUdpManager::GetChannelConfig, 4);
    controller->loadChannel(ch);
    EXPECT_EQ(idsOf(controller->zones(ch)), QList<int> { 8 });
}
