#pragma once

#include <QtCore/QtGlobal>

// The intervals of the recording-server client in one place; tests against real sockets scale them
// down, the engine uses the defaults.
struct QKolsTiming
{
    // Reconnect check of an active live stream.
    qint64 streamWatchdogMs = 2000;
    // Server connection: pause before a command socket is opened again, and the silence on the
    // event socket after which both are reconnected.
    qint64 reconnectMs = 3000;
    qint64 aliveWatchdogMs = 60000;
    // Panorama capture: settling time of the dome before the first and before every later grab.
    qint64 panoramaFirstGrabMs = 5000;
    qint64 panoramaGrabMs = 2500;
};
