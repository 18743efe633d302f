// Stores arbitrary bytes as a picture to be reduced: the header's size is checked before decoding,
// so no input may take more than the bound's memory. Accepted pictures are stored as JPEG.

#include "files/qimagesmanager.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
void quiet(QtMsgType, const QMessageLogContext&, const QString&) { }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QtMessageHandler previous = qInstallMessageHandler(&quiet);
    (void)previous;
    static QTemporaryDir dir;
    static QImagesManager images;
    static const bool ready = [] {
        images.setFolder(dir.path());
        images.setMaxPictureSize(QSize(1024, 1024));
        return true;
    }();
    (void)ready;

    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const QString name = QStringLiteral("p.jpg");
    if (images.save(name, bytes, 64, 64)) {
        QFile file(QDir(dir.path()).filePath(name));
        if (!file.open(QIODevice::ReadOnly) || !file.readAll().startsWith("\xff\xd8\xff"))
            std::abort();
    }
    QFile::remove(QDir(dir.path()).filePath(name));
    return 0;
}
