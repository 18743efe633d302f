#include "quserrecords.h"

#include "qrecordcodec.h"

Q_RECORD_FAMILY("user_messages")

Q_DEFINE_RECORD(QUserAuxItem)
Q_DEFINE_RECORD(QUserData)
Q_DEFINE_RECORD(QUserTypeRights)
Q_DEFINE_RECORD(QUserDeviceData)
Q_DEFINE_RECORD(QUserGroupData)
