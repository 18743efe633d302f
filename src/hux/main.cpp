#include "core_plugin_audio_microphone/qcorepluginaudiomicrophone.h"
#include "core_plugin_audio_player/qcorepluginaudioplayer.h"
#include "core_plugin_hardware_manager/qcorepluginhardwaremanager.h"
#include "core_plugin_hardware_virtual_outputs/qcorepluginhardwarevirtualoutputs.h"
#include "core_plugin_http/qcorepluginhttp.h"
#include "core_plugin_kols_utils/qschedulerkolsrecordaction.h"
#include "core_plugin_network_rtsp/qcorepluginnetworkrtsp.h"
#include "core_plugin_tronvel/qcoreplugintronvel.h"
#include "core_utils_network/qcorepluginnetworkhttp.h"
#include "crash_report/qcrashhandler.h"
#include "huxmedia.h"
#include "huxnetwork.h"
#include "platform/winhelpers/qwinhelpers.h"
#include "qapp.h"
#include "qassert.h"
#include "qmessagefamilies.h"
#include "scheduler/qscheduler.h"
#include "scheduler/qschedulerbuiltinitems.h"

#include "ifcmdline.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

// Until the GUI exists, hux is the engine alone: it starts the engine root with the core options of
// its command line and the real media managers (frame allocator, codec factory with the FFmpeg back
// end) and runs until SIGINT or SIGTERM (or "-quit 1", which stops at once), then shuts
// the engine down in order.

namespace {
int g_signalPipe[2] = { -1, -1 };

// A plugin the engine refuses is reported as an assertion warning naming the call, and deleted.
#define HUX_ADD_PLUGIN(engine, plugin, call)                                                                 \
    do {                                                                                                     \
        IfPlugin* added = (plugin);                                                                          \
        if (!::qAssertL((engine).pluginManager()->addObject(added),                                          \
                "Q_VERIFY(" call ") failed at main:" Q_ASSERTL_STR(__LINE__), "main", __LINE__))             \
            delete added;                                                                                    \
    } while (false)

// Only wakes the main thread; the shut-down itself runs there.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

#ifdef HUX_TEST_HOOKS
// Test builds only: "-debug.test.crashGraceMsec <n>" shortens the restart grace of the crash handler,
// "-debug.test.faultOnSignal 1" makes SIGUSR1 fault on the main thread.
QString testOption(const QStringList& arguments, const QString& name)
{
    const int at = arguments.indexOf(QLatin1Char('-') + name);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
}

void onFaultSignal(int)
{
    const char byte = 2;
    [[maybe_unused]] ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

__attribute__((noinline, no_sanitize("address", "undefined"))) void huxTestFault()
{
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}
#endif
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("hux"));

    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return 1;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
#ifdef HUX_TEST_HOOKS
    {
        const QStringList arguments = QCoreApplication::arguments();
        bool ok = false;
        const qint64 grace = testOption(arguments, QStringLiteral("debug.test.crashGraceMsec")).toLongLong(&ok);
        if (ok)
            setCrashRestartGraceMsec(grace);
        if (testOption(arguments, QStringLiteral("debug.test.faultOnSignal")) == QLatin1String("1")) {
            struct sigaction fault {};
            fault.sa_handler = onFaultSignal;
            sigemptyset(&fault.sa_mask);
            ::sigaction(SIGUSR1, &fault, nullptr);
        }
    }
#endif

