#pragma once

#include "qsoundplayer.h"

// Plays through QSound on the application's thread, which owns the sound objects.
class QMultimediaSoundPlayer : public QSoundPlayer
{
public:
    bool play(const QString& path) override;
};
