#pragma once

// The alarm family (XML prefix "dvr_alarms_messages"): the 20 commands the workstation sends to the
// alarm engine object and the 2 notifications it posts when its definitions or its unhandled
// occurrences change. Declared in the catalogue's registration order.

#include "qdvralarmrecords.h"
#include "qmessageclass.h"

class IfIoManager;

Q_DECLARE_MSG(
    DvrAlarmUnhandledListChanged, "{6417FA04-6680-4E91-8939-CCF6FDCBA343}", QDvrAlarmUnhandledListChangedData)
Q_DECLARE_MSG(DvrAlarmListChanged, "{DAAB7807-8D58-4D5F-9B88-225A49DD5370}", QDvrAlarmListChangedData)
Q_DECLARE_CMD(
    DvrAlarmBrowse, "{83CE901E-A390-4999-A93D-BBC1292A6C86}", QDvrAlarmBrowseReq, QDvrAlarmBrowseRes)
Q_DECLARE_CMD(DvrAlarmModifiedBrowse, "{45DDA324-4765-4A7C-8E81-9B0595522A97}", QDvrAlarmModifiedBrowseReq,
    QDvrAlarmModifiedBrowseRes)
Q_DECLARE_CMD(DvrAlarmsGetUnhandledList, "{6A2BF49C-3E07-4533-BC86-849A00950468}",
    QDvrAlarmsGetUnhandledListReq, QDvrAlarmsGetUnhandledListRes)
Q_DECLARE_CMD(DvrAlarmSet, "{6CA7A8BA-7782-444D-8574-D4AD55EEF3B0}", QDvrAlarmSetReq, QDvrAlarmSetRes)
Q_DECLARE_CMD(
    DvrAlarmRemove, "{A10F2649-A7F4-413E-B418-77BE31033DF5}", QDvrAlarmRemoveReq, QDvrAlarmRemoveRes)
Q_DECLARE_CMD(DvrAlarmGetConfigList, "{006CDE51-ED47-486F-AC7C-7BE8C9FB0DA2}", QDvrAlarmGetConfigListReq,
    QDvrAlarmGetConfigListRes)
Q_DECLARE_CMD(
    DvrAlarmComment, "{F77D457A-6EB9-4062-A909-A9EEF35A268C}", QDvrAlarmCommentReq, QDvrAlarmCommentRes)
Q_DECLARE_CMD(DvrAlarmActionCheck, "{391C713E-1A2B-4FC3-866B-067155060364}", QDvrAlarmActionCheckReq,
    QDvrAlarmActionCheckRes)
Q_DECLARE_CMD(DvrAlarmStartHandle, "{128B981A-81B8-41BE-AE33-C4B819427C41}", QDvrAlarmStartHandleReq,
    QDvrAlarmStartHandleRes)
Q_DECLARE_CMD(
    DvrAlarmHandle, "{4493DE93-6D00-4561-9C58-4BC1E7F7B25C}", QDvrAlarmHandleReq, QDvrAlarmHandleRes)
Q_DECLARE_CMD(
    DvrAlarmInvoke, "{F1206085-D26F-428C-B922-29B9CDCBAB94}", QDvrAlarmInvokeReq, QDvrAlarmInvokeRes)
Q_DECLARE_CMD(DvrAlarmGetSchedulerAction, "{EB1CAA78-B8EF-4E1B-B876-1B04053E2587}",
    QDvrAlarmGetSchedulerActionReq, QDvrAlarmGetSchedulerActionRes)
Q_DECLARE_CMD(DvrAlarmSetSchedulerAction, "{EFF9FF07-23DB-4CB0-AE04-4251E64DCA6A}",
    QDvrAlarmSetSchedulerActionReq, QDvrAlarmSetSchedulerActionRes)
Q_DECLARE_CMD(DvrAlarmGetStatusNames, "{10B05B10-F865-409C-91A4-B61517783C79}", QDvrAlarmGetStatusNamesReq,
    QDvrAlarmGetStatusNamesRes)
Q_DECLARE_CMD(DvrAlarmSetStatusNames, "{E94A5CB1-0FF3-432F-B55E-6AF1D84BC45F}", QDvrAlarmSetStatusNamesReq,
    QDvrAlarmSetStatusNamesRes)
Q_DECLARE_CMD(DvrAlarmGetSnapshotPath, "{CE89D04E-44AF-41A3-818F-EF645FD85FA0}", QDvrAlarmGetSnapshotPathReq,
    QDvrAlarmGetSnapshotPathRes)
Q_DECLARE_CMD(DvrAlarmSetSnapshotPath, "{67A5FA1D-0609-4F8E-B962-FD66A6A801C1}", QDvrAlarmSetSnapshotPathReq,
    QDvrAlarmSetSnapshotPathRes)
Q_DECLARE_CMD(
    DvrAlarmGetSound, "{13515FD3-DDDD-42A4-B2DF-86DEFE6C6665}", QDvrAlarmGetSoundReq, QDvrAlarmGetSoundRes)
Q_DECLARE_CMD(
    DvrAlarmGetAction, "{6E79F203-AC5E-4AB6-9EBF-B504AE5E6218}", QDvrAlarmGetActionReq, QDvrAlarmGetActionRes)
Q_DECLARE_CMD(
    DvrAlarmSetAction, "{416DC4C1-DE9F-4548-870B-E12921CC1C48}", QDvrAlarmSetActionReq, QDvrAlarmSetActionRes)

// Registers the 22 types in the order above; the registry keeps a first registration, so a second
// call changes nothing.
void registerDvrAlarmMessages(IfIoManager* manager);
