#pragma once

#include "interfaces/ifobjectproxyservice.h"

#include <QtCore/QString>

class IfFrame;

// The provider face of a playback channel: the device side sets the range it plays, whether it is
// playing, and pushes the played frames.
class IfPlaybackChannelService : public IfObjectProxyService
{
public:
    Q_INTERFACE_ID("{6E2D4A91-3B7C-4F05-A8E1-92C5D0B7F413}")

    // Values of 0 or less count as 0; (0, 0) means no range.
    virtual void setRange(qint64 start, qint64 end) = 0;
    virtual void setRunning(bool on) = 0;
    // Accepted only when its time lies between the current time and the end, both included.
    virtual void sendFrame(IfFrame* frame) = 0;
    virtual void setSource(const QString& source) = 0;
};
