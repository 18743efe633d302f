// crash_report_child <log folder> <action> [-option value ...]: installs the crash handlers with the
// log in <log folder> and then fails as <action> says. Every start appends "<pid> <arguments>" to
// <log folder>/starts.txt; a start that finds the file already there (a restart) ends normally.

#include "crash_report/qcrashhandler.h"
#include "platform/crash/crashstate.h"
#include "app/qappmessagehandler.h"
#include "app/qcorelog.h"
#include "app/qsystemwatchdog.h"

#include "fakeapp.h"
#include "fakecmdline.h"
#include "fakequeue.h"

#include "interfaces/ifcmdline.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QThread>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

#define CRASH_FUNCTION __attribute__((noinline, no_sanitize("address", "undefined")))

// gcc says ASan and TSan with __SANITIZE_ADDRESS__/__SANITIZE_THREAD__, clang with __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HUX_SANITIZED_NEW 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define HUX_SANITIZED_NEW 1
#endif
#endif

namespace {

class ChildCmdLine : public IfCmdLine
{
public:
    explicit ChildCmdLine(const QStringList& arguments)
    {
        for (int i = 3; i + 1 < arguments.size(); i += 2)
            m_values.insert(arguments.at(i).mid(1), arguments.at(i + 1));
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfCmdLine, IfUnknownInterface>(this, iid, out);
    }
    QVariant value(const QString& key, const QVariant& defaultValue) const override
    {
        return m_values.contains(key) ? QVariant(m_values.value(key)) : defaultValue;
    }

private:
    QHash<QString, QString> m_values;
};

CRASH_FUNCTION void crashNullWrite()
{
    volatile int* volatile nowhere = nullptr;
    *nowhere = 42;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
CRASH_FUNCTION int crashRecurse(int depth)
{
    volatile char block[2048];
    block[0] = char(depth);
    return crashRecurse(depth + 1) + block[0];
}
#pragma GCC diagnostic pop

CRASH_FUNCTION void crashStackOverflow() { std::printf("%d\n", crashRecurse(0)); }

CRASH_FUNCTION void crashBusError(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder + "/truncated.bin");
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::ftruncate(fd, 8192) != 0)
        std::exit(20);
    auto* mapped = static_cast<volatile char*>(::mmap(nullptr, 8192, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    if (mapped == MAP_FAILED)
        std::exit(21);
    if (::ftruncate(fd, 0) != 0)
        std::exit(22);
    mapped[4096] = 1;
}

volatile int g_zero = 0;

CRASH_FUNCTION int crashDivide() { return 100 / g_zero; }

CRASH_FUNCTION void crashTrap() { __builtin_trap(); }

CRASH_FUNCTION void crashAbort() { std::abort(); }

struct PureBase;
CRASH_FUNCTION void callPure(PureBase* object);

struct PureBase
{
    virtual ~PureBase() { callPure(this); }
    virtual void pure() = 0;
};

struct PureDerived : PureBase
{
    void pure() override { }
};

void callPure(PureBase* object) { object->pure(); }

CRASH_FUNCTION void crashPureCall()
{
    PureBase* object = new PureDerived;
    delete object;
}

CRASH_FUNCTION void throwNow() { throw std::runtime_error("thrown through noexcept"); }

CRASH_FUNCTION void crashNoexcept() noexcept { throwNow(); }

void previousHandler(QtMsgType, const QMessageLogContext&, const QString& text)
{
    std::printf("previous handler: %s\n", qPrintable(text));
    std::fflush(stdout);
}

bool exists(const QString& path) { return QFile::exists(path); }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("crashchild"));
    const QStringList arguments = app.arguments();
    if (arguments.size() < 3)
        return 2;
    const QString folder = arguments.at(1);
    const QString action = arguments.at(2);

    QFile starts(folder + QStringLiteral("/starts.txt"));
    const bool restarted = starts.exists();
    if (starts.open(QIODevice::Append)) {
        starts.write(QByteArray::number(qint64(::getpid())) + ' ' + arguments.mid(1).join(' ').toLocal8Bit() + '\n');
        starts.close();
    }

    const QByteArray grace = qgetenv("CRASH_CHILD_GRACE_MSEC");
    if (!grace.isEmpty())
        setCrashRestartGraceMsec(grace.toLongLong());

    qInstallMessageHandler(previousHandler);
    QCoreLog log;
    log.setFolder(folder);
    ChildCmdLine cmdLine(arguments);
    installCrashHandlers(&log, &cmdLine, true);
    if (restarted) {
        uninstallCrashHandlers(true);
        return 0;
    }

