#include "qlprmessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qmsg.h"
#include "qrecordcodec.h"

Q_RECORD_FAMILY("lpr_messages")

Q_DEFINE_RECORD(QLprEvent)
Q_DEFINE_RECORD(QLprChannelInfo)
Q_DEFINE_RECORD(QLprChannelConfig)
Q_DEFINE_RECORD(QLprDeviceInfo)
Q_DEFINE_RECORD(QLprEventNotifyData)
Q_DEFINE_RECORD(QLprEventEndNotifyData)
Q_DEFINE_RECORD(QLprQueryReq)
Q_DEFINE_RECORD(QLprQueryRes)
Q_DEFINE_RECORD(QLprQueryExReq)
Q_DEFINE_RECORD(QLprQueryExRes)
Q_DEFINE_RECORD(QLprGetDetailsReq)
Q_DEFINE_RECORD(QLprGetDetailsRes)
Q_DEFINE_RECORD(QLprGetLinkedEventReq)
Q_DEFINE_RECORD(QLprGetLinkedEventRes)
Q_DEFINE_RECORD(QSetLprConfigReq)
Q_DEFINE_RECORD(QSetLprConfigRes)
Q_DEFINE_RECORD(QGetLprConfigReq)
Q_DEFINE_RECORD(QGetLprConfigRes)
Q_DEFINE_RECORD(QLprSetEventDetectionActiveReq)
Q_DEFINE_RECORD(QLprSetEventDetectionActiveRes)
Q_DEFINE_RECORD(QSetLprSchedulerEventReq)
Q_DEFINE_RECORD(QSetLprSchedulerEventRes)
Q_DEFINE_RECORD(QGetLprSchedulerEventReq)
Q_DEFINE_RECORD(QGetLprSchedulerEventRes)
Q_DEFINE_RECORD(QLprSetSchedulerActionReq)
Q_DEFINE_RECORD(QLprSetSchedulerActionRes)
Q_DEFINE_RECORD(QLprGetSchedulerActionReq)
Q_DEFINE_RECORD(QLprGetSchedulerActionRes)
Q_DEFINE_RECORD(QLprSetNumberOkConfigReq)
Q_DEFINE_RECORD(QLprSetNumberOkConfigRes)
Q_DEFINE_RECORD(QLprGetNumberOkConfigReq)
Q_DEFINE_RECORD(QLprGetNumberOkConfigRes)

Q_DEFINE_MSG(LprEventNotify)
Q_DEFINE_MSG(LprEventEndNotify)
Q_DEFINE_CMD(LprQuery, 0)
Q_DEFINE_CMD(LprQueryEx, 0)
Q_DEFINE_CMD(LprGetDetails, 0)
Q_DEFINE_CMD(LprGetLinkedEvent, 0)
Q_DEFINE_CMD(LprSetConfig, 1)
Q_DEFINE_CMD(LprGetConfig, 0)
Q_DEFINE_CMD(LprSetEventDetectionActive, 0)
Q_DEFINE_CMD(LprSetSchedulerEvent, 1)
Q_DEFINE_CMD(LprGetSchedulerEvent, 0)
Q_DEFINE_CMD(LprSetSchedulerAction, 1)
Q_DEFINE_CMD(LprGetSchedulerAction, 0)
Q_DEFINE_CMD(LprSetNumberOkConfig, 1)
Q_DEFINE_CMD(LprGetNumberOkConfig, 0)

void registerLprMessages(IfIoManager* manager)
{
    qRegisterMessages<QLprEventNotify, QLprEventEndNotify, QLprQuery, QLprQueryEx, QLprGetDetails,
        QLprGetLinkedEvent, QLprSetConfig, QLprGetConfig, QLprSetEventDetectionActive, QLprSetSchedulerEvent,
        QLprGetSchedulerEvent, QLprSetSchedulerAction, QLprGetSchedulerAction, QLprSetNumberOkConfig,
        QLprGetNumberOkConfig>(manager);
}
