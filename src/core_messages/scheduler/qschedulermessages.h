#pragma once

// The scheduler family ("scheduler_messages"): the 52 commands through which the scheduler editor and
// remote clients read and edit the tasks of the task scheduler and the configuration of their items.
// Every type is a command; its interface identifier is also its registry identifier.

#include "qmessageclass.h"
#include "qschedulerrecords.h"

class IfIoManager;

Q_DECLARE_CMD(
    SchedulerGetTasks, "{F317C4D9-28AA-4C1D-9460-DBA69915BA85}", QSchedulerTasksReq, QSchedulerTasksRes)
Q_DECLARE_CMD(SchedulerGetFactoryList, "{CB0553EF-43D9-4B92-98CC-BF7EB9DCA2D2}", QSchedulerFactoryListReq,
    QSchedulerFactoryListRes)
Q_DECLARE_CMD(SchedulerSetTaskItem, "{F24CF7D0-C49B-4126-A6DA-C5E9A52DEBA8}", QSchedulerSetTaskItemReq,
    QSchedulerSetTaskItemRes)
Q_DECLARE_CMD(SchedulerDelTaskItem, "{FA867515-AA00-40F0-AA92-CCEA0D1A92F3}", QSchedulerDelTaskItemReq,
    QSchedulerDelTaskItemRes)
Q_DECLARE_CMD(SchedulerGetTaskItem, "{A573954A-0611-4EE1-B3F9-9F38B59D0A8B}", QSchedulerGetTaskItemReq,
    QSchedulerGetTaskItemRes)
Q_DECLARE_CMD(SchedulerTestTaskItem, "{3C329501-5408-497B-A61C-436B949852F0}", QSchedulerTestTaskItemReq,
    QSchedulerTestTaskItemRes)
Q_DECLARE_CMD(
    SchedulerAddEvent, "{1739A938-D155-4757-BF54-807ED8CA93C7}", QSchedulerAddEventReq, QSchedulerAddEventRes)
Q_DECLARE_CMD(
    SchedulerDelEvent, "{27D8061E-7FC5-4642-8B85-CAC92FCB33B7}", QSchedulerDelEventReq, QSchedulerDelEventRes)
Q_DECLARE_CMD(SchedulerAddCondition, "{148DD028-3DEF-464B-942A-3B74C378E21D}", QSchedulerAddConditionReq,
    QSchedulerAddConditionRes)
Q_DECLARE_CMD(SchedulerDelCondition, "{11D0A6F1-DEB1-42BA-A6B8-AAEFA34F2BCD}", QSchedulerDelConditionReq,
    QSchedulerDelConditionRes)
Q_DECLARE_CMD(SchedulerAddAction, "{85FBF83A-E497-4DD9-AE66-B1E209B7C536}", QSchedulerAddActionReq,
    QSchedulerAddActionRes)
Q_DECLARE_CMD(SchedulerDelAction, "{6781FC6C-E127-4009-BEB6-6C12F8A58330}", QSchedulerDelActionReq,
    QSchedulerDelActionRes)
Q_DECLARE_CMD(SchedulerSetOutputEvent, "{BD78BCAB-9D7F-4F62-B0E4-0430172FD555}", QSchedulerSetOutputEventReq,
    QSchedulerSetOutputEventRes)
Q_DECLARE_CMD(SchedulerGetOutputEvent, "{C3ABEC85-B0F1-4890-8036-51A380323BF2}", QSchedulerGetOutputEventReq,
    QSchedulerGetOutputEventRes)
Q_DECLARE_CMD(SchedulerSetOutputAction, "{733979C3-0D90-49D0-B047-DE429E9B685E}",
    QSchedulerSetOutputActionReq, QSchedulerSetOutputActionRes)
Q_DECLARE_CMD(SchedulerGetOutputAction, "{CBB8AE15-FBCB-4E9F-A502-6256FB4AED02}",
    QSchedulerGetOutputActionReq, QSchedulerGetOutputActionRes)
Q_DECLARE_CMD(SchedulerSetInputEvent, "{6C736A72-A928-4CC0-9A87-7FCAC6DE9C3B}", QSchedulerSetInputEventReq,
    QSchedulerSetInputEventRes)
