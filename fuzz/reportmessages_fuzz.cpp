// The binary, XML and JSON readers of every record of the report family. The first input byte
// picks the encoding (its value modulo 3), the second the record of the table; the rest is the input.

#include "recordfuzz.h"
#include "report/qreportmessages.h"

RECORD_FUZZ_LEAK_SUPPRESSIONS

namespace {

const RecordFuzz::Reader* const kTable[] = {
    RecordFuzz::kReaders<QReportCreateReq>,
    RecordFuzz::kReaders<QReportCreateRes>,
    RecordFuzz::kReaders<QReportQueryReq>,
    RecordFuzz::kReaders<QReportQueryRes>,
    RecordFuzz::kReaders<QReportGetInfoReq>,
    RecordFuzz::kReaders<QReportGetInfoRes>,
    RecordFuzz::kReaders<QReportSetInfoReq>,
    RecordFuzz::kReaders<QReportSetInfoRes>,
    RecordFuzz::kReaders<QReportGetStatusReq>,
    RecordFuzz::kReaders<QReportGetStatusRes>,
    RecordFuzz::kReaders<QReportGetConfigReq>,
    RecordFuzz::kReaders<QReportGetConfigRes>,
    RecordFuzz::kReaders<QReportGetDvrNamesReq>,
    RecordFuzz::kReaders<QReportGetDvrNamesRes>,
    RecordFuzz::kReaders<QReportEmpty>,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RecordFuzz::runTable(kTable, data, size);
}
