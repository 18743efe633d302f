#pragma once

#include "interfaces/ifobjectproxy.h"

#include <QtCore/QString>

class IfNotify;

// The consumer face of a playback channel (a recording kept on the device itself, played back).
// Times are in the unit of the frames' time stamps.
class IfPlaybackChannel : public IfObjectProxy
{
public:
    Q_INTERFACE_ID("{057BF0BD-C996-4EB5-B329-145AC5C8A7F5}")

    // Fired with every played frame as sender.
    virtual IfNotify* frameNotify() = 0;

    // Added later; the defaults describe a channel that plays nothing.
    virtual qint64 currentTime() const { return 0; }
    // End minus current while a range is set and playback has a position; else 0.
    virtual qint64 remainingTime() const { return 0; }
    // Percent of the range played, rounded; 0 without a range or a position.
    virtual int progress() const { return 0; }
    virtual bool isRunning() const { return false; }
    // Not running and at most 3000 left.
    virtual bool isFinished() const { return true; }
    // Fired with a null sender when the running flag changes.
    virtual IfNotify* runningNotify() { return nullptr; }
    virtual QString source() const { return QString(); }
};
