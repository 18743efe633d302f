#include "qdvrmanagermessages.h"

#include "qbinio.h"
#include "qcmd.h"
#include "qioallocator.h"
#include "qmsg.h"
#include "qrecordcodec.h"

Q_RECORD_FAMILY("dvr_manager_messages")

Q_DEFINE_RECORD(QDvrInfo)
Q_DEFINE_RECORD(QDvrEditData)
Q_DEFINE_RECORD(QDvrLastAlarm)
Q_DEFINE_RECORD(QDvrAddGroupReq)
Q_DEFINE_RECORD(QDvrAddGroupRes)
Q_DEFINE_RECORD(QDvrDelGroupReq)
Q_DEFINE_RECORD(QDvrDelGroupRes)
Q_DEFINE_RECORD(QDvrSetGroupNameReq)
Q_DEFINE_RECORD(QDvrSetGroupNameRes)
Q_DEFINE_RECORD(QDvrAddReq)
Q_DEFINE_RECORD(QDvrAddRes)
Q_DEFINE_RECORD(QDvrDelReq)
Q_DEFINE_RECORD(QDvrDelRes)
Q_DEFINE_RECORD(QDvrSetReq)
Q_DEFINE_RECORD(QDvrSetRes)
Q_DEFINE_RECORD(QDvrMoveReq)
Q_DEFINE_RECORD(QDvrMoveRes)
Q_DEFINE_RECORD(QDvrGetTreeReq)
Q_DEFINE_RECORD(QDvrGetTreeRes)
Q_DEFINE_RECORD(QDvrGetListReq)
Q_DEFINE_RECORD(QDvrGetListRes)
Q_DEFINE_RECORD(QDvrGetReq)
Q_DEFINE_RECORD(QDvrGetRes)
Q_DEFINE_RECORD(QDvrConfirmAlarmReq)
Q_DEFINE_RECORD(QDvrConfirmAlarmRes)
Q_DEFINE_RECORD(QDvrGetServersToConnectReq)
Q_DEFINE_RECORD(QDvrGetServersToConnectRes)
Q_DEFINE_RECORD(QDvrSetServersToConnectReq)
Q_DEFINE_RECORD(QDvrSetServersToConnectRes)
Q_DEFINE_RECORD(QDvrChangedData)
Q_DEFINE_RECORD(QDvrListChangedData)

Q_DEFINE_MSG(DvrListChanged)
Q_DEFINE_MSG(DvrChanged)
// Kind 1: the command changes the stored list, the tree or the servers to connect.
Q_DEFINE_CMD(DvrAddGroup, 1)
Q_DEFINE_CMD(DvrDelGroup, 1)
Q_DEFINE_CMD(DvrSetGroupName, 1)
Q_DEFINE_CMD(DvrAdd, 1)
Q_DEFINE_CMD(DvrDel, 1)
Q_DEFINE_CMD(DvrSet, 1)
Q_DEFINE_CMD(DvrMove, 1)
Q_DEFINE_CMD(DvrGetTree, 0)
Q_DEFINE_CMD(DvrGetList, 0)
Q_DEFINE_CMD(DvrGet, 0)
Q_DEFINE_CMD(DvrConfirmAlarm, 0)
Q_DEFINE_CMD(DvrGetServersToConnect, 0)
Q_DEFINE_CMD(DvrSetServersToConnect, 1)

void registerDvrManagerMessages(IfIoManager* manager)
{
    qRegisterMessages<QDvrListChanged, QDvrChanged, QDvrAddGroup, QDvrDelGroup, QDvrSetGroupName, QDvrAdd,
        QDvrDel, QDvrSet, QDvrMove, QDvrGetTree, QDvrGetList, QDvrGet, QDvrConfirmAlarm, QDvrGetServersToConnect,
        QDvrSetServersToConnect>(manager);
}

QByteArray dvrInfoToBytes(const QDvrInfo& info)
{
    QBinIoWriter writer(binSize(info));
    if (!writer.write(info))
        return QByteArray();
    return writer.bytes();
}

QDvrInfo dvrInfoFromBytes(const QByteArray& bytes)
{
    QDvrInfo info;
    QBinIoReader reader(bytes);
    (void)reader.read(info); // a short array keeps the cleared trailing fields
    return info;
}
