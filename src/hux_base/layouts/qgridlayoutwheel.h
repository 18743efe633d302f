#pragma once

#include <QtCore/QtGlobal>

#include <functional>

class ArchivePlayerInterface;

// The mouse wheel over a tile that plays recorded video: a stopped player steps one frame per
// notch, a playing one changes speed or direction, at most once per 80 ms over all grid views.
class QGridLayoutWheel
{
public:
    // Below this many ms after the previous turn of a playing player the turn changes nothing.
    static constexpr qint64 Interval = 80;

    // One turn of delta (eighths of a degree, 120 a notch; positive forward) applied to the player.
    static void apply(ArchivePlayerInterface* player, int delta);

    // The clock of the shared time stamp: monotonic ms. The default is the process's own; tests
    // replace it (an empty function restores the default) and clear the stamp.
    static void setClock(std::function<qint64()> clock);
};
