// The network administration family's records from arbitrary bytes in the three encodings:
// whatever a reader accepts writes a form that reads back to the same record.

#include "networkadapters/qnetworkadaptersmessages.h"
#include "recordfuzz.h"

RECORD_FUZZ_LEAK_SUPPRESSIONS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RecordFuzz::run<QNetworkAdapter, QNetworkDate, QNetworkTime, QNetworkGetConfigurationResponse,
        QNetworkSetConfigurationRequest, QNetworkSetNetworkAdapterRequest, QNetworkSetNetworkAdapterResponse,
        QNetworkGetDateResponse, QNetworkGetTimeResponse, QNetworkSetDateRequest, QNetworkSetTimeRequest,
        QNetworkGetNTPServersResponse, QNetworkSetNTPServersRequest>(data, size);
}
