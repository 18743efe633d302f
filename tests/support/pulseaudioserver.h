#pragma once

#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

class QProcess;

// The server process of this test process (null before shared() started one).
extern QProcess* g_pulseAudioServerProcess;


// A private PulseAudio server for the tests of this process: a null sink "hux_null" (what is played
// can be recorded from "hux_null.monitor") and a sine source "hux_sine" at 440 Hz, on a socket inside a
// temporary directory. PULSE_SERVER, HOME and XDG_RUNTIME_DIR point there while it runs, so Qt
// Multimedia and the pulse tools find it. Qt keeps its sound-server connection for the life of the
// process and never retries a refused first connection, so the server is started once per process
// (shared()), answers with its sink, source and defaults in place before shared() returns, and is
// ended when the process exits. Parallel test processes share nothing: each has its own directory,
// socket, state and log.
class QPulseAudioServer
{
public:
    // The programs that are not installed (empty when all are there).
    static QString missingTools();
    // The process' server, started on first use and checked to answer on every call; null with the
    // reason (and the end of the server's log) in error when it cannot run or has gone.
    static QPulseAudioServer* shared(QString* error);

    ~QPulseAudioServer();
    QString socketPath() const;
    QString serverAddress() const { return QStringLiteral("unix:") + socketPath(); }
    // Records from a source (e.g. "hux_null.monitor") for the given length as raw signed 16-bit
    // little-endian mono at rate, running this thread's event loop meanwhile; false when parec fails.
    bool record(const QString& device, int rate, int msec, QByteArray* pcm, QString* error) const;

private:
    QPulseAudioServer() = default;
    bool start(QString* error);
    // Asks the server until it answers with its defaults set (true) or msec pass.
    bool answers(int msec, QString* error) const;
    // The last lines of the server's log and standard error, for failure messages.
    QString logTail() const;

    QTemporaryDir m_dir;
};
