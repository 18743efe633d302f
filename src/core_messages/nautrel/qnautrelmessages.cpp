#include "qnautrelmessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qmsg.h"
#include "qrecordtolerant.h"

Q_RECORD_FAMILY("nautrel_messages")

Q_DEFINE_RECORD(QNautrelNavigationWindDirection)
Q_DEFINE_RECORD(QNautrelNavigationWindAngle)
Q_DEFINE_RECORD(QNautrelNavigationSpeeds)
// The root readers skip whatever follows the known children up to the root's end.
Q_DEFINE_RECORD_TOLERANT(QNautrelNavigationData)
Q_DEFINE_RECORD_TOLERANT(QNautrelNavigationGetConfigReq)
Q_DEFINE_RECORD_TOLERANT(QNautrelNavigationGetConfigRes)
Q_DEFINE_RECORD_TOLERANT(QNautrelNavigationSetConfigReq)

Q_DEFINE_MSG(NautrelNavigationNotify)
Q_DEFINE_CMD(NautrelNavigationGetConfig, 0)
Q_DEFINE_CMD(NautrelNavigationSetConfig, 0)

void registerNautrelMessages(IfIoManager* manager)
{
    qRegisterMessages<QNautrelNavigationNotify, QNautrelNavigationGetConfig, QNautrelNavigationSetConfig>(manager);
}
