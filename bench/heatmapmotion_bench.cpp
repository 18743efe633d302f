// Heatmaps and motion-search results as the GUI draws them, next to their anchors in the same run:
// - 31 heatmaps of 80 x 60 values rendered as 1000 x 1000 overlays over their 640 x 480 snapshots
//   (level scaling, bicubic resize, scaling to the tile, palette, composition at opacity 0.8),
//   against libswscale's SWS_BICUBIC resizing the same matrices as GRAY16 to 1000 x 1000 alone
//   (target <= 2x);
// - a motion-search reply of 1000 results with 160 x 120 JPEGs turned into list items (decode,
//   motion cells, icon, text, flags, roles and tooltip, as the view makes them), against
//   QImageReader decoding the same 1000 JPEGs alone (target <= 1.5x).

#include "qframeresizer.h"
#include "qheatmaprendering.h"
#include "qhuxutils.h"
#include "qmotionsearchthumbnail.h"
#include "texts/qtimestamp.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <QtCore/QBuffer>
#include <QtCore/QDateTime>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>

#include <cmath>
#include <vector>

namespace {

constexpr int Maps = 31;
constexpr int Columns = 80;
constexpr int Rows = 60;
constexpr int Results = 1000;

QByteArray jpegOf(int w, int h, int seed)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((seed * 37) % 360, 120, 200));
    QPainter(&image).fillRect(w / 4, h / 4, w / 3, h / 3, Qt::darkGray);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes;
}

std::vector<QHeatmapData> matrices()
{
    std::vector<QHeatmapData> out;
    for (int m = 0; m < Maps; ++m) {
        QHeatmapData d;
        d.rows = Rows;
        d.columns = Columns;
        for (int r = 0; r < Rows; ++r)
            for (int c = 0; c < Columns; ++c)
                d.values << int(511 + 511 * std::sin((r + m) * 0.2) * std::cos(c * 0.15));
        out.push_back(d);
    }
    return out;
}

void BM_HeatmapTiles(benchmark::State& state)
{
    const std::vector<QHeatmapData> maps = matrices();
    const QImage snapshot = QImage::fromData(jpegOf(640, 480, 1));
    const QVector<QRgb> palette = QHeatmapRendering::buildPalette();
    QFrameResizer resizer;
    QVector<quint16> scratch;
    for (auto _ : state) {
        for (const QHeatmapData& d : maps) {
            // Each tile is a snapshot decoded just before it is drawn on, as the view's are; the
            // decoding (here a copy) is outside the timing, as it is outside the anchor's.
            state.PauseTiming();
            QImage tile = snapshot.copy();
            state.ResumeTiming();
            QHeatmapRendering::drawHeatmap(tile, d, 1023, palette, resizer, scratch);
            benchmark::DoNotOptimize(tile.constBits());
        }
    }
    state.SetItemsProcessed(state.iterations() * Maps);
}

// The overlays alone as colour images (levels, resize, palette), without the composition.
void BM_HeatmapOverlaysOnly(benchmark::State& state)
{
    const std::vector<QHeatmapData> maps = matrices();
    const QVector<QRgb> palette = QHeatmapRendering::buildPalette();
    QFrameResizer resizer;
    QVector<quint16> scratch;
    for (auto _ : state) {
        for (const QHeatmapData& d : maps) {
            const QImage overlay = QHeatmapRendering::heatmapImage(d, 1023, palette, resizer, scratch);
            benchmark::DoNotOptimize(overlay.constBits());
        }
    }
    state.SetItemsProcessed(state.iterations() * Maps);
}

void BM_AnchorSwsBicubicGray16(benchmark::State& state)
{
    const std::vector<QHeatmapData> maps = matrices();
    std::vector<std::vector<quint16>> planes;
    for (const QHeatmapData& d : maps) {
        std::vector<quint16> p;
        for (qint32 v : d.values)
            p.push_back(quint16(qBound(0, v, 65535)));
        planes.push_back(p);
    }
    std::vector<quint16> out(1000 * 1000);
    SwsContext* context = sws_getContext(Columns, Rows, AV_PIX_FMT_GRAY16LE, 1000, 1000, AV_PIX_FMT_GRAY16LE,
        SWS_BICUBIC, nullptr, nullptr, nullptr);
    for (auto _ : state) {
        for (const auto& p : planes) {
            const uint8_t* src[1] = { reinterpret_cast<const uint8_t*>(p.data()) };
            const int srcStride[1] = { Columns * 2 };
            uint8_t* dst[1] = { reinterpret_cast<uint8_t*>(out.data()) };
            const int dstStride[1] = { 2000 };
            sws_scale(context, src, srcStride, 0, Rows, dst, dstStride);
            benchmark::DoNotOptimize(out.data());
        }
    }
    sws_freeContext(context);
    state.SetItemsProcessed(state.iterations() * Maps);
}

std::vector<QByteArray> thumbnails()
{
    std::vector<QByteArray> out;
    for (int i = 0; i < Results; ++i)
        out.push_back(jpegOf(160, 120, i));
    return out;
}

void BM_MotionResultItems(benchmark::State& state)
{
    const std::vector<QByteArray> jpegs = thumbnails();
    QMotionLevels levels = qMotionLevelsZero();
    for (int i = 0; i < 1024; i += 7)
        levels[std::size_t(i)] = 200;
    for (auto _ : state) {
        QListWidget list;
        list.setViewMode(QListView::IconMode);
        list.setIconSize(QSize(160, 120));
        const qint64 t0 = QDateTime(QDate(2026, 3, 2), QTime(8, 0)).toMSecsSinceEpoch();
        for (int i = 0; i < Results; ++i) {
            // As the view's addResultItem makes an item.
            const qint64 time1 = t0 + i * 10000;
            const qint64 time2 = time1 + 3000;
            QImage picture = QMotionSearchThumbnail::picture(jpegs[std::size_t(i)], levels);
            auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(std::move(picture))),
                QTimestamp::toString(time1) + QStringLiteral("\r\n") + QHuxUtils::intervalToString(time1, time2));
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            item->setData(Qt::UserRole, time1);
            item->setData(Qt::UserRole + 1, time2);
            item->setToolTip(QStringLiteral("Double click to start replay of found events."));
            list.addItem(item);
        }
        benchmark::DoNotOptimize(list.count());
    }
    state.SetItemsProcessed(state.iterations() * Results);
}

void BM_AnchorQImageReaderJpegs(benchmark::State& state)
{
    const std::vector<QByteArray> jpegs = thumbnails();
    for (auto _ : state) {
        for (const QByteArray& bytes : jpegs) {
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer, "JPG");
            QImage image;
            reader.read(&image);
            benchmark::DoNotOptimize(image.constBits());
        }
    }
    state.SetItemsProcessed(state.iterations() * Results);
}

} // namespace

BENCHMARK(BM_HeatmapTiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeatmapOverlaysOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnchorSwsBicubicGray16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MotionResultItems)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnchorQImageReaderJpegs)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
