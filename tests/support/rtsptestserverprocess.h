#pragma once

#include "childprocess.h"

#include <QtCore/QByteArray>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>

// GStreamer's RTSP test server (rtsptestserver.py) under Debian's python3 on 127.0.0.1, for the tests
// that watch its cameras ("/colour/RRGGBB/N", "/backchannel", … mounts). start() waits for the
// server's own "READY": a port that answers may belong to somebody else.
class RtspTestServer
{
public:
    static constexpr const char* Python = "/usr/bin/python3";
    static QString script();
    // Whether python3 and the server's GStreamer elements are installed (bounded: a GStreamer stuck
    // while it scans its plugins fails the check, not the test run).
    static bool available();
    static bool haveH265();

    // port 0: a free port, and another one when the server could not take it.
    explicit RtspTestServer(const QStringList& options = QStringList(), quint16 port = 0);
    ~RtspTestServer();
    RtspTestServer(const RtspTestServer&) = delete;
    RtspTestServer& operator=(const RtspTestServer&) = delete;

    bool start();
    bool start(const QStringList& options);
    void stop();
    quint16 port() const { return m_port; }
    // What the server printed before a failed start.
    QByteArray output() const { return m_output; }

private:
    quint16 m_port;
    bool m_fixedPort;
    QStringList m_options;
    QByteArray m_output;
    ChildProcess m_process;
};
