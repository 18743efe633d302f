#include "app/connection/qconnectionmanager.h"
#include "app/qapp.h"
#include "app/qhux.h"
#include "app/qhuxstartup.h"
#include "core_base/app/qappmakers.h"
#include "crash_report/qcrashhandler.h"
#include "dialogs/qmodalloops.h"
#include "huxmedia.h"
#include "huxnetwork.h"
#include "huxsignals.h"
#include "app/qcorecmdline.h"
#include "interfaces/ifcmdline.h"
#include "qmainplayerwindow.h"
#include "qplayerstartup.h"

#include <QtWidgets/QApplication>

// revuon: the engine and the GUI of hux in one process, opened on a folder of recorded video. The
// engine starts first and stops last; the GUI root is deleted before it. SIGINT and SIGTERM close it
// as hux closes (windows closed, settings written, exit code 0).

int main(int argc, char** argv)
{
    // As in hux: the video renderers draw on their own threads with contexts that share the widgets'.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // As in hux: a window made native makes no sibling nor ancestor native.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Revuon"));
    app.setOrganizationName(QStringLiteral("Zuvidavovuzi"));
    app.setQuitOnLastWindowClosed(true);
    if (!huxsignals::install())
        return 1;
    huxsignals::expectDisplayLoss();

    const QString programFolder = QHuxStartup::programFolder();
    // As in hux: a quit signal the GUI thread does not take in time (a frozen X server) ends the program
    // from a thread of its own, from the folder chooser on; the engine hands it its save and exit.
    int takeMsec = huxsignals::TakeWaitMsec;
#ifdef HUX_TEST_HOOKS
    {
        QCoreCmdLine options(programFolder, QCoreApplication::arguments());
        options.read();
        takeMsec = options.value(QStringLiteral("debug.test.signalTakeMsec"), takeMsec).toInt();
    }
#endif
    huxsignals::watchStart(takeMsec);
    QString folder;
    {
        // A signal over the folder chooser (before hux's closing exists) ends it as its Cancel does:
        // no folder, and the window then closes itself once connected.
        QObject chooser;
        huxsignals::watch(&chooser, [&chooser](const QByteArray& bytes) {
            if (!bytes.contains(huxsignals::QuitByte))
                return;
            huxsignals::guiTookEnd();
            QModalLoops::endAll(&chooser, 10, [] {});
        });
        folder = QPlayerStartup::chooseArchiveFolder(QCoreApplication::arguments(), programFolder);
    }
    const QStringList arguments = QPlayerStartup::playerArguments(QCoreApplication::arguments(), folder);

    int status = 0;
    {
        // The makers hux hands its engine: frame allocator, codecs with both back ends, network, crash
        // handler.
        QAppMakers makers;
        makers.frameAllocator = huxmedia::makeFrameAllocator;
        makers.codecs = huxmedia::makeCodecs;
        makers.audioBackMixers = huxmedia::makeAudioBackMixers;
        makers.network = huxnetwork::makeNetwork;
        makers.crashHandler = [](IfApp* engine) -> IfAppCrashHandler* { return new QCrashHandler(engine); };
        QApp engine(programFolder, arguments, QPlayerStartup::localDevice(), false, true, makers);
        QPlayerStartup::addEnginePlugins(engine);
        // The end's watchdog saves and ends the engine itself when the GUI thread is late.
        huxsignals::watchEnd(engine.log(), [&engine] { engine.exitWithoutGui(); }, takeMsec);

        auto* hux = new QHux(&app, &engine, arguments, programFolder);
        huxsignals::watch(hux, [hux](const QByteArray& bytes) {
            if (bytes.contains(huxsignals::QuitByte)) {
                huxsignals::guiTookEnd();
                hux->closeApplication();
            }
        });
        QPlayerStartup::addGuiPlugins(*hux);
        QPlayerStartup::prepareLocalDevice(*hux);
        auto* window = new QMainPlayerWindow(folder, hux);
        hux->connectionManager()->connect(QPlayerStartup::connectionEntry(), QStringLiteral("Revuon"));
        // The window may have closed itself already (no folder): then the loop has nothing to wait for.
        QPointer<QMainPlayerWindow> shown(window);
        // A signal during the start-up has closed the window already.
        if (shown && !hux->isClosing()) {
            shown->show();
            status = app.exec();
        }
        hux->connectionManager()->disconnect();
        delete shown.data();
        delete hux;
        huxsignals::guiEndDone();
        engine.exit();
        huxsignals::stopWatchingEnd();
    }
    return status;
}
