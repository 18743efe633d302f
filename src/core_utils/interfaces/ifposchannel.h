#pragma once

#include "interfaces/ifobjectproxy.h"
#include "pos/qposrecords.h"

#include <QtCore/QList>

// The consumer face of a point-of-sale channel ("pos..live..0..<device>..<terminal>"): the terminal's
// events as they come (messageNotify) and the recent event groups recorded so far.
class IfPosChannel : public IfObjectProxy
{
public:
    Q_INTERFACE_ID("{45C55E3D-E372-451C-8485-79EA2508F736}")

    // A copy of the recorded events, oldest first; later events do not change it.
    virtual QList<QPosEventNotifyData> events() const = 0;
};
