#include "core_plugin_alarm_system/qalarmsystemactions.h"
#include "core_plugin_alarm_system/qalarmsystemevents.h"
#include "core_plugin_archive/qpluginarchive.h"
#include "core_plugin_audio_microphone/qcorepluginaudiomicrophone.h"
#include "core_plugin_audio_player/qcorepluginaudioplayer.h"
#include "core_plugin_bolid/qbolidschedulerevent.h"
#include "core_plugin_device_settings/qcoreplugindevicesettings.h"
#include "core_plugin_door_control/qdoorscheduleritems.h"
#include "core_plugin_dvr_events/qdvrschedulerevent.h"
#include "core_plugin_dvrs/qdvrmanager.h"
#include "core_plugin_dvrs_controller/qcentralserverconnection.h"
#include "core_plugin_dvrs_controller/qdvrcontroller.h"
#include "core_plugin_hardware_manager/qcorepluginhardwaremanager.h"
#include "core_plugin_hardware_onvif/qcorepluginhardwareonvif.h"
#include "core_plugin_hardware_rtsp/qcorepluginhardwarertsp.h"
#include "core_plugin_hardware_virtual_outputs/qcorepluginhardwarevirtualoutputs.h"
#include "core_plugin_http/qcorepluginhttp.h"
#include "core_plugin_kols/qplugincoredevicekols.h"
#include "core_plugin_kols_backup/qpluginkolsbackup.h"
#include "core_plugin_kols_utils/qschedulerkolsrecordaction.h"
#include "core_plugin_network_rtsp/qcorepluginnetworkrtsp.h"
#include "core_plugin_lpr/qlprscheduleritems.h"
#include "core_plugin_pos/qposschedulerevent.h"
#include "core_plugin_tronvel/qcoreplugintronvel.h"
#include "core_plugin_vca/qvcaschedulerevent.h"
#include "core_utils_network/qcorepluginnetworkhttp.h"
#include "hux_plugin_hardware_manager/qhuxpluginhardwaremanager.h"
#include "hux_plugin_hardware_virtual_outputs/qhuxpluginhardwarevirtualoutputs.h"
#include "hux_plugin_hardware_onvif/qhuxpluginhardwareonvif.h"
#include "hux_plugin_hardware_rtsp/qhuxpluginhardwarertsp.h"
#include "hux_plugin_hardware_advantech/qhuxpluginhardwareadvantech.h"
#include "hux_plugin_hardware_hikvision/qhuxpluginhardwarehikvision.h"
#include "hux_plugin_hardware_modbus/qhuxpluginhardwaremodbus.h"
#include "hux_plugin_serial/qhuxpluginserial.h"
#include "crash_report/qcrashhandler.h"
#include "app/qcoresettingsmanager.h"
#include "huxmedia.h"
#include "huxprofilelock.h"
#include "huxnetwork.h"
#include "hux_plugin_dvrs/qhuxplugindvrs.h"
#include "hux_plugin_door_control/qhuxplugindoorcontrol.h"
#include "hux_plugin_kols/huxdevicekols.h"
#include "hux_plugin_central_server/qhuxplugincentralserver.h"
#include "hux_plugin_central_server_client/qhuxplugincentralserverclient.h"
#include "hux_plugin_users/qhuxpluginusers.h"
#include "hux_plugin_database_manager/qhuxplugindatabasemanager.h"
#include "hux_plugin_user_presence/qhuxpluginuserpresence.h"
#include "hux_plugin_api/qhuxpluginapi.h"
#include "hux_plugin_bookmarks/qhuxpluginbookmarks.h"
#include "hux_plugin_motion_search/qhuxpluginmotionsearch.h"
#include "hux_plugin_vca/qhuxpluginvca.h"
#include "hux_plugin_vca_bridge/qhuxpluginvcabridge.h"
#include "hux_plugin_vca_udp/qhuxpluginvcaudp.h"
#include "hux_plugin_heatmaps/qhuxpluginheatmaps.h"
#include "hux_plugin_packages/qhuxpluginpackages.h"
#include "hux_plugin_video_wall/qhuxpluginvideowall.h"
#include "hux_plugin_template/qhuxplugintemplate.h"
#include "hux_plugin_system_settings/qhuxpluginsystemsettings.h"
#include "hux_plugin_bolid/qhuxpluginbolid.h"
#include "hux_plugin_polon/qhuxpluginpolon.h"
#include "hux_plugin_roger/qhuxpluginroger.h"
#include "hux_plugin_satel/qhuxpluginsatel.h"
#include "hux_plugin_smtp/qhuxpluginsmtp.h"
#include "hux_plugin_http/qhuxpluginhttp.h"
#include "hux_plugin_device_settings/qhuxplugindevicesettings.h"
#include "hux_plugin_network_adapters/qhuxpluginnetworkadapters.h"
#include "hux_plugin_hardware_monitor/qhuxpluginhardwaremonitor.h"
#include "hux_plugin_alarm_system/qhuxpluginalarmsystem.h"
#include "hux_plugin_reports/qhuxpluginreports.h"
#include "hux_plugin_persons/qhuxpluginpersons.h"
#include "hux_plugin_person_manager/qhuxpluginpersonmanager.h"
#include "hux_plugin_kols_users/qhuxpluginkolsusers.h"
#include "hux_plugin_kols_backup/qhuxpluginkolsbackup.h"
#include "hux_plugin_archive/qhuxpluginarchive.h"
#include "hux_plugin_grovant/qhuxplugingrovant.h"
#include "hux_plugin_lpr/qhuxpluginlpr.h"
#include "hux_plugin_snapshots/qhuxpluginsnapshots.h"
#include "hux_plugin_joystick/qhuxpluginjoystick.h"
#include "hux_plugin_joystick_axis/qhuxpluginjoystickaxis.h"
#include "platform/scriptcore/qscriptcore.h"
#include "platform/winhelpers/qwinhelpers.h"
#include "app/qapp.h"
#include "qassert.h"
#include "app/qcmdline.h"
#include "app/connection/qconnectionmanager.h"
#include "app/qcorecmdline.h"
#include "app/qdealerdata.h"
#include "app/qhux.h"
#include "scheduler/qguischeduleritems.h"
#include "app/qhuxwizard.h"
#include "dialogs/qmodalloops.h"
#include "qhuxplugindvralarms.h"
#include "qhuxpluginoverlay.h"
#include "qhuxpluginpos.h"
#include "qhuxplugindvrevents.h"
#include "qhuxpluginnautrel.h"
#include "qhuxpluginbacnet.h"
#include "qhuxplugintronvel.h"
#include "windows/qwindowmanager.h"
#include "app/qhuxstartup.h"
#include "qmessagefamilies.h"
#include "app/qpluginmanager.h"
#include "app/qsplashscreendialog.h"
#include "scheduler/qscheduler.h"
#include "scheduler/qschedulerbuiltinitems.h"

