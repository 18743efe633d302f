#include "qdvralarmmessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qmsg.h"
#include "qrecordcodec.h"

Q_RECORD_FAMILY("dvr_alarms_messages")

Q_DEFINE_RECORD(QDvrAlarmCause)
Q_DEFINE_RECORD(QDvrAlarmAction)
Q_DEFINE_RECORD(QDvrAlarmData)
Q_DEFINE_RECORD(QDvrAlarmConfiguration)
Q_DEFINE_RECORD(QDvrAlarmListChangedData)
Q_DEFINE_RECORD(QDvrAlarmGetConfigListReq)
Q_DEFINE_RECORD(QDvrAlarmGetConfigListRes)
Q_DEFINE_RECORD(QDvrAlarmGetActionReq)
Q_DEFINE_RECORD(QDvrAlarmGetActionRes)
Q_DEFINE_RECORD(QDvrAlarmSetActionReq)
Q_DEFINE_RECORD(QDvrAlarmSetActionRes)

Q_DEFINE_MSG(DvrAlarmListChanged)
Q_DEFINE_CMD(DvrAlarmGetConfigList, 0)
Q_DEFINE_CMD(DvrAlarmGetAction, 0)
Q_DEFINE_CMD(DvrAlarmSetAction, 1)

void registerDvrAlarmMessages(IfIoManager* manager)
{
    qRegisterMessages<QDvrAlarmListChanged, QDvrAlarmGetConfigList, QDvrAlarmGetAction, QDvrAlarmSetAction>(manager);
}
