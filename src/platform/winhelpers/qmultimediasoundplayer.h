#pragma once

#include "qsoundplayer.h"

// Plays through Qt Multimedia's sound effect on the application's thread, which owns the sound
// objects. Each sound is deleted at its end, and one still playing when the application leaves its
// event loop is stopped and deleted then: a sound left to the application's destruction ends its
// sound-server stream after the event loop that would delete it is gone.
class QMultimediaSoundPlayer : public QSoundPlayer
{
public:
    bool play(const QString& path) override;
    // The sounds started and not yet ended, over every player (tests wait for their end).
    static int soundsPlaying();
};
