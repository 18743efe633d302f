#include "qvideodump.h"

#include <QtCore/QFile>
#include <QtCore/QtEndian>

namespace QVideoDump {

bool openDumpFile(QFile& file, const QString& name, int mode)
{
    if (mode != 0 && mode != 1)
        return false;
    if (file.isOpen())
        file.close();
    file.setFileName(name);
    return file.open(mode == 0 ? QIODevice::ReadOnly : QIODevice::WriteOnly);
}

bool writeDump(QIODevice* device, const unsigned char* data, int size)
{
    if (!device || !device->isOpen() || !device->isWritable() || size < 0 || (size > 0 && !data))
        return false;
    uchar count[4];
    qToLittleEndian<qint32>(size, count);
    if (device->write(reinterpret_cast<const char*>(count), 4) != 4)
        return false;
    if (size > 0 && device->write(reinterpret_cast<const char*>(data), size) != size)
        return false;
    if (device->size() > MaxDumpSize)
        device->close();
    return true;
}

} // namespace QVideoDump