    if (action == QLatin1String("nullwrite")) {
        crashNullWrite();
    } else if (action == QLatin1String("overflow")) {
        crashStackOverflow();
    } else if (action == QLatin1String("overflowthread")) {
        std::thread worker([] {
            crash::prepareThread();
            crashStackOverflow();
        });
        worker.join();
    } else if (action == QLatin1String("sigbus")) {
        crashBusError(folder);
    } else if (action == QLatin1String("divide")) {
        std::printf("%d\n", crashDivide());
    } else if (action == QLatin1String("trap")) {
        crashTrap();
    } else if (action == QLatin1String("sentsegv")) {
        // Another process sends SIGSEGV, once this one has written the sender's id.
        int ready[2];
        if (::pipe(ready) != 0)
            return 23;
        const pid_t sender = ::fork();
        if (sender == 0) {
            char go = 0;
            if (::read(ready[0], &go, 1) == 1)
                ::kill(::getppid(), SIGSEGV);
            ::_exit(0);
        }
        std::printf("sender %d\n", int(sender));
        std::fflush(stdout);
        if (::write(ready[1], "g", 1) != 1)
            return 24;
        for (;;)
            ::pause();
    } else if (action == QLatin1String("abort")) {
        crashAbort();
    } else if (action == QLatin1String("purecall")) {
        crashPureCall();
    } else if (action == QLatin1String("noexcept")) {
        crashNoexcept();
    } else if (action == QLatin1String("qfatal")) {
        qFatal("fatal from the child");
    } else if (action == QLatin1String("exit")) {
        std::exit(3);
    } else if (action == QLatin1String("expectedexit") || action == QLatin1String("probedexit")) {
        // An exit the probe takes for an expected end (a lost display), or not.
        static bool expected = false;
        expected = action == QLatin1String("expectedexit");
        crash::setExpectedExit([] { return expected; }, { "The display went", "Core app exited" }, 42);
        std::exit(1);
    } else if (action == QLatin1String("newfail")) {
        try {
#if defined(HUX_SANITIZED_NEW)
            // The sanitizers' operator new reports a failure itself instead of calling the handler.
            std::new_handler handler = std::get_new_handler();
            if (handler)
                handler();
#else
            volatile size_t huge = size_t(1) << 62;
            char* never = new char[huge];
            never[0] = 0;
#endif
        } catch (const std::bad_alloc&) {
            std::printf("bad_alloc caught\n");
        }
        uninstallCrashHandlers(true);
        return 0;
    } else if (action == QLatin1String("twothreads")) {
        // The second thread faults once the first one's report is being written.
        const QString text = crashReportStem() + QStringLiteral(".txt");
        std::thread second([text] {
            while (!exists(text))
                QThread::usleep(100);
            std::printf("%d\n", crashDivide());
        });
        crashNullWrite();
        second.join();
    } else if (action == QLatin1String("crashpathfault")) {
        // The log descriptor points nowhere: the crash path faults when it writes its first line.
        crash::Config config;
        const QByteArray stem = QFile::encodeName(crashReportStem());
        config.textPath = (stem + ".txt").toStdString();
        config.dumpPath = (stem + ".dmp").toStdString();
        config.logCopyPath = (stem + ".log").toStdString();
        config.logDescriptor = reinterpret_cast<const std::atomic<int>*>(uintptr_t(0x1000));
        crash::install(config);
        crashNullWrite();
    } else if (action == QLatin1String("watchdog")) {
        // A thread hung past the restart limit: the watchdog's restart enters the crash path.
        FakeApp engine;
        FakeCmdLine options { { QStringLiteral("systemWatchdog.restartIfThreadHung"), true } };
        engine.setCmdLine(&options);
        engine.setLog(&log);
        QSystemWatchdog watchdog(&engine);
        qint64 now = 0;
        watchdog.setClock([&now] { return now; });
        QCrashHandler handler(&engine);
        watchdog.setRestartHook([&handler] { handler.restart(); });
        QFakeManualQueue hung;
        watchdog.addThread(&hung, QStringLiteral("Hung thread"), 20);
        watchdog.checkThreads();
        now += 16 * 60000;
        watchdog.checkThreads();
    } else if (action == QLatin1String("messages")) {
        // The program's look at what Qt says: after the logging, warnings and infos, no debug text.
        QAppMessageHandler::setWarningHook([](const QString& text) { std::printf("hook: %s\n", qPrintable(text)); });
        qDebug(":writelog:written through");
        qDebug("dropped debug");
        qWarning("a warning");
        qInfo("an info");
        uninstallCrashHandlers(true);
        qWarning("after uninstall");
        std::exit(0);
    }
    return 1;
}
