#include "pulseaudioserver.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>

#include <memory>

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#if defined(__has_include)
#if __has_include(<sanitizer/lsan_interface.h>) && (defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_LEAK__))
#include <sanitizer/lsan_interface.h>
#define HUX_HAVE_LSAN 1
#endif
#endif


// Never deleted, and reachable to the end (see the destructor); not file-local, so that the store is
// kept and the leak checker sees the object as still referenced.
QProcess* g_pulseAudioServerProcess = nullptr;

namespace {

// Qt's sound-server client tears its connection down at exit while replies are still in flight, and
// libpulse then aborts the process after every test has passed. A process that used the server ends
// right after the tests instead, once the leak check has run.
class EndWithoutTeardown : public ::testing::EmptyTestEventListener
{
    void OnTestProgramEnd(const ::testing::UnitTest& unit) override
    {
#ifdef HUX_HAVE_LSAN
        __lsan_do_leak_check();
#endif
        std::fflush(nullptr);
        std::_Exit(unit.Passed() ? 0 : 1);
    }
};

} // namespace

QString QPulseAudioServer::missingTools()
{
    QStringList missing;
    for (const char* tool : { "pulseaudio", "parec", "pactl" }) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            missing << QLatin1String(tool);
    }
    return missing.join(QLatin1Char(' '));
}

QPulseAudioServer* QPulseAudioServer::shared(QString* error)
{
    static std::unique_ptr<QPulseAudioServer> server;
    static QString failure;
    if (!server && failure.isEmpty()) {
        std::unique_ptr<QPulseAudioServer> made(new QPulseAudioServer);
        if (made->start(&failure)) {
            server = std::move(made);
            ::testing::UnitTest::GetInstance()->listeners().Append(new EndWithoutTeardown);
        }
    }
    if (!server && error)
        *error = failure;
    return server.get();
}

QString QPulseAudioServer::socketPath() const { return m_dir.filePath(QStringLiteral("native")); }

bool QPulseAudioServer::start(QString* error)
{
    const QString missing = missingTools();
    if (!missing.isEmpty()) {
        *error = QStringLiteral("not installed: ") + missing;
        return false;
    }
    if (!m_dir.isValid()) {
        *error = QStringLiteral("no temporary directory");
        return false;
    }
    qputenv("HOME", m_dir.path().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", m_dir.path().toLocal8Bit());
    qputenv("PULSE_SERVER", serverAddress().toLocal8Bit());
    qputenv("PULSE_STATE_PATH", m_dir.filePath(QStringLiteral("state")).toLocal8Bit());
    const QStringList arguments { QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
        QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disable-shm=yes"),
        QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-target=file:") + m_dir.filePath("pulse.log"),
        QStringLiteral("--load=module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socketPath()),
        QStringLiteral("--load=module-null-sink sink_name=hux_null rate=48000 channels=1"),
        QStringLiteral("--load=module-sine-source source_name=hux_sine frequency=440 rate=48000") };
    // A child of this process that dies with it, even when the test crashes, and that does not hold
    // the test's output open.
    g_pulseAudioServerProcess = new QProcess;
    QProcess* process = g_pulseAudioServerProcess;
    process->setWorkingDirectory(m_dir.path());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    const QString pulseaudio = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        process->start(pulseaudio, arguments);
    else
        process->start(setpriv, QStringList { QStringLiteral("--pdeathsig"), QStringLiteral("KILL"), pulseaudio } + arguments);
    if (!process->waitForStarted(10000)) {
        *error = QStringLiteral("pulseaudio did not start");
        return false;
    }
    // Ready once pactl can talk to it.
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired() && process->state() == QProcess::Running) {
        if (QFileInfo::exists(socketPath())) {
            QProcess pactl;
            pactl.start(QStringLiteral("pactl"), { QStringLiteral("info") });
            if (pactl.waitForFinished(5000) && pactl.exitCode() == 0) {
                // The tone source and the null sink are what "default" means to clients.
                QProcess::execute(QStringLiteral("pactl"), { QStringLiteral("set-default-source"), QStringLiteral("hux_sine") });
                QProcess::execute(QStringLiteral("pactl"), { QStringLiteral("set-default-sink"), QStringLiteral("hux_null") });
                return true;
            }
        }
        QThread::msleep(20);
    }
    *error = QStringLiteral("pulseaudio did not answer on ") + socketPath();
    return false;
}

// The server outlives everything of this process: the sound-server client in Qt keeps its connection
// until the very end, and libpulse aborts when the server goes away under it during exit. The kernel
// ends the server once this process is gone (--pdeathsig), so the process object is left alone.
QPulseAudioServer::~QPulseAudioServer() = default;

bool QPulseAudioServer::record(const QString& device, int rate, int msec, QByteArray* pcm, QString* error) const
{
    QProcess parec;
    parec.start(QStringLiteral("parec"),
        { QStringLiteral("--device=") + device, QStringLiteral("--format=s16le"), QStringLiteral("--channels=1"),
            QStringLiteral("--rate=%1").arg(rate), QStringLiteral("--raw"), QStringLiteral("--latency-msec=20") });
    if (!parec.waitForStarted(5000)) {
        *error = QStringLiteral("parec did not start");
        return false;
    }
    const qint64 wanted = qint64(rate) * msec / 1000 * 2;
    QByteArray data;
    // The caller's outputs are fed from this thread's event loop, so it runs while recording.
    QEventLoop loop;
    QObject::connect(&parec, &QProcess::readyReadStandardOutput, &loop, [&] {
        data += parec.readAllStandardOutput();
        if (data.size() >= wanted)
            loop.quit();
    });
    QObject::connect(&parec, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop, &QEventLoop::quit);
    QTimer::singleShot(msec + 10000, &loop, &QEventLoop::quit);
    loop.exec();
    parec.terminate();
    if (!parec.waitForFinished(3000))
        parec.kill();
    if (data.size() < wanted) {
        *error = QStringLiteral("parec gave %1 of %2 bytes: %3")
                     .arg(data.size())
                     .arg(wanted)
                     .arg(QString::fromLocal8Bit(parec.readAllStandardError()));
        return false;
    }
    *pcm = data.left(int(wanted));
    return true;
}
