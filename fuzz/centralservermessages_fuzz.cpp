// The binary, XML and JSON readers of every record of the central-server console family. The first
// input byte picks the encoding (its value modulo 3) and the record; the rest is the input.

#include "centralserver/qcentralservermessages.h"
#include "recordfuzz.h"

RECORD_FUZZ_LEAK_SUPPRESSIONS

namespace {

const RecordFuzz::Reader* const kTable[] = {
    RecordFuzz::kReaders<QCesLastEntriesReq>,
    RecordFuzz::kReaders<QCesLastEntriesRes>,
    RecordFuzz::kReaders<QCesGetLogsReq>,
    RecordFuzz::kReaders<QCesGetLogsRes>,
    RecordFuzz::kReaders<QCesGetConfigurationReq>,
    RecordFuzz::kReaders<QCesGetConfigurationRes>,
    RecordFuzz::kReaders<QCesSetConfigurationReq>,
    RecordFuzz::kReaders<QCesSetConfigurationRes>,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RecordFuzz::runTable(kTable, data, size);
}