#include "interfaces/ifcmdline.h"

#include <QtCore/QDir>
#include <QtGui/QIcon>
#include <QtWidgets/QApplication>

#include "huxsignals.h"

#include <csignal>
#include <cstdio>

// hux: the engine and the GUI in one process. The engine starts first and stops last, so the GUI
// never sees an engine that is not running. SIGINT and SIGTERM close the application as closing its
// last window would (connection closed, event loop ended, exit code 0); "-quit 1" ends right after
// start-up.

namespace {

// A plugin the engine refuses is reported as an assertion warning naming the call, and deleted.
#define HUX_ADD_PLUGIN(engine, plugin, call)                                                                 \
    do {                                                                                                     \
        IfPlugin* added = (plugin);                                                                          \
        if (!::qAssertL((engine).pluginManager()->addObject(added),                                          \
                "Q_VERIFY(" call ") failed at main:" Q_ASSERTL_STR(__LINE__), "main", __LINE__))             \
            delete added;                                                                                    \
    } while (false)

#ifdef HUX_TEST_HOOKS
// Test builds only: "-debug.test.crashGraceMsec <n>" shortens the restart grace of the crash handler,
// "-debug.test.faultOnSignal 1" makes SIGUSR1 fault on the main thread.
QString testOption(const QStringList& arguments, const QString& name)
{
    const int at = arguments.indexOf(QLatin1Char('-') + name);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
}

void onFaultSignal(int) { huxsignals::post(2); }

__attribute__((noinline, no_sanitize("address", "undefined"))) void huxTestFault()
{
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}
#endif

QStringList argumentList(int argc, char** argv)
{
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list << QString::fromLocal8Bit(argv[i]);
    return list;
}

// The hardware manager right after the scheduler: device plugins ask it for channels in their own
// load, so its channel map must be loaded first. The test configuration gives it four cameras and
// adds the network and camera plugins.
void registerHardwarePlugins(QApp& engine, bool testConfig)
{
    if (testConfig) {
        HUX_ADD_PLUGIN(engine, new QCorePluginHardwareManager(QStringLiteral("hux"), 4, true),
            "core->plugins()->addObject(new QCorePluginHardwareManager(\"hux\", 4, true))");
    } else {
        HUX_ADD_PLUGIN(engine, new QCorePluginHardwareManager(QStringLiteral("hux"), 0, false),
            "core->plugins()->addObject(new QCorePluginHardwareManager(\"hux\", 0, false))");
    }
    // The recording-server client, right after the manager and before the device plugins.
    HUX_ADD_PLUGIN(engine, new QPluginCoreDeviceKols(QStringLiteral("hux")),
        "core->plugins()->addObject(new QPluginCoreDeviceKols(\"hux\"))");
    // Video backup from the recording servers, after their client.
    HUX_ADD_PLUGIN(engine, new QPluginKolsBackup(QStringLiteral("hux")),
        "core->plugins()->addObject(new QPluginKolsBackup(\"hux\"))");
    // The virtual outputs: the first device plugin, published through the manager.
    HUX_ADD_PLUGIN(engine, new QCorePluginHardwareVirtualOutputs(QStringLiteral("hux")),
        "core->plugins()->addObject(new QCorePluginHardwareVirtualOutputs(\"hux\"))");
}

void registerTestPlugins(QApp& engine)
{
    HUX_ADD_PLUGIN(engine, new QCorePluginNetworkHttp(), "core->plugins()->addObject(new QCorePluginNetworkHttp())");
    HUX_ADD_PLUGIN(engine, new QCorePluginNetworkRtsp(), "core->plugins()->addObject(new QCorePluginNetworkRtsp())");
    // ONVIF cameras: discovery, the camera registry and the cameras, on the same network thread.
    HUX_ADD_PLUGIN(engine, new QCorePluginHardwareOnvif(QStringLiteral("hux")),
        "core->plugins()->addObject(new QCorePluginHardwareOnvif(\"hux\"))");
    // Generic RTSP cameras, after the two network plugins their device manager and sessions run on.
    HUX_ADD_PLUGIN(engine, new QCorePluginHardwareRtsp(), "core->plugins()->addObject(new QCorePluginHardwareRtsp())");
}

// The integrations' scheduler item types, after the built-in ones, in the order of the editor's list.
// A refused registration is logged by the registry and start-up goes on without that type.
void registerIntegrationItems(QApp& engine)
{
    Q_VERIFY(registerPosSchedulerEvent(&engine));
    Q_VERIFY(registerVcaSchedulerEvent(&engine));
    Q_VERIFY(registerVcaCounterSchedulerEvent(&engine));
    Q_VERIFY(registerVcaCounterSchedulerAction(&engine));
    Q_VERIFY(registerLprSchedulerEvent(&engine));
    Q_VERIFY(registerLprSchedulerAction(&engine));
    Q_VERIFY(registerDvrSchedulerEvent(&engine));
    Q_VERIFY(registerBolidSchedulerEvent(&engine));
    Q_VERIFY(registerDoorSchedulerEvent(&engine));
    Q_VERIFY(registerSchedulerDoorAction(&engine));
    Q_VERIFY(registerSchedulerSensorEvent(&engine));
    Q_VERIFY(registerSchedulerZoneEvent(&engine));
    Q_VERIFY(registerSchedulerZoneAction(&engine));
    Q_VERIFY(registerSchedulerSensorAction(&engine));
    Q_VERIFY(registerSchedulerSensorTemperatureEvent(&engine));
    Q_VERIFY(registerKolsRecordAction(&engine));
}

void registerEnginePlugins(QApp& engine)
{
    const bool testConfig = engine.cmdLine()->value(QStringLiteral("debug.Hux.testConfig"), false).toBool();
    registerIntegrationItems(engine);
    registerMessageFamilies(engine.ioManager());
    HUX_ADD_PLUGIN(engine, new QScheduler(QStringLiteral("hux")),
        "core->plugins()->addObject(new QScheduler(\"hux\"))");
    registerHardwarePlugins(engine, testConfig);
    // The HTTP/HTTPS API of the local device; its server runs only when its settings enable it.
    HUX_ADD_PLUGIN(engine, new QCorePluginHttp(QStringLiteral("hux")),
        "core->plugins()->addObject(new QCorePluginHttp(\"hux\"))");
    // The workstation's loudspeaker and microphone, the player first.
    HUX_ADD_PLUGIN(engine, new QCorePluginAudioPlayer(QStringLiteral("localAudio"), 0),
        "core->plugins()->addObject(new QCorePluginAudioPlayer(\"localAudio\", 0))");
    HUX_ADD_PLUGIN(engine, new QCorePluginAudioMicrophone(QStringLiteral("localAudio"), 0),
        "core->plugins()->addObject(new QCorePluginAudioMicrophone(\"localAudio\", 0))");
    // The additional information of the local device, and the factory of the recording servers' own.
    HUX_ADD_PLUGIN(engine, new QCorePluginDeviceSettings(QStringLiteral("hux"), &engine),
        "core->plugins()->addObject(new QCorePluginDeviceSettings(\"hux\", core))");
    HUX_ADD_PLUGIN(engine, new QCorePluginDeviceSettingsFactory(&engine),
        "core->plugins()->addObject(new QCorePluginDeviceSettingsFactory(core))");
    // The monitoring-log database of the Tronvel integration, before the local archive.
    HUX_ADD_PLUGIN(engine, new QCorePluginTronvel(QStringLiteral("hux")),
        "core->plugins()->addObject(new QCorePluginTronvel(\"hux\"))");
    // The local archive: recording and playback of the workstation's own cameras.
    HUX_ADD_PLUGIN(engine, new QPluginArchive(QStringLiteral("hux")),
        "core->plugins()->addObject(new QPluginArchive(\"hux\"))");
    // The server list, where the local archive's place ends; its init registers both server-list
    // families before the controller that will follow it sends server-list commands.
    HUX_ADD_PLUGIN(engine, new QDvrManager(QStringLiteral("hux"), true),
        "core->plugins()->addObject(new QDvrManager(\"hux\", true))");
    // The server controller, then the connection to the central server (opened by the GUI).
    HUX_ADD_PLUGIN(engine, new QDvrController(QStringLiteral("hux")),
        "core->plugins()->addObject(new QDvrController(\"hux\"))");
    HUX_ADD_PLUGIN(engine, new QCentralServerConnection(QStringLiteral("centralServer")),
        "core->plugins()->addObject(new QCentralServerConnection(\"centralServer\"))");
    if (testConfig)
        registerTestPlugins(engine);
    engine.init();
}

// The built-in GUI plugins, in their fixed order; each GUI-plugin part adds its row here.
void createBuiltInGuiPlugins(QHux& hux)
{
    hux.pluginManager()->add(new QHuxPluginTemplate(&hux)); // row 2, "Template"
    hux.pluginManager()->add(new QHuxPluginDvrs(&hux));
    // row 6, "DatabaseManager": offers to reconnect after a change; no folder for old-format data.
    hux.pluginManager()->add(new QHuxPluginDatabaseManager(&hux, true, QString()));
    hux.pluginManager()->add(new QHuxPluginUsers(&hux)); // row 7, "Users"
    hux.pluginManager()->add(new QHuxPluginJoystick(&hux)); // row 9, "Joystick": the PC joysticks
    // 10, "Vca": the analytics overlay over video, its settings page and the scheduler's analytics items.
    hux.pluginManager()->add(new QHuxPluginVca(&hux));
    // 11, "Lpr": the live plates, the parked cars, the plate picture cache, the recognition configuration
    // pages and the scheduler's plate item dialogs.
    hux.pluginManager()->add(new QHuxPluginLpr(&hux));
    hux.pluginManager()->add(new QHuxPluginSmtp(&hux)); // row 12, "Smtp"
    hux.pluginManager()->add(new QHuxPluginHttp(&hux)); // row 13, "Http"
    // 14, "Serial": the serial family, the port and sniffer views and the scheduler's serial items.
    hux.pluginManager()->add(new QHuxPluginSerial(&hux));
    hux.pluginManager()->add(new QHuxPluginAlarmSystem(&hux)); // row 15, "HuxPluginAlarmSystem"
    // 16, "HuxPluginDeviceSettings": the additional information views of devices and channels.
    hux.pluginManager()->add(new QHuxPluginDeviceSettings(&hux));
    hux.pluginManager()->add(new QHuxPluginHardwareVirtualOutputs(&hux));
    hux.pluginManager()->add(new QHuxPluginHardwareManager(&hux));
    // The camera plugins' views, which the hardware manager's device list opens by name.
    hux.pluginManager()->add(new QHuxPluginHardwareOnvif(&hux));
    hux.pluginManager()->add(new QHuxPluginHardwareRtsp(&hux));
    hux.pluginManager()->add(new QHuxPluginSystemSettings(&hux)); // row 17, "SystemSettings"
    // 25, "Snapshots": the snapshot store, the "Make snapshot" action and the snapshot browser.
    hux.pluginManager()->add(new QHuxPluginSnapshots(QStringLiteral("hux"), &hux));
    // 26, "Bolid": the Bolid family and views, and in this mode the "Show camera" listener.
    hux.pluginManager()->add(new QHuxPluginBolid(QStringLiteral("hux"), &hux));
    // 31: the Advantech ADAM family, the module add view over the discovery and the settings view.
    hux.pluginManager()->add(new QHuxPluginHardwareAdvantech(&hux));
    // 32: the Hikvision I/O family and the board mode view, opened from the device list by name.
    hux.pluginManager()->add(new QHuxPluginHardwareHikvision(&hux));
    // 33: the Modbus family, the device add view with its discovery and the configuration view.
    hux.pluginManager()->add(new QHuxPluginHardwareModbus(&hux));
    // 34: the overlay pictures over the video cells, a layer on every display.
    hux.pluginManager()->add(new QHuxPluginOverlay(&hux));
    // 35, "PluginVcaUdp": the UDP analytics channel controller and a server's analysed-camera view.
    hux.pluginManager()->add(new QHuxPluginVcaUdp(&hux));
    // 36, "PluginVcaBridge": a recording server's analytics bridge list, opened by name.
    hux.pluginManager()->add(new QHuxPluginVcaBridge(&hux));
    // 37, "HuxPluginSatel": the Satel family, the ETHM-1 module list and one module's page.
    hux.pluginManager()->add(new QHuxPluginSatel(&hux));
    // 38, "HuxPluginHeatmaps": the heatmap family and the heatmap view.
    hux.pluginManager()->add(new QHuxPluginHeatmaps(&hux));
    // 39, "HuxPluginPolon": the Polon family, the fire-alarm panel list and one panel's page.
    hux.pluginManager()->add(new QHuxPluginPolon(&hux));
    // 40, "HuxPluginRoger": the Roger family and the settings view of a server's RACS integration.
    hux.pluginManager()->add(new QHuxPluginRoger(&hux));
    // 41, "HuxPluginBacnet": the BACnet family, a remote device's BACnet device list and one device's page.
    hux.pluginManager()->add(new QHuxPluginBacnet(&hux));
    // 42: the user presence, on the local device; it serves "object.user.presence..hux" from its
    // initialize on, before any recording-server connection is made.
    hux.pluginManager()->add(new QHuxPluginUserPresence(QStringLiteral("hux"), &hux));
    // 43: the bookmark actions, the bookmark browser and the scheduler's bookmark action.
    hux.pluginManager()->add(new QHuxPluginBookmarks(&hux));
    // 44, "HuxPluginMotionSearch": the motion-search family, view and fast-search action.
    hux.pluginManager()->add(new QHuxPluginMotionSearch(&hux));
    // 45, "HuxPluginNautrel": the navigation-data family, the ship navigation panel and its port page.
    hux.pluginManager()->add(new QHuxPluginNautrel(&hux));
    // 46: the point of sale, on the central server: receipts over video and their overlay settings.
    hux.pluginManager()->add(new QHuxPluginPos(QStringLiteral("centralServer"), &hux));
    // 47: the server events of the central server: the recent list, the event views and the browser.
    hux.pluginManager()->add(new QHuxPluginDvrEvents(QStringLiteral("centralServer"), &hux));
    hux.pluginManager()->add(new QHuxPluginDoorControl(&hux)); // row 48, "DoorControl"
    // 49: the persons databases of the servers, one person controller each.
    hux.pluginManager()->add(new QHuxPluginPersons(QStringLiteral("centralServer")));
    // 50: the person manager's views (pending reports, synchronisation), opened by name only.
    hux.pluginManager()->add(new QHuxPluginPersonManager(QStringLiteral("centralServer"), &hux));
    // 51: the package browser over the central server's events, with the points of sale's cameras.
    hux.pluginManager()->add(new QHuxPluginPackages(QStringLiteral("centralServer"), &hux));
    // "Kols": the recorders' server list, a camera's two configuration views and the preset editor.
    hux.pluginManager()->add(new HuxDeviceKols(&hux));
    // The video backup views, after the recording-server plugin "Kols".
    hux.pluginManager()->add(new QHuxPluginKolsBackup(&hux));
    // 52: the alarms, on the central server's alarm engine.
    hux.pluginManager()->add(new QHuxPluginDvrAlarms(QStringLiteral("centralServer")));
    // 53, "HuxPluginTronvel": the Tronvel family and the monitoring-log event browser on the local device.
    hux.pluginManager()->add(new QHuxPluginTronvel(QStringLiteral("hux"), &hux));
    // "Reports", after "Dvrs": the report family and the report view.
    hux.pluginManager()->add(new QHuxPluginReports(&hux));
    // After "Reports": the central-server client's settings and send-event action, then the
    // central server's console and command-server settings.
    hux.pluginManager()->add(new QHuxPluginCentralServerClient(&hux));
    hux.pluginManager()->add(new QHuxPluginCentralServer(&hux));
    // 21, "GuiApi", after "CentralServer": serves "object.api..hux" and registers the gui_messages
    // family, which the video wall needs.
    hux.pluginManager()->add(new QHuxPluginApi(&hux));
    // 27, "VideoWall": the video-wall command server (off until switched on) and the remote monitors.
    hux.pluginManager()->add(new QHuxPluginVideoWall(QStringLiteral("hux"), &hux));
    // 28: the recorder's user accounts and the remote recording action's view.
    hux.pluginManager()->add(new QHuxPluginKolsUsers(&hux));
    // 29, "NetworkAdapters": the network administration family and a server's date and time view.
    hux.pluginManager()->add(new QHuxPluginNetworkAdapters(QStringLiteral("hux"), &hux));
    // 30, "HardwareMonitor": the hardware monitor family and the PC health view; made without a
    // parent, the plugin manager takes it.
    hux.pluginManager()->add(new QHuxPluginHardwareMonitor);
    // 54, "AxisJoystick": the AXIS joystick, jog dial and key pad boards (none without their component).
    hux.pluginManager()->add(new QHuxPluginJoystickAxis(&hux));
    // 55, "Archive": the local archive's storage view, camera page, status view and action dialog.
    hux.pluginManager()->add(new QHuxPluginArchive(&hux));
    // 56, "HuxPluginGrovant": the layout HTTP server (off until its view switches it on).
    hux.pluginManager()->add(new QHuxPluginGrovant(&hux));
}

void installGuiItemsAndPlugins(QHux& hux, const QString& programFolder)
{
    const QString pluginFolder = programFolder + QStringLiteral("/huxplugins");
    // The start-up's "gui" scheduler actions, before the built-in GUI plugins.
    QGuiSchedulerItems::addStartupGuiSchedulerItems(&hux);
    createBuiltInGuiPlugins(hux);
    // The script manager stand-in, after the table's plugins and before any library of the folder.
    // A script still running when the program closes is aborted.
    auto* scripts = new QScriptCore;
    QObject::connect(&hux, &QHux::closingStarted, scripts, &QScriptCore::applicationClosing);
    hux.pluginManager()->add(scripts);
    hux.pluginManager()->load(pluginFolder, &hux);
    hux.loadUserViews(QStringLiteral("views.xml"));
}

// "--help": what the options take, the settings folders above all, whose layout differs between
// the default profile and a named folder.
const char* const UsageText =
    "Usage: hux [-key value]...\n"
    "  -s N                  connect the address book's profile N (1-based) at the start\n"
    "  -settings_path DIR    the profile folder: the engine's settings (DIR/core/...) and the GUI's\n"
    "                        (DIR/hux.ini and its folders) both in DIR itself\n"
    "  -log_path DIR         the log folder\n"
    "Without -settings_path the default profile keeps the engine's settings in ~/.config/hux and the\n"
    "GUI's in ~/.config/hux/gui ($XDG_CONFIG_HOME in place of ~/.config when set): naming either of\n"
    "those folders starts another profile on a part of it, not the default profile. A start on a\n"
    "profile in use ends with exit code 4.\n"
    "Options are also read from the group [CORE] of core.ini and the group [Hux] of hux.ini beside\n"
    "the program.\n";

} // namespace

