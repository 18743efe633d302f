// The grid's mouse wheel over an archive tile, against a player that keeps its state and speed as
// the GUI archive player does, with the shared 80 ms stamp on an injected clock.
#include "layouts/qgridlayoutwheel.h"

#include "recordingarchiveplayer.h"

#include <gtest/gtest.h>

#include <QtCore/QStringList>

namespace {

using Player = RecordingArchivePlayer;

class GridLayoutWheelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QGridLayoutWheel::setClock([this] { return now; });
    }
    void TearDown() override { QGridLayoutWheel::setClock({}); }
    qint64 now = 1000;
};

} // namespace

TEST_F(GridLayoutWheelTest, EachPlayerStateAnswersATurnOfTheWheel)
{
    using P = ArchivePlayerInterface;
    struct Case {
        P::State state;
        int speed;
        int delta;
        QStringList calls;
    };
    const Case cases[] = {
        // Stepping: the turn changes nothing.
        { P::StepForw, 16, 120, {} },
        { P::StepBack, 16, -120, {} },
        // Stopped (and failed): one step per notch, at least one; no turn, no step.
        { P::Stopped, 16, 120, { "stepForw" } },
        { P::Stopped, 16, 360, { "stepForw", "stepForw", "stepForw" } },
        { P::Stopped, 16, 30, { "stepForw" } },
        { P::Stopped, 16, -250, { "stepBack", "stepBack" } },
        { P::Stopped, 16, 0, {} },
        { P::Error, 16, -120, { "stepBack" } },
        // Playing forward: faster forward, up to fast forward; backward slows down, then reverses.
        { P::PlayForw, 16, 120, { "speed 32" } },
        { P::PlayForw, 128, 120, { "fastPlayForw" } },
        { P::PlayForw, 16, -120, { "speed 8" } },
        { P::PlayForw, 2, -120, { "playBack" } },
        // Playing backward: the mirror image.
        { P::PlayBack, 16, -120, { "speed 32" } },
        { P::PlayBack, 128, -120, { "fastPlayBack" } },
        { P::PlayBack, 16, 120, { "speed 8" } },
        { P::PlayBack, 2, 120, { "playForw" } },
        // Fast: the opposite turn falls back to the fastest ordinary speed; the same turn does nothing.
        { P::FastPlayForw, 16, -120, { "speed 128", "playForw" } },
        { P::FastPlayForw, 16, 120, {} },
        { P::FastPlayBack, 16, 120, { "speed 128", "playBack" } },
        { P::FastPlayBack, 16, -120, {} },
        // No turn while playing: nothing.
        { P::PlayForw, 16, 0, {} },
    };
    Player player;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << int(c.state) << " speed " << c.speed << " delta " << c.delta);
        player.reset(c.state, c.speed);
        now += 1000; // well past the previous turn
        QGridLayoutWheel::apply(&player, c.delta);
        EXPECT_EQ(player.calls, c.calls) << player.calls.join(", ").toStdString();
    }
    QGridLayoutWheel::apply(nullptr, 120); // no player: nothing to do, no crash
}

TEST_F(GridLayoutWheelTest, APlayingPlayerChangesAtMostOncePer80MsAndEveryTurnRestartsTheWait)
{
    Player player;
    player.reset(ArchivePlayerInterface::PlayForw, 4);
    struct Step {
        qint64 at;
        const char* call; // "" for none
    };
    const Step steps[] = {
        { 1000, "speed 8" }, // the first turn counts
        { 1040, "" }, // 40 ms later
        { 1100, "" }, // 60 ms after the turn before: every turn moves the stamp
        { 1181, "speed 16" }, // 81 ms
        { 1261, "" }, // exactly 80 ms: not more than 80
        { 1342, "speed 32" },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.at);
        now = s.at;
        player.calls.clear();
        QGridLayoutWheel::apply(&player, 120);
        EXPECT_EQ(player.calls, *s.call ? QStringList { s.call } : QStringList()) << player.calls.join(", ").toStdString();
    }
    // Stepping a stopped player does not wait for the stamp, nor move it.
    player.reset(ArchivePlayerInterface::Stopped, 16);
    now = 1350;
    QGridLayoutWheel::apply(&player, 120);
    QGridLayoutWheel::apply(&player, 120);
    EXPECT_EQ(player.calls, QStringList({ "stepForw", "stepForw" }));
    player.reset(ArchivePlayerInterface::PlayForw, 16);
    now = 1423; // 81 ms after the last playing turn
    QGridLayoutWheel::apply(&player, 120);
    EXPECT_EQ(player.calls, QStringList { "speed 32" });
}
