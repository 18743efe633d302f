// Heatmap records from a peer as the heatmap view draws them: a query result read from arbitrary
// bytes (negative or huge rows and columns, short value lists, any values, random bytes as the
// snapshot) through the bounds check, the overlay, the snapshot decoding and the tile drawn over it. An overlay that comes
// back is always 1000 x 1000, and only for a matrix within the bounds.

#include "heatmap/qheatmapmessages.h"
#include "qbinio.h"
#include "qframeresizer.h"
#include "qheatmaprendering.h"

#include <QtGui/QGuiApplication>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "heatmapdrawing_fuzz";
    static char* argv[] = { name, nullptr };
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    static const QVector<QRgb> palette = QHeatmapRendering::buildPalette();
    static QFrameResizer resizer;
    static QVector<quint16> scratch;
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QHeatmapQueryResult result;
    QBinIoReader reader(bytes);
    reader.read(result);
    // Keep the matrices small enough for the fuzzer's pace; the bounds check itself sees any size.
    QHeatmapData heatmap = result.heatmap;
    const bool drawable = QHeatmapRendering::isDrawable(heatmap);
    if (drawable && qint64(heatmap.rows) * heatmap.columns > 4096)
        return 0;
    const int intensity = size > 0 ? int(data[0]) * 40 - 200 : 1;
    const QImage overlay = QHeatmapRendering::heatmapImage(heatmap, intensity, palette, resizer, scratch);
    if (overlay.isNull() == drawable)
        std::abort();
    if (!overlay.isNull() && overlay.size() != QSize(1000, 1000))
        std::abort();
    const QImage snapshot = QHeatmapRendering::decodeBounded(result.snapshot);
    if (!snapshot.isNull() && (snapshot.width() > 8192 || snapshot.height() > 8192))
        std::abort();
    // The tile as the view draws it: the snapshot when it is small (any format it decoded to),
    // else a grey one; drawn exactly when the matrix is, keeping its size.
    QImage tile = !snapshot.isNull() && snapshot.width() * qint64(snapshot.height()) <= 256 * 256
        ? snapshot
        : QImage(64, 48, QImage::Format_RGB32);
    if (tile.format() == QImage::Format_RGB32 && tile.size() == QSize(64, 48))
        tile.fill(Qt::gray);
    const QSize before = tile.size();
    if (QHeatmapRendering::drawHeatmap(tile, heatmap, intensity, palette, resizer, scratch) != drawable)
        std::abort();
    if (tile.size() != before)
        std::abort();
    return 0;
}