Q_DECLARE_CMD(SchedulerGetInputEvent, "{D1BFFB3D-58FB-4923-8978-70BE3A2050AD}", QSchedulerGetInputEventReq,
    QSchedulerGetInputEventRes)
Q_DECLARE_CMD(SchedulerSetVideoMotionEvent, "{42A93989-3D2E-4E83-9B9F-EFAB9992EA53}",
    QSchedulerSetVideoMotionEventReq, QSchedulerSetVideoMotionEventRes)
Q_DECLARE_CMD(SchedulerGetVideoMotionEvent, "{64BB78BE-6C53-404F-A0A0-C150FA680369}",
    QSchedulerGetVideoMotionEventReq, QSchedulerGetVideoMotionEventRes)
Q_DECLARE_CMD(SchedulerSetVideoNoSignalEvent, "{5A45E370-3E40-4258-BFED-3D733415A2F7}",
    QSchedulerSetVideoNoSignalEventReq, QSchedulerSetVideoNoSignalEventRes)
Q_DECLARE_CMD(SchedulerGetVideoNoSignalEvent, "{210D3C5C-F2B3-4B5F-9221-6164A229313C}",
    QSchedulerGetVideoNoSignalEventReq, QSchedulerGetVideoNoSignalEventRes)
Q_DECLARE_CMD(SchedulerSetTaskDates, "{2CA6292B-8C15-4271-8259-F0A562B3FC7F}", QSchedulerSetTaskDatesReq,
    QSchedulerSetTaskDatesRes)
Q_DECLARE_CMD(SchedulerGetTaskDates, "{EF56008B-E420-49D4-B745-68F9BB1FA2EF}", QSchedulerGetTaskDatesReq,
    QSchedulerGetTaskDatesRes)
Q_DECLARE_CMD(SchedulerSetTimeTable, "{80885A8E-DB96-4567-9355-DD1B9B21466A}", QSchedulerSetTimeTableReq,
    QSchedulerSetTimeTableRes)
Q_DECLARE_CMD(SchedulerGetTimeTable, "{E4686D1D-17F7-4447-A6AD-EACB9D6574F8}", QSchedulerGetTimeTableReq,
    QSchedulerGetTimeTableRes)
Q_DECLARE_CMD(SchedulerSetTimeEvent, "{686114FC-FD79-4898-94C5-9B6FC8B580AB}", QSchedulerSetTimeEventReq,
    QSchedulerSetTimeEventRes)
Q_DECLARE_CMD(SchedulerGetTimeEvent, "{DE4D8A31-6432-47F3-842A-AF6A1E9D5AC7}", QSchedulerGetTimeEventReq,
    QSchedulerGetTimeEventRes)
Q_DECLARE_CMD(SchedulerSetPtzPresets, "{53DA2018-3A83-4F93-82BA-EFD2AD507DC6}", QSchedulerSetPtzPresetsReq,
    QSchedulerSetPtzPresetsRes)
Q_DECLARE_CMD(SchedulerGetPtzPresets, "{6179A2D8-5815-4156-9780-220DAE568521}", QSchedulerGetPtzPresetsReq,
    QSchedulerGetPtzPresetsRes)
Q_DECLARE_CMD(SchedulerSetPtzPreset, "{650ACE4B-800D-40F7-A7DB-4BFCE95590DB}", QSchedulerSetPtzPresetReq,
    QSchedulerSetPtzPresetRes)
Q_DECLARE_CMD(SchedulerGetPtzPreset, "{BC1C646C-7FB3-402F-9251-F94E88EC86CD}", QSchedulerGetPtzPresetReq,
    QSchedulerGetPtzPresetRes)
Q_DECLARE_CMD(SchedulerSetNoDeviceEvent, "{8C8E4333-EF40-46C0-B045-CA2749AFE602}",
    QSchedulerSetNoDeviceEventReq, QSchedulerSetNoDeviceEventRes)
Q_DECLARE_CMD(SchedulerGetNoDeviceEvent, "{01FAFDDE-1982-4FCE-8E3C-A837E4B00C1C}",
    QSchedulerGetNoDeviceEventReq, QSchedulerGetNoDeviceEventRes)
Q_DECLARE_CMD(SchedulerSetStartProgram, "{E8B11E96-605C-46B8-A182-24C0B6CECC0F}",
    QSchedulerSetStartProgramReq, QSchedulerSetStartProgramRes)
