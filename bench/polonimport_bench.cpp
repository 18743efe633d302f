// Importing a 20 MB panel configuration from a ".pc6" (readPolonConfigurationFile: the zip reader's
// entry and the streamed one-line text), next to its anchor in the same run:
// `unzip -p` piped into `xmllint --noblanks` over the same file (wall time of the pipeline, its
// output thrown away).

#include "qpolonimport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

QTemporaryDir* g_dir = nullptr;
QString g_archive;

// A "setup" document of about 20 MB: zones with their sensors, indented as the panel programs do.
QByteArray document()
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<setup version=\"6\">\n  <system name=\"Plant\">\n";
    int zone = 0;
    while (text.size() < 20 * 1024 * 1024) {
        text += "    <zone id=\"" + QByteArray::number(zone) + "\" name=\"Zone " + QByteArray::number(zone)
            + "\" armed=\"false\">\n";
        for (int s = 0; s < 8; ++s)
            text += "      <sensor id=\"" + QByteArray::number(zone * 8 + s)
                + "\" type=\"smoke\" loop=\"2\" address=\"" + QByteArray::number(s) + "\">Detector "
                + QByteArray::number(s) + "</sensor>\n";
        text += "    </zone>\n";
        ++zone;
    }
    text += "  </system>\n</setup>\n";
    return text;
}

bool prepare()
{
    g_dir = new QTemporaryDir();
    QFile xml(g_dir->path() + "/config.xml");
    if (!xml.open(QIODevice::WriteOnly))
        return false;
    xml.write(document());
    xml.close();
    QProcess zip;
    zip.setWorkingDirectory(g_dir->path());
    zip.start("zip", { "-q", "panel.pc6", "config.xml" });
    if (!zip.waitForFinished(120000) || zip.exitCode() != 0)
        return false;
    QFile::remove(xml.fileName());
    g_archive = g_dir->path() + "/panel.pc6";
    return true;
}

void BM_ImportPc6(benchmark::State& state)
{
    qint64 chars = 0;
    for (auto _ : state) {
        const QString text = readPolonConfigurationFile(g_archive);
        chars = text.size();
        benchmark::DoNotOptimize(chars);
    }
    state.counters["chars"] = double(chars);
}
BENCHMARK(BM_ImportPc6)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AnchorUnzipXmllint(benchmark::State& state)
{
    for (auto _ : state) {
        QProcess sh;
        sh.start("sh", { "-c", "unzip -p \"$0\" | xmllint --noblanks - > /dev/null", g_archive });
        sh.waitForFinished(120000);
        if (sh.exitCode() != 0)
            state.SkipWithError("unzip or xmllint failed");
    }
}
BENCHMARK(BM_AnchorUnzipXmllint)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!prepare()) {
        std::fprintf(stderr, "zip is needed to make the archive\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    delete g_dir;
    return 0;
}
