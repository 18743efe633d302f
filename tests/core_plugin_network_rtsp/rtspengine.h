#pragma once

#include "fakeapp.h"
#include "fakeaudiobackmixer.h"
#include "fakeaudiochannel.h"
#include "fakechannelregistry.h"
#include "fakeclockscheduler.h"
#include "fakelog.h"
#include "fakesoundbackchannel.h"
#include "fakevideochannel.h"
#include "qaudiobackmixerfactory.h"
#include "qcorepluginnetworkrtsp.h"
#include "qmediaframeallocator.h"
#include "rtsptesting.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>

// The RTSP plugin on a fake engine: its main thread is drained by the test, its channel objects
// are fakes registered as "video", "audio" and "back".
class RtspEngine
{
public:
    static constexpr const char* Python = "/usr/bin/python3";

    RtspEngine()
    {
        app.setLog(&log);
        app.setObjects(&objects);
        app.setMainThread(&mainThread);
        app.setFrameAllocator(&allocator);
        objects.add(QStringLiteral("video"), static_cast<IfVideoChannel*>(video.get()));
        objects.add(QStringLiteral("audio"), static_cast<IfAudioChannel*>(audio.get()));
        objects.add(QStringLiteral("back"), static_cast<IfAudioBackChannel*>(back.get()));
        plugin.init(&app, QString());
        plugin.start();
    }
    ~RtspEngine()
    {
        plugin.stop();
        plugin.exit();
        objects.clear();
    }

    bool pump(const std::function<bool()>& condition, int timeoutMsec = 10000)
    {
        return rtsptesting::waitFor(
            condition, [this] { mainThread.runPending(); }, timeoutMsec);
    }
    int videoFrames(int codec) const
    {
        int n = 0;
        for (const FakeVideoChannel::Sent& s : video->sentFrames())
            n += s.frame && s.frame->meta() && s.frame->meta()->codec() == codec ? 1 : 0;
        return n;
    }
    int audioFrames(int codec) const
    {
        int n = 0;
        for (const QIfPtr<IfFrame>& f : audio->frames())
            n += f && f->meta() && f->meta()->codec() == codec ? 1 : 0;
        return n;
    }
    int logIndex(const QString& text, const QString& source = QString(), int from = 0) const
    {
        const QList<FakeLog::Line> lines = log.lines();
        for (int i = from; i < lines.size(); ++i)
            if (lines[i].text == text && (source.isEmpty() || lines[i].source == source))
                return i;
        return -1;
    }

    // Members in destruction order: frames held by the channels go back before the allocator.
    QMediaFrameAllocator allocator;
    FakeLog log;
    FakeChannelRegistry objects;
    QFakeClockScheduler mainThread;
    // The engine root answers the real mixer factory, so a real back channel can mix.
    QAudioBackMixerFactory mixers { &app };
    FakeMixingApp app { &mixers };
    QIfPtr<FakeVideoChannel> video = FakeVideoChannel::create();
    QIfPtr<FakeAudioChannel> audio = FakeAudioChannel::create();
    QIfPtr<FakeSoundBackChannel> back = FakeSoundBackChannel::create();
    QCorePluginNetworkRtsp plugin;
};

// The GStreamer RTSP server of the library tests on a free port of 127.0.0.1.
class RtspTestServer
{
public:
    static bool available()
    {
        return QFileInfo::exists(QString::fromLatin1(RtspEngine::Python))
            && QProcess::execute(
                   QString::fromLatin1(RtspEngine::Python), { script(), QStringLiteral("--check") })
            == 0;
    }
    static bool haveH265()
    {
        return QProcess::execute(
                   QString::fromLatin1(RtspEngine::Python), { script(), QStringLiteral("--check-h265") })
            == 0;
    }
    static QString script() { return QStringLiteral(RTSP_SERVER_SCRIPT); }

    explicit RtspTestServer(const QStringList& options = QStringList(), quint16 port = 0)
        : m_port(port ? port : rtsptesting::freePort())
        , m_fixedPort(port != 0)
        , m_options(options)
    {
    }
    ~RtspTestServer() { stop(); }

    // Waits for the server's own "READY": a port that answers may belong to somebody else. A
    // server that could not take its port is started again on another one (unless fixed).
    bool start()
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            // RTSP_SERVER_LOG=file keeps the server's diagnostics (GST_DEBUG) for a failing run.
            if (qEnvironmentVariableIsSet("RTSP_SERVER_LOG"))
                m_process.setStandardErrorFile(
                    qEnvironmentVariable("RTSP_SERVER_LOG") + QString::number(m_port), QIODevice::Append);
            m_process.start(QString::fromLatin1(RtspEngine::Python),
                QStringList { script(), QString::number(m_port) } + m_options);
            if (!m_process.waitForStarted(10000))
                return false;
            QByteArray output;
            QDeadlineTimer deadline(20000);
            while (!output.contains("READY") && m_process.state() == QProcess::Running
                && !deadline.hasExpired()) {
                m_process.waitForReadyRead(100);
                output += m_process.readAllStandardOutput();
            }
            if (output.contains("READY"))
                return true;
            m_output = output;
            stop();
            if (m_fixedPort)
                return false;
            m_port = rtsptesting::freePort();
        }
        return false;
    }
    QByteArray output() const { return m_output; }
    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    quint16 port() const { return m_port; }

private:
    quint16 m_port;
    bool m_fixedPort;
    QStringList m_options;
    QByteArray m_output;
    QProcess m_process;
};
