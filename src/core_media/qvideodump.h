#pragma once

#include <QtCore/QtGlobal>

class QFile;
class QIODevice;
class QString;

// The raw dump of a video payload: records of a 32-bit little-endian byte count and the bytes, no
// header. A dump file is closed once it passes MaxDumpSize, so a forgotten dump cannot fill the disk.
namespace QVideoDump {

constexpr qint64 MaxDumpSize = 1073741823;

// Mode 0 opens name for reading, 1 for writing (truncated); other modes open nothing. True when open.
bool openDumpFile(QFile& file, const QString& name, int mode);

// Appends one record; false when the device is not open for writing, the size is negative or a write
// fails.
bool writeDump(QIODevice* device, const unsigned char* data, int size);

} // namespace QVideoDump

using QVideoDump::openDumpFile;
using QVideoDump::writeDump;
