#pragma once

#include <QtCore/QtGlobal>

// The intervals of the recording-server client in one place; tests against real sockets scale them
// down, the engine uses the defaults.
struct QKolsTiming
{
    // Reconnect check of an active live stream.
    qint64 streamWatchdogMs = 2000;
};
