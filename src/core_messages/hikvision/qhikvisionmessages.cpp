#include "qhikvisionmessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qrecordcodec.h"

Q_RECORD_FAMILY("hikvision_messages")

Q_DEFINE_RECORD(QHikvisionIoGetConfigReq)
Q_DEFINE_RECORD(QHikvisionIoGetConfigRes)
Q_DEFINE_RECORD(QHikvisionIoChangeConfigReq)
Q_DEFINE_RECORD(QHikvisionIoChangeConfigRes)

Q_DEFINE_CMD(HikvisionIoGetConfig, 0)
Q_DEFINE_CMD(HikvisionIoChangeConfig, 1)

void registerHikvisionMessages(IfIoManager* manager)
{
    qRegisterMessages<QHikvisionIoGetConfig, QHikvisionIoChangeConfig>(manager);
}
