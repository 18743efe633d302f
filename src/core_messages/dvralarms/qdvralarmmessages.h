#pragma once

// The alarm family (XML prefix "dvr_alarms_messages"): the commands the workstation sends to an
// alarm object and the notification it posts when its alarm definitions change. These are the
// types the alarm choosers need; the family's other types follow them in the same registration.

#include "qdvralarmrecords.h"
#include "qmessageclass.h"

class IfIoManager;

Q_DECLARE_MSG(DvrAlarmListChanged, "{DAAB7807-8D58-4D5F-9B88-225A49DD5370}", QDvrAlarmListChangedData)
Q_DECLARE_CMD(DvrAlarmGetConfigList, "{006CDE51-ED47-486F-AC7C-7BE8C9FB0DA2}", QDvrAlarmGetConfigListReq,
    QDvrAlarmGetConfigListRes)
Q_DECLARE_CMD(DvrAlarmGetAction, "{6E79F203-AC5E-4AB6-9EBF-B504AE5E6218}", QDvrAlarmGetActionReq, QDvrAlarmGetActionRes)
Q_DECLARE_CMD(DvrAlarmSetAction, "{416DC4C1-DE9F-4548-870B-E12921CC1C48}", QDvrAlarmSetActionReq, QDvrAlarmSetActionRes)

// Registers the four types above, in that order; the registry keeps a first registration.
void registerDvrAlarmMessages(IfIoManager* manager);
