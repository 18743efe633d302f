#include "layouts/qgridlayoutwheel.h"

#include "interfaces/archiveinterface.h"

#include <QtCore/QElapsedTimer>

#include <limits>

namespace {

qint64 processClock()
{
    static QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started.elapsed();
}

std::function<qint64()>& wheelClock()
{
    static std::function<qint64()> current = processClock;
    return current;
}

// One stamp for every grid view of the process: the last wheel turn over a playing player.
qint64& stamp()
{
    static qint64 last = std::numeric_limits<qint64>::min() / 2;
    return last;
}

constexpr int SlowestSpeed = 2;
constexpr int FastestSpeed = 128;

void forward(ArchivePlayerInterface* player)
{
    const int speed = player->playbackSpeed();
    switch (player->state()) {
    case ArchivePlayerInterface::PlayBack:
        if (speed == SlowestSpeed)
            player->playForw();
        else
            player->setPlaybackSpeed(speed / 2);
        break;
    case ArchivePlayerInterface::PlayForw:
        if (speed == FastestSpeed)
            player->fastPlayForw();
        else
            player->setPlaybackSpeed(speed * 2);
        break;
    case ArchivePlayerInterface::FastPlayBack:
        player->setPlaybackSpeed(FastestSpeed);
        player->playBack();
        break;
    default:
        break;
    }
}

void backward(ArchivePlayerInterface* player)
{
    const int speed = player->playbackSpeed();
    switch (player->state()) {
    case ArchivePlayerInterface::PlayForw:
        if (speed == SlowestSpeed)
            player->playBack();
        else
            player->setPlaybackSpeed(speed / 2);
        break;
    case ArchivePlayerInterface::PlayBack:
        if (speed == FastestSpeed)
            player->fastPlayBack();
        else
            player->setPlaybackSpeed(speed * 2);
        break;
    case ArchivePlayerInterface::FastPlayForw:
        player->setPlaybackSpeed(FastestSpeed);
        player->playForw();
        break;
    default:
        break;
    }
}

} // namespace

void QGridLayoutWheel::setClock(std::function<qint64()> value)
{
    wheelClock() = value ? std::move(value) : std::function<qint64()>(processClock);
    stamp() = std::numeric_limits<qint64>::min() / 2;
}

void QGridLayoutWheel::apply(ArchivePlayerInterface* player, int delta)
{
    if (!player)
        return;
    switch (player->state()) {
    case ArchivePlayerInterface::StepForw:
    case ArchivePlayerInterface::StepBack:
        return;
    case ArchivePlayerInterface::Stopped:
    case ArchivePlayerInterface::Error: {
        if (delta == 0)
            return;
        const int steps = qMax(qAbs(delta) / 120, 1);
        for (int i = 0; i < steps; ++i) {
            if (delta > 0)
                player->stepForw();
            else
                player->stepBack();
        }
        return;
    }
    default:
        break;
    }
    const qint64 now = wheelClock()();
    const bool due = now - stamp() > Interval;
    stamp() = now;
    if (!due || delta == 0)
        return;
    if (delta > 0)
        forward(player);
    else
        backward(player);
}
