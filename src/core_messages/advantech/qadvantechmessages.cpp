#include "qadvantechmessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qrecordcodec.h"

Q_RECORD_FAMILY("advantech_messages")

Q_DEFINE_RECORD(QAdvantechAdamNetwork)
Q_DEFINE_RECORD(QAdvantechAdamAddReq)
Q_DEFINE_RECORD(QAdvantechAdamAddRes)
Q_DEFINE_RECORD(QAdvantechAdamGetConfigReq)
Q_DEFINE_RECORD(QAdvantechAdamGetConfigRes)
Q_DEFINE_RECORD(QAdvantechAdamChangeConfigReq)
Q_DEFINE_RECORD(QAdvantechAdamChangeConfigRes)

Q_DEFINE_CMD(AdvantechAdamAdd, 1)
Q_DEFINE_CMD(AdvantechAdamGetConfig, 0)
Q_DEFINE_CMD(AdvantechAdamChangeConfig, 1)

void registerAdvantechMessages(IfIoManager* manager)
{
    qRegisterMessages<QAdvantechAdamAdd, QAdvantechAdamGetConfig, QAdvantechAdamChangeConfig>(manager);
}
