#pragma once

#include <QtCore/QtGlobal>

// The intervals of the recording-server client in one place; tests against real sockets scale them
// down, the engine uses the defaults.
struct QKolsTiming
{
    // Reconnect check of an active live stream, and how long its connect and login may go
    // unanswered before it connects again (a recorder that takes connections while it starts and
    // never answers them).
    qint64 streamWatchdogMs = 2000;
    qint64 streamLoginMs = 12000;
    // Server connection: pause before a command socket is opened again, and the silence on the
    // event socket after which both are reconnected.
    qint64 reconnectMs = 3000;
    qint64 aliveWatchdogMs = 60000;
    // Panorama capture: settling time of the dome before the first and before every later grab.
    qint64 panoramaFirstGrabMs = 5000;
    qint64 panoramaGrabMs = 2500;
    // Archive connections: pause after a socket error, the keep-alive sent ahead of a seek at most
    // once in this interval, and the spread of the random connect delay.
    qint64 archiveReconnectMs = 2000;
    qint64 archiveKeepAliveMs = 3600000;
    quint32 archiveConnectSpreadMs = 1000;
    // A playback stream closes its reader this long after its last subscriber left.
    qint64 archiveDeactivateMs = 1000;
};
