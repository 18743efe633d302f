#include "pulseaudioserver.h"

#include "spawnedtool.h"
#include "testtime.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QSocketNotifier>
#include <QtCore/QThread>

#include <memory>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

// gcc says ASan and LSan with __SANITIZE_ADDRESS__/__SANITIZE_LEAK__, clang with __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_LEAK__)
#define HUX_HAVE_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define HUX_HAVE_LSAN 1
#endif
#endif
#ifdef HUX_HAVE_LSAN
#include <sanitizer/lsan_interface.h>
#endif


// Never deleted, and reachable to the end (see the destructor); not file-local, so that the store is
// kept and the leak checker sees the object as still referenced.
QProcess* g_pulseAudioServerProcess = nullptr;

namespace {

// Qt's sound-server client tears its connection down at exit while replies are still in flight, and
// libpulse then aborts the process after every test has passed. A process that used the server ends
// right after the tests instead, once the leak check has run. The server's directory goes with a
// passing run and stays, with the server's log, after a failing one.
class EndWithoutTeardown : public ::testing::EmptyTestEventListener
{
public:
    explicit EndWithoutTeardown(const QString& dir) : m_dir(dir) {}

private:
    void OnTestProgramEnd(const ::testing::UnitTest& unit) override
    {
#ifdef HUX_HAVE_LSAN
        __lsan_do_leak_check();
#endif
        if (unit.Passed())
            QDir(m_dir).removeRecursively();
        else
            std::fprintf(stderr, "The PulseAudio server's log is in %s\n", qPrintable(m_dir));
        std::fflush(nullptr);
        std::_Exit(unit.Passed() ? 0 : 1);
    }

    const QString m_dir;
};

// pactl's output, in the C locale so that its field names can be read. Spawned, as parec is: the
// server is asked again while the engine's threads run.
bool pactl(const QStringList& arguments, int msec, QByteArray* output)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    const hux_test::SpawnedRun run = hux_test::runSpawned(QStringLiteral("pactl"), arguments, msec, environment);
    if (output)
        *output = run.output;
    return run.succeeded();
}

QString tail(const QString& path, int lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QStringList all = QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return all.mid(qMax(0, all.size() - lines)).join(QLatin1Char('\n'));
}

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
    // A server that went away is not started again: Qt's client would stay without it.
    static bool gone = false;
    if (!server && failure.isEmpty()) {
        std::unique_ptr<QPulseAudioServer> made(new QPulseAudioServer);
        if (made->start(&failure)) {
            ::testing::UnitTest::GetInstance()->listeners().Append(new EndWithoutTeardown(made->m_dir.path()));
            server = std::move(made);
        } else if (made->m_dir.isValid()) {
            // Kept for the server's log; the process ends with the test program.
            made->m_dir.setAutoRemove(false);
            failure += QStringLiteral(" (server directory ") + made->m_dir.path() + QLatin1Char(')');
        }
    } else if (server && !gone && !server->answers(20000, &failure)) {
        gone = true;
        server->m_dir.setAutoRemove(false);
    }
    if ((!server || gone) && error)
        *error = failure;
    return gone ? nullptr : server.get();
}

QString QPulseAudioServer::socketPath() const { return m_dir.filePath(QStringLiteral("native")); }

QString QPulseAudioServer::logTail() const
{
    QString text = tail(m_dir.filePath(QStringLiteral("pulse.log")), 15);
    const QString err = tail(m_dir.filePath(QStringLiteral("pulse.err")), 5);
    if (!err.isEmpty())
        text += QStringLiteral("\nstandard error:\n") + err;
    return text;
}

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
    // ALSA's configuration asks the sound server whether it runs, with one short-lived connection per
    // lookup, and Qt's ALSA plugin looks up every device whenever devices are listed. On a loaded
    // machine such a burst fills the server's queue of connections not yet accepted (five), and a
    // client connecting meanwhile (Qt's own, once per process, or parec) is refused. The tests' ALSA
    // knows no devices and asks nothing; Qt reaches the server through its PulseAudio plugin only.
    QFile alsaConf(m_dir.filePath(QStringLiteral("alsa.conf")));
    if (!alsaConf.open(QIODevice::WriteOnly) || alsaConf.write("# no devices\n") < 0) {
        *error = QStringLiteral("cannot write ") + alsaConf.fileName();
        return false;
    }
    alsaConf.close();
    qputenv("ALSA_CONFIG_PATH", alsaConf.fileName().toLocal8Bit());
    // The sink, the source and the defaults are set up before the server takes its first client, so
    // a server that answers is a server that is ready.
    QFile script(m_dir.filePath(QStringLiteral("server.pa")));
    if (!script.open(QIODevice::WriteOnly)
        || script.write(QStringLiteral("load-module module-native-protocol-unix socket=%1 auth-anonymous=1\n"
                                       "load-module module-null-sink sink_name=hux_null rate=48000 channels=1\n"
                                       "load-module module-sine-source source_name=hux_sine frequency=440 rate=48000\n"
                                       "set-default-sink hux_null\n"
                                       "set-default-source hux_sine\n")
                            .arg(socketPath())
                            .toLocal8Bit())
            < 0) {
        *error = QStringLiteral("cannot write ") + script.fileName();
        return false;
    }
    script.close();
    // No real-time threads, raised priority or CPU-time limit: a test server needs none of them, and
    // many servers at once on a loaded machine should neither outrank the tests nor be ended for the
    // time they were kept waiting.
    const QStringList arguments { QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
        QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disable-shm=yes"),
        QStringLiteral("--use-pid-file=no"), QStringLiteral("--realtime=no"), QStringLiteral("--high-priority=no"),
        QStringLiteral("--no-cpu-limit=yes"), QStringLiteral("--disallow-exit=yes"),
        QStringLiteral("--log-time=yes"),
        QStringLiteral("--log-target=file:") + m_dir.filePath(QStringLiteral("pulse.log")),
        QStringLiteral("--file=") + script.fileName() };
    // A child of this process that dies with it, even when the test crashes, and that does not hold
    // the test's output open.
    g_pulseAudioServerProcess = new QProcess;
    QProcess* process = g_pulseAudioServerProcess;
    process->setWorkingDirectory(m_dir.path());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(m_dir.filePath(QStringLiteral("pulse.err")));
    const QString pulseaudio = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        process->start(pulseaudio, arguments);
    else
        process->start(setpriv, QStringList { QStringLiteral("--pdeathsig"), QStringLiteral("KILL"), pulseaudio } + arguments);
    if (!process->waitForStarted(hux_test::scaledMsec(60000))) {
        *error = QStringLiteral("pulseaudio did not start: ") + process->errorString();
        return false;
    }
    // The deadline only catches a server that never comes up; a loaded machine may take seconds.
    return answers(60000, error);
}

