// A motion-search state reply from arbitrary bytes, as the view turns its results into list items:
// each thumbnail (random bytes as JPEG) with its motion cells over it. A picture that comes back is
// the decoded thumbnail's own size, within the decoding bound.

#include "files/qimagesmanager.h"
#include "motionsearch/qmotionsearchmessages.h"
#include "qbinio.h"
#include "qmotionsearchview.h"

#include <QtGui/QGuiApplication>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "motionsearchreply_fuzz";
    static char* argv[] = { name, nullptr };
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QMotionSearchGetStateRes res;
    QBinIoReader reader(bytes);
    QList<QMotionSearchResult> results;
    if (reader.read(res))
        results = res.results;
    // The bytes themselves as one thumbnail, with levels of any sign.
    QMotionSearchResult raw;
    raw.image = bytes;
    for (int i = 0; i < kMotionGridSize && i < int(size); ++i)
        raw.motionMask[std::size_t(i)] = qint32(quint32(quint8(bytes.at(i))) * 16843009u);
    results << raw;
    const int bound = QImagesManager::DefaultMaxPictureSide;
    for (const QMotionSearchResult& r : results) {
        const QImage picture = QMotionSearchView::resultPicture(r.image, r.motionMask);
        if (!picture.isNull() && (picture.width() > bound || picture.height() > bound))
            std::abort();
    }
    return 0;
}
