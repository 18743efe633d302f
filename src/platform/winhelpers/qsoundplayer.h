#pragma once

#include <QtCore/QString>

// Plays a sound file without waiting for it to end. The default goes through Qt Multimedia; tests
// install a fake so that they need no sound device.
class QSoundPlayer
{
public:
    virtual ~QSoundPlayer() = default;

    // True when playing was started (the file exists and is readable when this is called).
    virtual bool play(const QString& path) = 0;
};
