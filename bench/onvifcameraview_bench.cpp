// The ONVIF camera view's load of a camera with 64 profiles and 64 encoders (answered in-process by
// the views' test camera object), next to filling QComboBoxes with the same texts in the same run;
// and the RTSP view's template file of 5000 URLs read into its three URL lists, next to
// QDomDocument::setContent of the same file.
#include "onvifguikit.h"
#include "qonvifcameraconfigview.h"
#include "qrtspcameraconfigview.h"
#include "qrtsptemplates.h"
#include "qrtspurlcombobox.h"

#include <benchmark/benchmark.h>

#include <memory>

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>

namespace {

constexpr int Profiles = 64;
constexpr int Templates = 5000;
const QString kChannel = QStringLiteral("video..live..0..hux..0");

OnvifGuiKit& bench()
{
    static OnvifGuiKit* made = [] {
        auto* b = new OnvifGuiKit;
        b->bind(kChannel);
        b->bind(QStringLiteral("object.onvif.cameras"));
        QOnvifGetVideoChannelDataRes& video = b->fake.video;
        video.deviceData.streamingOptions = { true, true, true };
        for (int i = 0; i < Profiles; ++i) {
            QOnvifProfile p;
            p.token = QStringLiteral("P%1").arg(i);
            p.name = QStringLiteral("Profile %1").arg(i);
            p.videoEncoder = QStringLiteral("E%1").arg(i);
            video.profiles << p;
            video.videoSource.profiles << p.token;
            QOnvifVideoEncoder e;
            e.token = p.videoEncoder;
            e.codec = QStringLiteral("H264");
            e.cx = 1920;
            e.cy = 1080;
            video.encoders << e;
        }
        video.videoSource.streams[0] = { "P0", "TCP" };
        video.videoSource.streams[1] = { "P1", "UDP" };
        video.videoSource.streams[2] = { "P2", "UDP" };
        return b;
    }();
    return *made;
}

void BM_CameraViewLoad(benchmark::State& state)
{
    OnvifGuiKit& b = bench();
    for (auto _ : state) {
        QOnvifCameraConfigView view(
            &b.hux, "OnvifCameraConfigView." + kChannel, nullptr, nullptr, QContextData(), nullptr);
        benchmark::DoNotOptimize(view.stream(0).profile->count());
    }
}

// The anchor: three profile boxes and three transport boxes filled with the same texts.
void BM_ComboBoxesFilled(benchmark::State& state)
{
    QStringList names;
    for (int i = 0; i < Profiles; ++i)
        names << QStringLiteral("Profile %1").arg(i);
    const QStringList transports { "UDP", "TCP", "RTSP", "HTTP", "Multicast" };
    for (auto _ : state) {
        QComboBox boxes[6];
        for (int s = 0; s < 3; ++s) {
            for (int i = 0; i < Profiles; ++i)
                boxes[s].addItem(names[i], QStringLiteral("P%1").arg(i));
            boxes[3 + s].addItems(transports);
        }
        benchmark::DoNotOptimize(boxes[0].count());
    }
}

QString& templateFile()
{
    static QTemporaryDir* dir = new QTemporaryDir;
    static QString path = [] {
        const QString p = dir->filePath("rtsp.xml");
        QFile file(p);
        file.open(QIODevice::WriteOnly);
        file.write("<rtsp>\n");
        for (int m = 0; m < Templates / 10; ++m) {
            file.write(QStringLiteral("<manufacturer name=\"Maker %1\">\n").arg(m).toUtf8());
            for (int u = 0; u < 10; ++u)
                file.write(
                    QStringLiteral("<uri comment=\"model %1\">/stream/%2/%1</uri>\n").arg(u).arg(m).toUtf8());
            file.write("</manufacturer>\n");
        }
        file.write("</rtsp>\n");
        return p;
    }();
    return path;
}

void BM_RtspTemplatesIntoUrlLists(benchmark::State& state)
{
    QRtspCameraConfigView::setTemplatePath(templateFile());
    OnvifGuiKit& b = bench();
    QContextData add;
    add.insert(QStringLiteral("add"), true);
    for (auto _ : state) {
        // The form is no part of the file's way into the lists: built outside the time. Its
        // destruction is timed, for the lists' rows go with it (the allocator's deferred work of
        // freeing them too), as the anchor's document goes in its loop.
        state.PauseTiming();
        auto view = std::make_unique<QRtspCameraConfigView>(
            &b.hux, "RtspCameraConfigView.object.hardware..hux", nullptr, nullptr, add, nullptr);
        state.ResumeTiming();
        view->prepareURLComboBox();
        benchmark::DoNotOptimize(view->stream(0).url->count());
        view.reset();
    }
}

// The reading alone (file, stream parse, refusal checks), the part the anchor's parse stands for.
void BM_RtspTemplatesRead(benchmark::State& state)
{
    const QString path = templateFile();
    for (auto _ : state) {
        const QList<QRtspManufacturer> manufacturers = QRtspTemplates::readFile(path);
        benchmark::DoNotOptimize(manufacturers.size());
    }
}

void BM_DomSetContent(benchmark::State& state)
{
    QFile file(templateFile());
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    for (auto _ : state) {
        QDomDocument doc;
        doc.setContent(bytes, false);
        benchmark::DoNotOptimize(doc.documentElement().childNodes().count());
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // HUX_BENCH_ITERATIONS fixes the iteration count, so that an instruction count (callgrind) of
    // two counts gives one iteration's cost on a machine too loaded for steady times.
    const int iterations = qEnvironmentVariableIntValue("HUX_BENCH_ITERATIONS");
    const std::pair<const char*, void (*)(benchmark::State&)> cases[] = {
        { "BM_CameraViewLoad", BM_CameraViewLoad },
        { "BM_ComboBoxesFilled", BM_ComboBoxesFilled },
        { "BM_RtspTemplatesIntoUrlLists", BM_RtspTemplatesIntoUrlLists },
        { "BM_RtspTemplatesRead", BM_RtspTemplatesRead },
        { "BM_DomSetContent", BM_DomSetContent },
    };
    for (const auto& c : cases) {
        benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(c.first, c.second);
        b->Unit(benchmark::kMillisecond);
        if (iterations > 0)
            b->Iterations(iterations);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
