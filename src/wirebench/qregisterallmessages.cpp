#include "qregisterallmessages.h"

#include "config/qdvrconfigmessages.h"
#include "core_messages/advantech/qadvantechmessages.h"
#include "core_messages/alarmsystem/qalarmsystemmessages.h"
#include "core_messages/archive/qarchivemessages.h"
#include "core_messages/bolid/qbolidmessages.h"
#include "core_messages/bacnet/qbacnetmessages.h"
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

void registerAllMessages(IfIoManager* manager)
{
    if (!manager)
        return;
    registerGeneralMessages(manager);
    registerCmdServerMessages(manager);
    registerRemoteSettingsMessages(manager);
    registerDatabaseMessages(manager);
    registerDiskPlayerMessages(manager);
    registerPosMessages(manager);
    registerSchedulerMessages(manager);
    registerServerManagerClientMessages(manager);
    registerKolsMessages(manager);
    registerSmtpMessages(manager);
    registerHttpMessages(manager);
    registerBolidMessages(manager);
    registerNetworkAdaptersMessages(manager);
    registerKolsBackupMessages(manager);
    registerArchiveMessages(manager);
    registerSerialMessages(manager);
    registerReportMessages(manager);
    registerVcaMessages(manager);
    registerUserMessages(manager);
    registerDvrManagerMessages(manager);
    registerDvrEventsMessages(manager);
    registerDvrAlarmMessages(manager);
    registerCentralServerMessages(manager);
    registerLprMessages(manager);
    registerPersonMessages(manager);
    registerDoorMessages(manager);
    registerRemoteGuiMessages(manager);
    registerHardwareManagerMessages(manager);
    registerOnvifMessages(manager);
    registerRtspCameraMessages(manager);
    registerKolsUsersMessages(manager);
    registerHardwareMonitorMessages(manager);
    registerDvrConfigMessages(manager);
    registerAdvantechMessages(manager);
    registerHikvisionMessages(manager);
    registerDeviceSettingsMessages(manager);
    registerSatelMessages(manager);
    registerAlarmSystemMessages(manager);
    registerHeatmapMessages(manager);
    registerPolonMessages(manager);
    registerRogerMessages(manager);
    registerSystemSettingsMessages(manager);
    registerTronvelMessages(manager);
    registerTestMessages(manager);
    registerModbusMessages(manager);
    registerBacnetMessages(manager);
    registerBookmarkMessages(manager);
    registerMotionSearchMessages(manager);
    registerNautrelMessages(manager);
}
