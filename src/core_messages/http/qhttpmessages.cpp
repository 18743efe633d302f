#include "qhttpmessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qrecordcodec.h"

Q_RECORD_FAMILY("http_messages")

Q_DEFINE_RECORD(QHttpConfigData)
Q_DEFINE_RECORD(QHttpGetConfigurationRequest)
Q_DEFINE_RECORD(QHttpGetConfigurationResponse)
Q_DEFINE_RECORD(QHttpSetConfigurationRequest)
Q_DEFINE_RECORD(QHttpSetConfigurationResponse)

Q_DEFINE_CMD(HttpGetConfiguration, 0)
Q_DEFINE_CMD(HttpSetConfiguration, 0)

void registerHttpMessages(IfIoManager* manager)
{
    qRegisterMessages<QHttpGetConfiguration, QHttpSetConfiguration>(manager);
}