int main(int argc, char** argv)
{
    const QString programFolder = QHuxStartup::programFolder();
    const QStringList arguments = argumentList(argc, argv);
    if (arguments.contains(QStringLiteral("--help"))) {
        std::fputs(UsageText, stdout);
        return 0;
    }
    // 1. and 7.: both must be decided before the application object exists, where Qt honours them.
    if (QHuxStartup::readHighDpiSetting(programFolder)) {
        QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
        QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    }
    {
        QCoreCmdLine options(programFolder, arguments);
        options.read();
        QHuxStartup::selectOpenGlMode(options.value(QStringLiteral("opengl"), QString()).toString());
    }
    // The video renderers draw on their own threads with contexts that share the widgets' objects.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // A window made native (a box placed on its asker's screen, the command wait) makes only itself
    // native: else its parent's children and every ancestor inside the main window became native X
    // windows, which a new X window of the main window leaves dead under Qt (its grid stays black).
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);

    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Hux"));
    app.setOrganizationName(QStringLiteral("VESKO"));
    app.setQuitOnLastWindowClosed(true);

    if (!huxsignals::install())
        return 1;
    huxsignals::expectDisplayLoss();
    // A quit signal the GUI thread does not take in time (a frozen X server) ends the program from a
    // thread of its own, from here on; the engine hands it its save and exit once it exists.
    int takeMsec = huxsignals::TakeWaitMsec;
