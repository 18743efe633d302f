// Wirebench's registration of every message family: each family present registers its count from
// its first to its last name, registerAllMessages calls them in the table's order and nothing else,
// every registered name is created by name, the old test schema is not, and a second registration
// changes nothing.

#include "qregisterallmessages.h"

#include "config/qdvrconfigmessages.h"
#include "core_messages/advantech/qadvantechmessages.h"
#include "core_messages/alarmsystem/qalarmsystemmessages.h"
#include "core_messages/archive/qarchivemessages.h"
#include "core_messages/bacnet/qbacnetmessages.h"
#include "core_messages/bolid/qbolidmessages.h"
#include "core_messages/bookmark/qbookmarkmessages.h"
#include "core_messages/centralserver/qcentralservermessages.h"
#include "core_messages/database/qdatabasemessages.h"
#include "core_messages/devicesettings/qdevicesettingsmessages.h"
#include "core_messages/diskplayer/qdiskplayermessages.h"
#include "core_messages/door/qdoormessages.h"
#include "core_messages/dvralarms/qdvralarmmessages.h"
#include "core_messages/dvrevents/qdvreventsmessages.h"
#include "core_messages/dvrmanager/qdvrmanagermessages.h"
#include "core_messages/general/qcmdservermessages.h"
#include "core_messages/general/qgeneralmessages.h"
#include "core_messages/gui/qguimessages.h"
#include "core_messages/hardware/qhardwaremessages.h"
#include "core_messages/hardwaremonitor/qhardwaremonitormessages.h"
#include "core_messages/heatmap/qheatmapmessages.h"
#include "core_messages/hikvision/qhikvisionmessages.h"
#include "core_messages/http/qhttpmessages.h"
#include "core_messages/kols/qkolsmessages.h"
#include "core_messages/kolsbackup/qkolsbackupmessages.h"
#include "core_messages/kolsusers/qkolsusersmessages.h"
#include "core_messages/lpr/qlprmessages.h"
#include "core_messages/modbus/qmodbusmessages.h"
#include "core_messages/motionsearch/qmotionsearchmessages.h"
#include "core_messages/nautrel/qnautrelmessages.h"
#include "core_messages/networkadapters/qnetworkadaptersmessages.h"
#include "core_messages/onvif/qonvifmessages.h"
#include "core_messages/persons/qpersonmessages.h"
#include "core_messages/polon/qpolonmessages.h"
#include "core_messages/pos/qposmessages.h"
#include "core_messages/remotesettings/qremotesettingsmessages.h"
#include "core_messages/report/qreportmessages.h"
#include "core_messages/roger/qrogermessages.h"
#include "core_messages/rtspcamera/qrtspcameramessages.h"
#include "core_messages/satel/qsatelmessages.h"
#include "core_messages/scheduler/qschedulermessages.h"
#include "core_messages/serial/qserialmessages.h"
#include "core_messages/servermanagerclient/qservermanagerclientmessages.h"
#include "core_messages/smtp/qsmtpmessages.h"
#include "core_messages/systemsettings/qsystemsettingsmessages.h"
#include "core_messages/test/qtestmessages.h"
#include "core_messages/tronvel/qtronvelmessages.h"
#include "core_messages/users/qusermessages.h"
#include "core_messages/vca/qvcamessages.h"

#include "fakeapp.h"
#include "messagetestkit.h"
#include "objects/qiomanager.h"

#include <gtest/gtest.h>

#include <set>

