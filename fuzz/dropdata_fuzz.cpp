#include "video/layers/qvideolayerchanneleditor.h"

#include <QtCore/QByteArray>
#include <QtCore/QMimeData>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// What another program may drop on a display: any text and any "application/x-area" bytes. The
// first byte splits the input between the two; the result must be one line naming a video channel
// and an area inside the display, or nothing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 64 * 1024)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data) + 1, int(size - 1));
    const int split = int(data[0]) % (input.size() + 1);
    QMimeData mime;
    mime.setText(QString::fromUtf8(input.left(split)));
    mime.setData(QStringLiteral("application/x-area"), input.mid(split));
    const QString name = QVideoLayerChannelEditor::cameraName(&mime);
    if (!name.isEmpty() && (!name.startsWith(QLatin1String("video.")) || name.contains(QLatin1Char('\n'))))
        std::abort();
    const int areas = int(data[0]) % 17;
    const int area = QVideoLayerChannelEditor::sourceArea(&mime, areas);
    if (area < -1 || area >= areas)
        std::abort();
    return 0;
}