#ifdef HUX_TEST_HOOKS
    takeMsec = testOption(QCoreApplication::arguments(), QStringLiteral("debug.test.signalTakeMsec")).toInt();
#endif
    huxsignals::watchStart(takeMsec);
    // One run per profile, taken before anything of the profile is read or written: its engine
    // folder and its GUI folder, so that no naming of either slips past.
    QProfileLock profileLock;
    {
        const QStringList folders = QProfileLock::profileFolders(programFolder, arguments);
        QProfileLock::Holder holder;
        if (!profileLock.take(folders, &holder))
            return huxprofilelock::refuse(holder, folders.last(), programFolder);
        for (const QString& folder : profileLock.unguarded())
            std::fprintf(stderr, "No lock can be made for the profile folder \"%s\": it starts unguarded\n",
                qPrintable(QDir::toNativeSeparators(folder)));
    }
#ifdef HUX_TEST_HOOKS
    {
        const QStringList testArguments = QCoreApplication::arguments();
        bool ok = false;
        const qint64 grace = testOption(testArguments, QStringLiteral("debug.test.crashGraceMsec")).toLongLong(&ok);
        if (ok)
            setCrashRestartGraceMsec(grace);
        if (testOption(testArguments, QStringLiteral("debug.test.faultOnSignal")) == QLatin1String("1")) {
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
        QApp engine(programFolder, QCoreApplication::arguments(), QStringLiteral("hux"), false, true, makers);
        QWinHelpers::setShutdownAllowed(
            engine.cmdLine()->value(QLatin1String(QWinHelpers::AllowShutdownOption), false).toBool());
        // The built-in scheduler item types; "system" comes with the time group, before the video
        // group files its no-device types there.
        registerTimeItemFactories(&engine);
        registerVideoItemFactories(&engine);
        registerIoItemFactories(&engine);
        registerEnginePlugins(engine);
        // The end's watchdog saves and ends the engine itself when the GUI thread is late.
        huxsignals::watchEnd(engine.log(), [&engine] { engine.exitWithoutGui(); }, takeMsec);

        auto* hux = new QHux(&app, &engine, QCoreApplication::arguments(), programFolder);
        // The signals are heard from the first window on: the wizard, the connection dialog and the
        // login run loops of their own before the application's.
        huxsignals::watch(hux, [hux](const QByteArray& bytes) {
#ifdef HUX_TEST_HOOKS
            if (bytes.contains(char(2)))
                huxTestFault();
#endif
            if (bytes.contains(huxsignals::QuitByte)) {
                huxsignals::guiTookEnd();
                hux->closeApplication();
            }
        });
        installGuiItemsAndPlugins(*hux, programFolder);
        QHuxStartup::registerLayoutTitles();
        QApplication::setWindowIcon(QIcon(hux->dealers()->dealerBitmap()));
        // The first-run wizard (or the one asked for) before the splash and the windows.
        if (QHuxWizard::isWizardRequested(hux->cmdLine())) {
            QHuxWizard wizard(hux);
            // Through the seam: a signal over it ends it, and the closing knows its loop until it returns.
            QModalLoops::execDialog(&wizard);
        }
        if (!hux->isClosing()) {
            showSplashScreen(hux->dealers());
            // The start-up windows open before the connection, which they follow.
            hux->windowManager()->openStartupWindows();
            hux->connectionManager()->autoConnect();
        }
        // A signal before the loop has closed what was open: the loop would wait for nothing.
        if (!hux->isClosing() && hux->commandLine()->value(QStringLiteral("quit")).toString() != QLatin1String("1"))
            status = app.exec();
        // Nothing is lost when the loop ended another way: the profile's settings are saved first.
        hux->connectionManager()->disconnect();
        delete hux;
        huxsignals::guiEndDone();
        engine.exit();
        huxsignals::stopWatchingEnd();
    }
    return status;
}