namespace {

struct FamilyRow
{
    const char* family;
    void (*registration)(IfIoManager*);
    int count;
    const char* first;
    const char* last;
};

// The families present, in the order of registerAllMessages. Counts and names are those of each
// family's own definition where the summary table differs: device settings registers five types,
// video analytics 23 (ending with its UDP channel configuration), the server-manager client ends
// with CsConfigureDvr, and the heatmap family starts with HeatmapQuery.
const FamilyRow kFamilies[] = {
    { "general_messages", registerGeneralMessages, 63, "InitObjectStateMsg", "AudioMicrophoneSetLocalPlayEnabled" },
    { "cmd_server_messages", registerCmdServerMessages, 12, "NetUserBlockedMsg", "NetBlockUser" },
    { "remote_settings_messages", registerRemoteSettingsMessages, 5, "RemoteSettingsGetConfig", "RemoteSettingsSaveFileCmd" },
    { "database_messages", registerDatabaseMessages, 13, "DbSetDatabase", "DbConvertAccessDatabase" },
    { "disk_player_messages", registerDiskPlayerMessages, 4, "GetJpegDiskDevicesList", "SetAviDiskDevicesList" },
    { "pos_messages", registerPosMessages, 30, "PosEventNotify", "PackageScan" },
    { "scheduler_messages", registerSchedulerMessages, 52, "SchedulerGetTasks", "KolsGetKolsServerManagerSendReport" },
    { "server_manager_client_messages", registerServerManagerClientMessages, 9, "CsGenerateDvrReportMsg", "CsConfigureDvr" },
    { "kols_messages", registerKolsMessages, 29, "KolsCreatePtzPanoramaMsg", "KolsGetEdgeRecording" },
    { "smtp_messages", registerSmtpMessages, 5, "SmtpGetConfiguration", "SmtpGetSchedulerMail" },
    { "http_messages", registerHttpMessages, 2, "HttpGetConfiguration", "HttpSetConfiguration" },
    { "bolid_messages", registerBolidMessages, 7, "BolidGetConfiguration", "BolidGetSchedulerEvent" },
    { "network_adapters_messages", registerNetworkAdaptersMessages, 9, "NetworkGetConfiguration", "NetworkSetNTPServers" },
    { "kols_backup_messages", registerKolsBackupMessages, 7, "KolsBackupTaskStateNotifyMsg", "KolsBackupGetSchedulerAction" },
    { "archive_messages", registerArchiveMessages, 17, "ArchiveNotifyChannelListChanged", "ArchiveRecordStart" },
    { "serial_messages", registerSerialMessages, 35, "SerialDataMsg", "SerialUdpGetConfig" },
    { "report_messages", registerReportMessages, 8, "ReportCreate", "ReportUpdateData" },
    { "vca_messages", registerVcaMessages, 23, "VcaEventNotify", "VcaUdpGetChannelConfig" },
    { "user_messages", registerUserMessages, 21, "UserImpersonate", "UserGetUsersWithRight" },
    { "dvr_manager_messages", registerDvrManagerMessages, 15, "DvrListChanged", "DvrSetServersToConnect" },
    { "dvr_events_messages", registerDvrEventsMessages, 11, "DvrEventNotify", "DvrCrashReport" },
    { "dvr_alarms_messages", registerDvrAlarmMessages, 22, "DvrAlarmUnhandledListChanged", "DvrAlarmSetAction" },
    { "central_server_messages", registerCentralServerMessages, 4, "CesConsoleGetLastEntries", "CesSetConfiguration" },
    { "lpr_messages", registerLprMessages, 15, "LprEventNotify", "LprGetNumberOkConfig" },
    { "person_messages", registerPersonMessages, 22, "PersonListChangedNotify", "IsPersonAvailable" },
    { "door_messages", registerDoorMessages, 13, "DoorEventNotify", "DoorGetShortInfo" },
    { "gui_messages", registerRemoteGuiMessages, 18, "GuiGetLayoutList", "GuiLayoutListChangedMsg" },
    { "hardware_messages", registerHardwareManagerMessages, 21, "HardwareListNotify", "HardwareGetVirtualOutputCount" },
    { "onvif_messages", registerOnvifMessages, 24, "OnvifAddCameras", "OnvifGetScheduledPlaybacks" },
    { "rtsp_messages", registerRtspCameraMessages, 3, "RtspAddCamera", "RtspGetConfig" },
    { "kols_users_messages", registerKolsUsersMessages, 2, "KolsGetUsers", "KolsSetUsers" },
    { "hardware_monitor_messages", registerHardwareMonitorMessages, 3, "HardwareMonitorGetLimits", "HardwareMonitorGetSensorValues" },
    { "dvr_config_messages", registerDvrConfigMessages, 4, "DvrConfigGetUpdateHour", "DvrConfigUpdateDvrs" },
    { "advantech_messages", registerAdvantechMessages, 3, "AdvantechAdamAdd", "AdvantechAdamChangeConfig" },
    { "hikvision_messages", registerHikvisionMessages, 2, "HikvisionIoGetConfig", "HikvisionIoChangeConfig" },
    { "device_settings_messages", registerDeviceSettingsMessages, 5, "DeviceSettingsChangedMsg", "DeviceSettingsGet" },
    { "satel_messages", registerSatelMessages, 7, "SatelSetEthmModule", "SatelGetEthmModuleInfo" },
    { "alarm_system_messages", registerAlarmSystemMessages, 20, "AlarmSystemZoneNotify", "AlarmSystemSchedulerGetSensorAction" },
    { "heatmap_messages", registerHeatmapMessages, 4, "HeatmapQuery", "HeatmapDeviceRead" },
    { "polon_messages", registerPolonMessages, 7, "PolonSetModules", "PolonSetControlPanelState" },
    { "roger_messages", registerRogerMessages, 2, "RogerSetIntegrationConfig", "RogerGetIntegrationConfig" },
    { "system_settings_messages", registerSystemSettingsMessages, 6, "SystemSettingsLoad", "SystemSettingsDeleteDataFile" },
    { "tronvel_messages", registerTronvelMessages, 4, "TronvelGetDatabase", "TronvelBrowseDatabase" },
    { "test_messages", registerTestMessages, 6, "TestNetSchemaMsg", "TestCmd" },
    { "modbus_messages", registerModbusMessages, 6, "ModbusGetHwModels", "ModbusGetConfig" },
    { "bacnet_messages", registerBacnetMessages, 6, "BacnetDiscoverDevices", "BacnetGetSupportedTypes" },
    { "bookmark_messages", registerBookmarkMessages, 7, "BookmarkListChangedMsg", "BookmarkGetSchedulerAction" },
    { "motion_search_messages", registerMotionSearchMessages, 7, "MotionSearchMetaMsg", "MotionSearchGetMetaChannels" },
    { "nautrel_messages", registerNautrelMessages, 3, "NautrelNavigationNotify", "NautrelNavigationSetConfig" },
};

int presentTotal()
{
    int total = 0;
    for (const FamilyRow& row : kFamilies)
        total += row.count;
    return total;
}

} // namespace

