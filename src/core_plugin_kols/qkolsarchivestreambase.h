#pragma once

#include "interfaces/ifmediastream.h"

// A playback stream of a recording server's archive as its archive connection sees it: a media
// stream for the player, plus the recorded range the server reports.
class QKolsArchiveStreamBase : public IfMediaStream
{
public:
    // The recorded range (ms since 1970, UTC), as the server reported it.
    virtual void setRange(qint64 begin, qint64 end) = 0;
};
