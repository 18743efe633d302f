#include "qpersonmessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qmsg.h"
#include "qrecordcodec.h"

Q_RECORD_FAMILY("person_messages")

Q_DEFINE_RECORD(QPersonData)
Q_DEFINE_RECORD(QNotAcceptedPersonReport)
Q_DEFINE_RECORD(QNotAcceptedPersonItem)
Q_DEFINE_RECORD(QPersonImageItem)
Q_DEFINE_RECORD(QPersonSyncTime)
Q_DEFINE_RECORD(QPersonSyncHour)
Q_DEFINE_RECORD(QAcceptPersonReq)
Q_DEFINE_RECORD(QAcceptPersonRes)
Q_DEFINE_RECORD(QAddNotAcceptedPersonReq)
Q_DEFINE_RECORD(QAddNotAcceptedPersonRes)
Q_DEFINE_RECORD(QGetNotAcceptedPersonsReq)
Q_DEFINE_RECORD(QGetNotAcceptedPersonsRes)
Q_DEFINE_RECORD(QClearLastSyncTimeReq)
Q_DEFINE_RECORD(QClearLastSyncTimeRes)
Q_DEFINE_RECORD(QSynchronizePersonsOnDvrReq)
Q_DEFINE_RECORD(QSynchronizePersonsOnDvrRes)
Q_DEFINE_RECORD(QSendPersonsSyncDataReq)
Q_DEFINE_RECORD(QSendPersonsSyncDataRes)
Q_DEFINE_RECORD(QGetPersonsSyncConfigReq)
Q_DEFINE_RECORD(QGetPersonsSyncConfigRes)
Q_DEFINE_RECORD(QSetPersonsSyncConfigReq)
Q_DEFINE_RECORD(QSetPersonsSyncConfigRes)
Q_DEFINE_RECORD(QDelPersonReq)
Q_DEFINE_RECORD(QDelPersonRes)
Q_DEFINE_RECORD(QGetPersonsReq)
Q_DEFINE_RECORD(QGetPersonsRes)
Q_DEFINE_RECORD(QIsPersonAvailableReq)
Q_DEFINE_RECORD(QIsPersonAvailableRes)
Q_DEFINE_RECORD(QSetPersonReq)
Q_DEFINE_RECORD(QSetPersonRes)
Q_DEFINE_RECORD(QGetPersonImagesPathReq)
Q_DEFINE_RECORD(QGetPersonImagesPathRes)
Q_DEFINE_RECORD(QSetPersonImagesPathReq)
Q_DEFINE_RECORD(QSetPersonImagesPathRes)
Q_DEFINE_RECORD(QPersonListChangedNotifyData)
Q_DEFINE_RECORD(QSyncFinishedNotifyData)
Q_DEFINE_RECORD(QPersonPathChangedNotifyData)
Q_DEFINE_RECORD(QPersonOperationNotifyData)
Q_DEFINE_RECORD(QPersonGetImagesRequest)
Q_DEFINE_RECORD(QPersonImagesResponseChunk)

Q_DEFINE_MSG(PersonListChangedNotify)
Q_DEFINE_MSG(PersonPathChangedNotify)
Q_DEFINE_MSG(PersonCreatedNotify)
Q_DEFINE_MSG(PersonEditedNotify)
Q_DEFINE_MSG(PersonRemovedNotify)
Q_DEFINE_MSG(PersonSyncFinishedNotify)
Q_DEFINE_MSG(PersonGetImagesMsg)
Q_DEFINE_MSG(PersonImagesChunkMsg)
Q_DEFINE_CMD(SetPersonImagesPath, 1)
Q_DEFINE_CMD(GetPersonImagesPath, 0)
Q_DEFINE_CMD(SetPerson, 1)
Q_DEFINE_CMD(DelPerson, 1)
Q_DEFINE_CMD(GetPersons, 0)
Q_DEFINE_CMD(AddNotAcceptedPerson, 1)
Q_DEFINE_CMD(AcceptPerson, 0)
Q_DEFINE_CMD(GetNotAcceptedPersons, 0)
Q_DEFINE_CMD(SynchronizePersonsOnDvr, 0)
Q_DEFINE_CMD(SendPersonsSyncData, 0)
Q_DEFINE_CMD(GetPersonsSyncConfig, 0)
Q_DEFINE_CMD(SetPersonsSyncConfig, 1)
Q_DEFINE_CMD(ClearLastSyncTime, 0)
Q_DEFINE_CMD(IsPersonAvailable, 0)

void registerPersonMessages(IfIoManager* manager)
{
    qRegisterMessages<QPersonListChangedNotify, QPersonPathChangedNotify, QPersonCreatedNotify,
        QPersonEditedNotify, QPersonRemovedNotify, QPersonSyncFinishedNotify, QPersonGetImagesMsg,
        QPersonImagesChunkMsg, QSetPersonImagesPath, QGetPersonImagesPath, QSetPerson, QDelPerson,
        QGetPersons, QAddNotAcceptedPerson, QAcceptPerson, QGetNotAcceptedPersons, QSynchronizePersonsOnDvr,
        QSendPersonsSyncData, QGetPersonsSyncConfig, QSetPersonsSyncConfig, QClearLastSyncTime,
        QIsPersonAvailable>(manager);
}