TEST(RegisterAllMessages, EveryPresentFamilyRegistersItsCountFromItsFirstToItsLastName)
{
    for (const FamilyRow& row : kFamilies) {
        SCOPED_TRACE(row.family);
        MessageTestKit::RecordingManager recording;
        row.registration(&recording);
        EXPECT_EQ(int(recording.entries.size()), row.count);
        if (recording.entries.empty())
            continue;
        EXPECT_EQ(recording.entries.front().name, row.first);
        EXPECT_EQ(recording.entries.back().name, row.last);
    }
}

TEST(RegisterAllMessages, CallsTheFamiliesInTheTablesOrderAndNothingElse)
{
    MessageTestKit::RecordingManager all;
    registerAllMessages(&all);
    registerAllMessages(nullptr);
    // The summary's 627 less the four the device-settings (one) and analytics (three) families
    // register fewer.
    EXPECT_EQ(presentTotal(), 627 - 1 - 3);
    ASSERT_EQ(int(all.entries.size()), presentTotal());
    std::size_t at = 0;
    for (const FamilyRow& row : kFamilies) {
        SCOPED_TRACE(row.family);
        MessageTestKit::RecordingManager one;
        row.registration(&one);
        for (const auto& entry : one.entries) {
            ASSERT_LT(at, all.entries.size());
            EXPECT_EQ(all.entries[at].name, entry.name);
            EXPECT_EQ(all.entries[at].iid, entry.iid);
            ++at;
        }
    }
}

TEST(RegisterAllMessages, EveryRegisteredNameIsCreatedByNameAndASecondRegistrationChangesNothing)
{
    FakeApp app;
    QIoManager manager;
    manager.init(&app);
    registerAllMessages(&manager);
    QByteArrayList names = manager.names();
    std::sort(names.begin(), names.end());

    // Every name of the recorded registrations is present but the refused repeats.
    MessageTestKit::RecordingManager all;
    registerAllMessages(&all);
    std::set<QByteArray> expected;
    std::set<QGuid> iids;
    for (const auto& entry : all.entries)
        if (!expected.count(entry.name) && iids.insert(entry.iid).second)
            expected.insert(entry.name);
    EXPECT_EQ(std::set<QByteArray>(names.begin(), names.end()), expected);
    EXPECT_FALSE(names.contains("TestNetSchemaMsgOld"));
    IfMsgBase* old = nullptr;
    EXPECT_FALSE(manager.create("TestNetSchemaMsgOld", &old));

    for (const QByteArray& name : qAsConst(names)) {
        IfMsgBase* created = nullptr;
        ASSERT_TRUE(manager.create(name.constData(), &created)) << name.constData();
        const auto message = QIfPtr<IfMsgBase>::adopt(created);
        EXPECT_EQ(QByteArray(message->name()), name);
    }

    registerAllMessages(&manager);
    QByteArrayList again = manager.names();
    std::sort(again.begin(), again.end());
    EXPECT_EQ(again, names);
    manager.exit();
}
