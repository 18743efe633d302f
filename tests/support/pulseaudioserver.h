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
// process, so the server is started once per process (shared()) and ended when the process exits.
class QPulseAudioServer
{
public:
    // The programs that are not installed (empty when all are there).
    static QString missingTools();
    // The process' server, started on first use; null with the reason in error when it cannot run.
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

    QTemporaryDir m_dir;
};
