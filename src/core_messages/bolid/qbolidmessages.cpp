#include "qbolidmessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qrecordcodec.h"

Q_RECORD_FAMILY("bolid_messages")

Q_DEFINE_RECORD(QBolidActionItem)
Q_DEFINE_RECORD(QBolidConfiguration)
Q_DEFINE_RECORD(QBolidMessageItem)
Q_DEFINE_RECORD(QBolidDvrItem)
Q_DEFINE_RECORD(QBolidGetConfigurationRequest)
Q_DEFINE_RECORD(QBolidGetConfigurationResponse)
Q_DEFINE_RECORD(QBolidSetConfigurationRequest)
Q_DEFINE_RECORD(QBolidSetConfigurationResponse)
Q_DEFINE_RECORD(QBolidGetMessagesListRequest)
Q_DEFINE_RECORD(QBolidGetMessagesListResponse)
Q_DEFINE_RECORD(QBolidGetActionItemRequest)
Q_DEFINE_RECORD(QBolidGetActionItemResponse)
Q_DEFINE_RECORD(QBolidSetActionItemRequest)
Q_DEFINE_RECORD(QBolidSetActionItemResponse)
Q_DEFINE_RECORD(QBolidSetSchedulerEventReq)
Q_DEFINE_RECORD(QBolidSetSchedulerEventRes)
Q_DEFINE_RECORD(QBolidGetSchedulerEventReq)
Q_DEFINE_RECORD(QBolidGetSchedulerEventRes)

Q_DEFINE_CMD(BolidGetConfiguration, 0)
Q_DEFINE_CMD(BolidSetConfiguration, 1)
Q_DEFINE_CMD(BolidGetMessagesList, 0)
Q_DEFINE_CMD(BolidGetActionItem, 0)
Q_DEFINE_CMD(BolidSetActionItem, 1)
Q_DEFINE_CMD(BolidSetSchedulerEvent, 1)
Q_DEFINE_CMD(BolidGetSchedulerEvent, 0)

void registerBolidMessages(IfIoManager* manager)
{
    qRegisterMessages<QBolidGetConfiguration, QBolidSetConfiguration, QBolidGetMessagesList,
        QBolidGetActionItem, QBolidSetActionItem, QBolidSetSchedulerEvent, QBolidGetSchedulerEvent>(manager);
}
