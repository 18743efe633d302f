#pragma once

#include "ifobjectproxy.h"

class IfNotify;

// The consumer face of a playback channel (a recording kept on the device itself, played back).
class IfPlaybackChannel : public IfObjectProxy
{
public:
    Q_INTERFACE_ID("{057BF0BD-C996-4EB5-B329-145AC5C8A7F5}")

    // Fired with every played frame as sender.
    virtual IfNotify* frameNotify() = 0;
};
