// The percent code of typed serial data: every byte string survives encoding and decoding, and any
// typed text decodes (as Latin-1 bytes, and as a UTF-8 pattern) without harm.

#include "qserialpercent.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    if (QSerialPercent::decodeBytes(QSerialPercent::encodeBytes(bytes)) != bytes)
        __builtin_trap();
    const QString typed = QString::fromLatin1(bytes);
    (void)QSerialPercent::decodeBytes(typed);
    const QString utf8 = QString::fromUtf8(bytes);
    (void)QSerialPercent::decodeText(QSerialPercent::encodeText(utf8));
    (void)QSerialPercent::decodeText(utf8);
    return 0;
}