    int status = 0;
    {
        QAppMakers makers;
        makers.frameAllocator = huxmedia::makeFrameAllocator;
        makers.codecs = huxmedia::makeCodecs;
        makers.audioBackMixers = huxmedia::makeAudioBackMixers;
        makers.network = huxnetwork::makeNetwork;
        makers.crashHandler = [](IfApp* app) -> IfAppCrashHandler* { return new QCrashHandler(app); };
        QApp engine(QCoreApplication::applicationDirPath(), QCoreApplication::arguments(), QStringLiteral("hux"),
            false, true, makers);
        QWinHelpers::setShutdownAllowed(
            engine.cmdLine()->value(QLatin1String(QWinHelpers::AllowShutdownOption), false).toBool());
        // The built-in scheduler item types; "system" comes with the time group, before the video
        // group files its no-device types there.
        registerTimeItemFactories(&engine);
        registerVideoItemFactories(&engine);
        registerIoItemFactories(&engine);
        // The recording-server record action; a refusal leaves the engine without it.
        registerKolsRecordAction(&engine);
        registerMessageFamilies(engine.ioManager());
        // The task scheduler of the local device comes before every other plugin.
        HUX_ADD_PLUGIN(engine, new QScheduler(QStringLiteral("hux")),
            "core->plugins()->addObject(new QScheduler(\"hux\"))");
        // The hardware manager right after it: device plugins ask it for channels in their own load,
        // so its channel map must be loaded first. The test configuration gives it four cameras.
        if (engine.cmdLine()->value(QStringLiteral("debug.Hux.testConfig"), false).toBool()) {
            HUX_ADD_PLUGIN(engine, new QCorePluginHardwareManager(QStringLiteral("hux"), 4, true),
                "core->plugins()->addObject(new QCorePluginHardwareManager(\"hux\", 4, true))");
        } else {
            HUX_ADD_PLUGIN(engine, new QCorePluginHardwareManager(QStringLiteral("hux"), 0, false),
                "core->plugins()->addObject(new QCorePluginHardwareManager(\"hux\", 0, false))");
        }
        // The virtual outputs: the first device plugin, published through the manager.
        HUX_ADD_PLUGIN(engine, new QCorePluginHardwareVirtualOutputs(QStringLiteral("hux")),
            "core->plugins()->addObject(new QCorePluginHardwareVirtualOutputs(\"hux\"))");
        // The Qt network stack, which the camera plugins look up by name during their own init.
        HUX_ADD_PLUGIN(engine, new QCorePluginNetworkHttp(), "core->plugins()->addObject(new QCorePluginNetworkHttp())");
        HUX_ADD_PLUGIN(engine, new QCorePluginNetworkRtsp(), "core->plugins()->addObject(new QCorePluginNetworkRtsp())");
        // The workstation's loudspeaker and microphone, the player first.
        HUX_ADD_PLUGIN(engine, new QCorePluginAudioPlayer(QStringLiteral("localAudio"), 0),
            "core->plugins()->addObject(new QCorePluginAudioPlayer(\"localAudio\", 0))");
        HUX_ADD_PLUGIN(engine, new QCorePluginAudioMicrophone(QStringLiteral("localAudio"), 0),
            "core->plugins()->addObject(new QCorePluginAudioMicrophone(\"localAudio\", 0))");
        // The HTTP/HTTPS API of the local device; its server runs only when its settings enable it.
        HUX_ADD_PLUGIN(engine, new QCorePluginHttp(QStringLiteral("hux")),
            "core->plugins()->addObject(new QCorePluginHttp(\"hux\"))");
        // The monitoring-log database of the Tronvel integration, before the local archive.
        HUX_ADD_PLUGIN(engine, new QCorePluginTronvel(QStringLiteral("hux")),
            "core->plugins()->addObject(new QCorePluginTronvel(\"hux\"))");
        engine.init();
        // Until the GUI opens its own connection: "-connect <profile>" connects the engine after
        // start, so that the plugins load their per-connection settings, and disconnects before exit.
        const QString profile = engine.cmdLine()->value(QStringLiteral("connect")).toString();
        const bool connected = !profile.isEmpty() && engine.connectionManager()
            && engine.connectionManager()->connect(profile, QString(), QString());

        if (engine.cmdLine()->value(QStringLiteral("quit")).toString() != QLatin1String("1")) {
            QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
            QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&app] {
                char byte = 0;
                bool quit = false;
                while (::read(g_signalPipe[0], &byte, 1) > 0) {
#ifdef HUX_TEST_HOOKS
                    if (byte == 2)
                        huxTestFault();
#endif
                    quit = quit || byte == 1;
                }
                if (quit)
                    app.quit();
            });
            status = app.exec();
        }
        if (connected)
            engine.connectionManager()->disconnect();
        engine.exit();
    }
    return status;
}
