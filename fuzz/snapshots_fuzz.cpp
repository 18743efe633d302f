// The snapshots plugin on hostile input. First byte even: the rest, as UTF-8, is a file name of the
// snapshot folder; the record read from it must give a file name that reads back to the same
// record. Odd: the rest is a picture through the store's size-checked decoder and the thumbnail
// box (nothing above the bound is decoded; a thumbnail is never larger than its box or the picture).

#include "qassert.h"
#include "qhuxpluginsnapshots.h"

#include "files/qimagesmanager.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QImage>

#include <cstdlib>

namespace {
void quiet(const char*, const char*, int) { }
void silent(QtMsgType, const QMessageLogContext&, const QString&) { }

void readName(const QByteArray& bytes)
{
    const SnapshotInfo info = QHuxPluginSnapshots::parseFileName(QString::fromUtf8(bytes));
    const QString name = QHuxPluginSnapshots::snapshotFileName(info);
    if (!QHuxPluginSnapshots::parseFileName(name).isEqual(info))
        std::abort();
    if (info.device.contains(QLatin1Char(' ')))
        std::abort();
}

void decode(const QByteArray& bytes)
{
    const QImage picture = QHuxPluginSnapshots::decodePicture(bytes);
    if (picture.isNull())
        return;
    const int side = QImagesManager::DefaultMaxPictureSide;
    if (picture.width() > side || picture.height() > side)
        std::abort();
    const QSize box = QSize(200, 200).boundedTo(picture.size());
    const QImage thumb = picture.scaled(box, Qt::KeepAspectRatio, Qt::FastTransformation);
    if (thumb.width() > box.width() || thumb.height() > box.height())
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "snapshots_fuzz";
    static char* argv[] = { name, nullptr };
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    static const bool silenced = (qSetAssertSink(&quiet), qInstallMessageHandler(&silent), true);
    (void)app;
    (void)silenced;
    if (size < 1)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, int(size - 1));
    if (data[0] % 2)
        decode(rest);
    else
        readName(rest);
    return 0;
}
