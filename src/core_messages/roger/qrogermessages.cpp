#include "qrogermessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qrecordcodec.h"

Q_RECORD_FAMILY("roger_messages")

Q_DEFINE_RECORD(QRogerIntegrationInfo)
Q_DEFINE_RECORD(QRogerGetIntegrationConfigReq)
Q_DEFINE_RECORD(QRogerGetIntegrationConfigRes)
Q_DEFINE_RECORD(QRogerSetIntegrationConfigReq)
Q_DEFINE_RECORD(QRogerSetIntegrationConfigRes)

Q_DEFINE_CMD(RogerGetIntegrationConfig, 0)
Q_DEFINE_CMD(RogerSetIntegrationConfig, 1)

void registerRogerMessages(IfIoManager* manager)
{
    qRegisterMessages<QRogerSetIntegrationConfig, QRogerGetIntegrationConfig>(manager);
}
