#include "qsatelmessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qrecordtolerant.h"

Q_RECORD_FAMILY("satel_messages")

Q_DEFINE_RECORD_TOLERANT(QSatelEthmModule)
Q_DEFINE_RECORD_TOLERANT(QSatelConnectionState)
Q_DEFINE_RECORD_TOLERANT(QSatelEvent)
Q_DEFINE_RECORD_TOLERANT(QSatelSetEthmModuleReq)
Q_DEFINE_RECORD_TOLERANT(QSatelSetEthmModuleRes)
Q_DEFINE_RECORD_TOLERANT(QSatelRemoveEthmModuleReq)
Q_DEFINE_RECORD_TOLERANT(QSatelRemoveEthmModuleRes)
Q_DEFINE_RECORD_TOLERANT(QSatelGetEthmModuleListReq)
Q_DEFINE_RECORD_TOLERANT(QSatelGetEthmModuleListRes)
Q_DEFINE_RECORD_TOLERANT(QSatelGetRecentEventsReq)
Q_DEFINE_RECORD_TOLERANT(QSatelGetRecentEventsRes)
Q_DEFINE_RECORD_TOLERANT(QSatelGetTroublesListReq)
Q_DEFINE_RECORD_TOLERANT(QSatelGetTroublesListRes)
Q_DEFINE_RECORD_TOLERANT(QSatelGetConnectionStatesReq)
Q_DEFINE_RECORD_TOLERANT(QSatelGetConnectionStatesRes)
Q_DEFINE_RECORD_TOLERANT(QSatelGetEthmModuleInfoReq)
Q_DEFINE_RECORD_TOLERANT(QSatelGetEthmModuleInfoRes)

Q_DEFINE_CMD(SatelSetEthmModule, 0)
Q_DEFINE_CMD(SatelRemoveEthmModule, 0)
Q_DEFINE_CMD(SatelGetEthmModuleList, 0)
Q_DEFINE_CMD(SatelGetRecentEvents, 0)
Q_DEFINE_CMD(SatelGetTroublesList, 0)
Q_DEFINE_CMD(SatelGetConnectionStates, 0)
Q_DEFINE_CMD(SatelGetEthmModuleInfo, 0)

void registerSatelMessages(IfIoManager* manager)
{
    qRegisterMessages<QSatelSetEthmModule, QSatelRemoveEthmModule, QSatelGetEthmModuleList, QSatelGetRecentEvents,
        QSatelGetTroublesList, QSatelGetConnectionStates, QSatelGetEthmModuleInfo>(manager);
}