bool QPulseAudioServer::answers(int msec, QString* error) const
{
    QProcess* process = g_pulseAudioServerProcess;
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    QByteArray info;
    for (;;) {
        // One question at a time, each waited for: a server that is slow to accept never has a queue
        // of abandoned connections in front of the next client.
        if (QFileInfo::exists(socketPath()) && pactl({ QStringLiteral("info") }, hux_test::scaledMsec(10000), &info)
            && info.contains("Default Sink: hux_null\n") && info.contains("Default Source: hux_sine\n"))
            return true;
        if (process->state() != QProcess::Running || process->waitForFinished(0)) {
            *error = (process->exitStatus() == QProcess::CrashExit
                             ? QStringLiteral("pulseaudio was killed or crashed")
                             : QStringLiteral("pulseaudio exited with %1").arg(process->exitCode()))
                + QStringLiteral("; its log:\n") + logTail();
            return false;
        }
        if (deadline.hasExpired())
            break;
        QThread::msleep(50);
    }
    *error = QStringLiteral("pulseaudio did not answer on %1 with its defaults (pactl: %2); its log:\n%3")
                 .arg(socketPath(), QString::fromLocal8Bit(info).simplified(), logTail());
    return false;
}

// The server outlives everything of this process: the sound-server client in Qt keeps its connection
// until the very end, and libpulse aborts when the server goes away under it during exit. The kernel
// ends the server once this process is gone (--pdeathsig), so the process object is left alone.
QPulseAudioServer::~QPulseAudioServer() = default;

bool QPulseAudioServer::record(const QString& device, int rate, int msec, QByteArray* pcm, QString* error) const
{
    // Spawned rather than forked by QProcess: under ThreadSanitizer a QProcess child can hang before
    // its exec on the runtime's locks ("parec did not start" while the engine's threads ran).
    long pid = -1;
    int out = -1;
    int err = -1;
    if (!hux_test::spawnPiped(QStringLiteral("parec"),
            { QStringLiteral("--device=") + device, QStringLiteral("--format=s16le"), QStringLiteral("--channels=1"),
                QStringLiteral("--rate=%1").arg(rate), QStringLiteral("--raw"), QStringLiteral("--latency-msec=20") },
            QProcessEnvironment(), &pid, &out, &err)) {
        *error = QStringLiteral("parec could not be spawned: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    ::fcntl(out, F_SETFL, ::fcntl(out, F_GETFL) | O_NONBLOCK);
    ::fcntl(err, F_SETFL, ::fcntl(err, F_GETFL) | O_NONBLOCK);
    const qint64 wanted = qint64(rate) * msec / 1000 * 2;
    QByteArray data;
    QByteArray errors;
    bool ended = false;
    // The caller's outputs are fed from this thread's event loop, so it runs while recording. parec
    // is ready once its first bytes come (it has connected to the server and the stream runs); from
    // then the sound comes as it is played. The bounds only catch what never comes.
    QEventLoop loop;
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    QSocketNotifier readable(out, QSocketNotifier::Read);
    QObject::connect(&readable, &QSocketNotifier::activated, &loop, [&] {
        char buffer[16384];
        for (;;) {
            const ssize_t got = ::read(out, buffer, sizeof(buffer));
            if (got > 0) {
                if (data.isEmpty())
                    bound.start(msec + hux_test::scaledMsec(10000));
                data.append(buffer, int(got));
                continue;
            }
            if (got == 0 || errno != EINTR) {
                // The end of its output: parec is gone.
                ended = got == 0;
                break;
            }
        }
        if (data.size() >= wanted || ended)
            loop.quit();
    });
    bound.start(hux_test::scaledMsec(60000));
    loop.exec();
    readable.setEnabled(false);
    ::kill(pid_t(pid), SIGTERM);
    int status = 0;
    while (::waitpid(pid_t(pid), &status, 0) < 0 && errno == EINTR) { }
    char buffer[4096];
    for (ssize_t got; (got = ::read(err, buffer, sizeof(buffer))) > 0 && errors.size() < 4096;)
        errors.append(buffer, int(got));
    ::close(out);
    ::close(err);
    if (data.size() < wanted) {
        *error = QStringLiteral("parec gave %1 of %2 bytes%3: %4")
                     .arg(data.size())
                     .arg(wanted)
                     .arg(data.isEmpty() ? QStringLiteral(" (it never got ready)") : QString())
                     .arg(QString::fromLocal8Bit(errors));
        return false;
    }
    *pcm = data.left(int(wanted));
    return true;
}
