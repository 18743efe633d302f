// The POS camera map against the fake recorder's POS manager: the lists an answer gives, a server
// that never answers (the GUI goes on, the old list stays until the injected time-out ends the load),
// an empty answer, answers of the wrong shape, and the factory's flags.

#include "../hux_plugin_bookmarks/bookmarkskit.h"
#include "qhuxpluginpackages.h"
#include "qposcammap.h"

#include <QtCore/QTimer>

#include <gtest/gtest.h>

namespace {

QPosCamOverlayInfo pos(int id, std::initializer_list<int> cameras)
{
    QPosCamOverlayInfo item;
    item.posId = id;
    int i = 0;
    for (int camera : cameras) {
        item.info[i].camera = camera;
        item.info[i].overlay = camera < 0 ? -1 : i;
        ++i;
    }
    for (; i < 4; ++i)
        item.info[i].camera = item.info[i].overlay = -1;
    return item;
}

QPosGetCamOverlayResponse answer(std::initializer_list<QPosCamOverlayInfo> items)
{
    QPosGetCamOverlayResponse res;
    for (const QPosCamOverlayInfo& item : items)
        res.list << item;
    return res;
}

class PosCamMapTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(kit.recorder->bind()); }
    // Loads and waits on the map's own signal, never on a fixed time.
    bool loadAndWait(const QString& server = BookmarksKit::device())
    {
        bool done = false;
        bool ok = false;
        auto c = QObject::connect(&map, &QPosCamMap::loaded, [&](const QString& id, bool success) {
            if (id == server) {
                done = true;
                ok = success;
            }
        });
        map.load(server);
        waitUntil([&] { return done; });
        QObject::disconnect(c);
        return done && ok;
    }

    BookmarksKit kit;
    QPosCamMap map { &kit.client.app, &kit.hux.gui };
};

TEST_F(PosCamMapTest, ListsFromTheAnswer)
{
    EXPECT_EQ(map.timeout(), 60000);
    kit.recorder->setOverlay(answer({ pos(2, { 2, -1, 0, -1 }), pos(3, { 1 }), pos(3, { 3 }), pos(4, { -1 }),
        pos(5, { 1, 1 }) }));
    ASSERT_TRUE(loadAndWait());
    EXPECT_EQ(map.cameras(BookmarksKit::device(), 2), QList<int>({ 2, 0 }));
    EXPECT_EQ(map.cameras(BookmarksKit::device(), 3), QList<int>({ 1, 3 })) << "same POS twice adds up";
    EXPECT_TRUE(map.cameras(BookmarksKit::device(), 4).isEmpty()) << "no camera, no entry";
    EXPECT_EQ(map.cameras(BookmarksKit::device(), 5), QList<int>({ 1, 1 })) << "duplicates stay";
    EXPECT_TRUE(map.cameras(BookmarksKit::device(), 9).isEmpty());
    EXPECT_TRUE(map.cameras("kols.other", 2).isEmpty());
    // An empty answer empties the server's entry.
    kit.recorder->setOverlay(QPosGetCamOverlayResponse());
    ASSERT_TRUE(loadAndWait());
    EXPECT_TRUE(map.hasEntry(BookmarksKit::device()));
    EXPECT_TRUE(map.cameras(BookmarksKit::device(), 2).isEmpty());
}

TEST_F(PosCamMapTest, AServerThatNeverAnswersKeepsItsListAndTheGuiGoesOn)
{
    kit.recorder->setOverlay(answer({ pos(2, { 1, 0 }) }));
    ASSERT_TRUE(loadAndWait());
    kit.recorder->setOverlay(answer({ pos(2, { 3 }) }));
    kit.recorder->holdOverlays(true);
    map.setTimeout(300);
    bool ended = false;
    bool success = true;
    QObject::connect(&map, &QPosCamMap::loaded, [&](const QString&, bool ok) {
        ended = true;
        success = ok;
    });
    map.load(BookmarksKit::device());
    EXPECT_TRUE(map.isLoading(BookmarksKit::device()));
    // The GUI thread runs its events while the POS manager is silent.
    bool guiRan = false;
    QTimer::singleShot(0, [&] { guiRan = true; });
    ASSERT_TRUE(waitUntil([&] { return guiRan; }));
    EXPECT_FALSE(ended);
    EXPECT_EQ(map.cameras(BookmarksKit::device(), 2), QList<int>({ 1, 0 }));
    // A second load while one runs sends nothing more.
    map.load(BookmarksKit::device());
    ASSERT_TRUE(waitUntil([&] { return kit.recorder->overlayRequests() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    EXPECT_FALSE(success);
    EXPECT_FALSE(map.isLoading(BookmarksKit::device()));
    EXPECT_EQ(kit.recorder->overlayRequests(), 2);
    EXPECT_EQ(map.cameras(BookmarksKit::device(), 2), QList<int>({ 1, 0 })) << "kept after the time-out";
    // The late answer changes nothing; the next load takes the new list.
    kit.recorder->holdOverlays(false);
    kit.recorder->releaseOverlays();
    ASSERT_TRUE(loadAndWait());
    EXPECT_EQ(map.cameras(BookmarksKit::device(), 2), QList<int>({ 3 }));
}

TEST_F(PosCamMapTest, AServerWithoutAPosManagerGetsNoEntry)
{
    // The registry makes the object on lookup; with no provider the command ends with status 10.
    EXPECT_FALSE(loadAndWait("nowhere"));
    EXPECT_FALSE(map.isLoading("nowhere"));
    EXPECT_FALSE(map.hasEntry("nowhere"));
    EXPECT_EQ(kit.recorder->overlayRequests(), 0);
}

TEST(PosCamMapBuild, AnswersOfTheWrongShape)
{
    // Camera numbers beyond any channel are dropped like negative ones.
    int dropped = 0;
    QPosCamMap::Entry e = QPosCamMap::build(answer({ pos(1, { 4095, 4096, -7, 2147483647 }) }), &dropped);
    EXPECT_EQ(e.value(1), QList<int>({ 4095 }));
    EXPECT_EQ(dropped, 2);
    // At most 4096 points of sale per server.
    QPosGetCamOverlayResponse many;
    for (int i = 0; i < 5000; ++i)
        many.list << pos(i, { 0 });
    e = QPosCamMap::build(many, &dropped);
    EXPECT_EQ(e.size(), QPosCamMap::MaxPosEntries);
    EXPECT_EQ(dropped, 5000 - QPosCamMap::MaxPosEntries);
    EXPECT_TRUE(e.contains(4095));
    EXPECT_FALSE(e.contains(4096));
    // More cameras of a known POS still add up.
    many.list << pos(7, { 3 });
    EXPECT_EQ(QPosCamMap::build(many).value(7), QList<int>({ 0, 3 }));
}

TEST(PackagesFactory, Flags)
{
    QPackagesBrowserFactory factory(nullptr, 11, QString(), nullptr);
    for (unsigned mask : { 0u, 1u, 2u, 3u, 8u, 9u, 10u, 11u })
        EXPECT_TRUE(factory.hasFlags(mask)) << mask;
    for (unsigned mask : { 4u, 5u, 12u, 15u, 16u, 27u, 0x100u })
        EXPECT_FALSE(factory.hasFlags(mask)) << mask;
}

} // namespace
