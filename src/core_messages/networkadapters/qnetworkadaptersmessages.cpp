#include "qnetworkadaptersmessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qrecordcodec.h"

Q_RECORD_FAMILY("network_adapters_messages")

Q_DEFINE_RECORD(QNetworkAdapter)
Q_DEFINE_RECORD(QNetworkDate)
Q_DEFINE_RECORD(QNetworkTime)
Q_DEFINE_RECORD(QNetworkGetConfigurationRequest)
Q_DEFINE_RECORD(QNetworkGetConfigurationResponse)
Q_DEFINE_RECORD(QNetworkSetConfigurationRequest)
Q_DEFINE_RECORD(QNetworkSetConfigurationResponse)
Q_DEFINE_RECORD(QNetworkSetNetworkAdapterRequest)
Q_DEFINE_RECORD(QNetworkSetNetworkAdapterResponse)
Q_DEFINE_RECORD(QNetworkGetDateRequest)
Q_DEFINE_RECORD(QNetworkGetDateResponse)
Q_DEFINE_RECORD(QNetworkGetTimeRequest)
Q_DEFINE_RECORD(QNetworkGetTimeResponse)
Q_DEFINE_RECORD(QNetworkSetDateRequest)
Q_DEFINE_RECORD(QNetworkSetDateResponse)
Q_DEFINE_RECORD(QNetworkSetTimeRequest)
Q_DEFINE_RECORD(QNetworkSetTimeResponse)
Q_DEFINE_RECORD(QNetworkGetNTPServersRequest)
Q_DEFINE_RECORD(QNetworkGetNTPServersResponse)
Q_DEFINE_RECORD(QNetworkSetNTPServersRequest)
Q_DEFINE_RECORD(QNetworkSetNTPServersResponse)

// The five Set commands carry the framework's mark, the four Get commands do not.
Q_DEFINE_CMD(NetworkGetConfiguration, 0)
Q_DEFINE_CMD(NetworkSetConfiguration, 1)
Q_DEFINE_CMD(NetworkSetDNS, 1)
Q_DEFINE_CMD(NetworkGetDate, 0)
Q_DEFINE_CMD(NetworkGetTime, 0)
Q_DEFINE_CMD(NetworkSetDate, 1)
Q_DEFINE_CMD(NetworkSetTime, 1)
Q_DEFINE_CMD(NetworkGetNTPServers, 0)
Q_DEFINE_CMD(NetworkSetNTPServers, 1)

void registerNetworkAdaptersMessages(IfIoManager* manager)
{
    qRegisterMessages<QNetworkGetConfiguration, QNetworkSetConfiguration, QNetworkSetDNS, QNetworkGetDate,
        QNetworkGetTime, QNetworkSetDate, QNetworkSetTime, QNetworkGetNTPServers, QNetworkSetNTPServers>(manager);
}