Q_DECLARE_CMD(SchedulerGetStartProgram, "{19B46B69-F828-4338-8A3E-35908EF83468}",
    QSchedulerGetStartProgramReq, QSchedulerGetStartProgramRes)
Q_DECLARE_CMD(SchedulerSetLayoutAction, "{BB712FCD-96C9-4E73-82E8-61C10DD6EF6D}",
    QSchedulerSetLayoutActionReq, QSchedulerSetLayoutActionRes)
Q_DECLARE_CMD(SchedulerGetLayoutAction, "{95D17484-39A7-4B99-8311-75BDD6EB9432}",
    QSchedulerGetLayoutActionReq, QSchedulerGetLayoutActionRes)
Q_DECLARE_CMD(SchedulerSetCameraAction, "{6AC5550C-DE9B-4C7E-9E3D-A79F694C5A99}",
    QSchedulerSetCameraActionReq, QSchedulerSetCameraActionRes)
Q_DECLARE_CMD(SchedulerGetCameraAction, "{4DAC40E0-A988-4FEB-A4D5-D351F50402C6}",
    QSchedulerGetCameraActionReq, QSchedulerGetCameraActionRes)
Q_DECLARE_CMD(SchedulerSetMessageAction, "{96138570-477F-43FC-BBE0-CE6785A726E3}",
    QSchedulerSetMessageActionReq, QSchedulerSetMessageActionRes)
Q_DECLARE_CMD(SchedulerGetMessageAction, "{35CCBFB5-68C4-4077-BEC5-0DEEC8A13E28}",
    QSchedulerGetMessageActionReq, QSchedulerGetMessageActionRes)
Q_DECLARE_CMD(SchedulerSetAudioAction, "{FF78A167-10F3-40E4-98B4-84E896302769}", QSchedulerSetAudioActionReq,
    QSchedulerSetAudioActionRes)
Q_DECLARE_CMD(SchedulerGetAudioAction, "{7B071CC6-F78A-42DF-9AC7-8001B0C64C39}", QSchedulerGetAudioActionReq,
    QSchedulerGetAudioActionRes)
Q_DECLARE_CMD(SchedulerSetPlaySoundAction, "{3BEF4BB0-9D06-4689-84B2-D5D123FDFCD2}",
    QSchedulerSetPlaySoundActionReq, QSchedulerSetPlaySoundActionRes)
Q_DECLARE_CMD(SchedulerGetPlaySoundAction, "{376BCCE3-993A-49EA-8515-DEB39EB86702}",
    QSchedulerGetPlaySoundActionReq, QSchedulerGetPlaySoundActionRes)
Q_DECLARE_CMD(SchedulerSetBackChannelAction, "{643237B6-2D79-4007-B641-ED9A16DB63CE}",
    QSchedulerSetBackChannelActionReq, QSchedulerSetBackChannelActionRes)
Q_DECLARE_CMD(SchedulerGetBackChannelAction, "{AC73314F-9A2C-41BB-B48A-A9524FA45800}",
    QSchedulerGetBackChannelActionReq, QSchedulerGetBackChannelActionRes)
Q_DECLARE_CMD(KolsSetServerManagerNewEvent, "{C371AFCF-D6F0-4CDF-9EF7-AF1C828598B0}",
    QKolsSetServerManagerNewEventReq, QKolsSetServerManagerNewEventRes)
Q_DECLARE_CMD(KolsGetServerManagerNewEvent, "{590FE2AA-0FFE-4A3B-9566-551AB162D7E8}",
    QKolsGetServerManagerNewEventReq, QKolsGetServerManagerNewEventRes)
Q_DECLARE_CMD(KolsSetKolsServerManagerSendReport, "{C84447AB-758A-4CD1-AEE4-A5344E408179}",
    QKolsSetKolsServerManagerSendReportReq, QKolsSetKolsServerManagerSendReportRes)
Q_DECLARE_CMD(KolsGetKolsServerManagerSendReport, "{4C4BC838-749E-450F-BBD6-A2A4BE1E79C8}",
    QKolsGetKolsServerManagerSendReportReq, QKolsGetKolsServerManagerSendReportRes)

// Registers the 52 types in catalogue order; identifiers or names already registered stay as they are.
void registerSchedulerMessages(IfIoManager* manager);
