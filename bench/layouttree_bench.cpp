// The layout catalogue's updateTree for a central tree of 300 recording servers with 16 cameras each
// (10 groups of 30), next to xmllint --format of the resulting layout tree, same run.
#include "fakeapp.h"
#include "fakedvrcontroller.h"
#include "interfaces/gridlayoutmanagerinterface.h"
#include "fakehux.h"
#include "interfaces/ifdeviceinfo.h"
#include "devices/qdevicemanager.h"
#include "layouts/qdvrgridlayoutmanager.h"
#include "services/settings/qsettingsglobal.h"
#include "services/settings/qsettingsmanager.h"

#include <benchmark/benchmark.h>

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtXml/QDomDocument>

#include <memory>

namespace {

constexpr int Groups = 10;
constexpr int ServersPerGroup = 30;
constexpr int Cameras = 16;

class BenchHux : public FakeHux
{
public:
    IfApp* core() override { return &engine; }
    SettingsManagerInterface* settings() override { return settingsManager.get(); }

    FakeApp engine;
    std::unique_ptr<QSettingsManager> settingsManager;
};

struct Installation
{
    Installation()
    {
        QSettingsGlobal::setSaveDelay(3600 * 1000);
        hux.settingsManager = std::make_unique<QSettingsManager>();
        hux.settingsManager->init(folder.path());
        hux.settingsManager->connect("site");
        hux.engine.setDevices(&devices);
        hux.engine.setPlugins(&controller);
        QString tree = "<item object='group.root' text='Root' icon='group.root' group='1'>";
        for (int g = 0; g < Groups; ++g) {
            tree += QString("<item object='group.%1' text='Group %1' icon='group' group='1'>").arg(g);
            for (int s = 0; s < ServersPerGroup; ++s) {
                const QString id = QString("kols.%1").arg(g * ServersPerGroup + s);
                tree += QString("<item object='%1' text='Server %1' icon='kols'/>").arg(id);
                IfDeviceInfo* device = nullptr;
                devices.device(id, &device);
                device->setMask("video", QBitArray(Cameras, true), 1, -1);
                device->setOnline(true);
                device->release();
            }
            tree += "</item>";
        }
        controller.m_tree = tree + "</item>";
        catalogue = std::make_unique<QDvrGridLayoutManager>(&hux);
        catalogue->init(folder.path());
        // The first load generates and stores every server's pages; later ones restore them.
        catalogue->onLoadSettings();
    }
    ~Installation()
    {
        catalogue->onSaveSettings();
        catalogue.reset();
        hux.settingsManager.reset();
    }
    QByteArray treeText()
    {
        QDomDocument doc;
        QDomNode node = doc;
        doc.appendChild(doc.importNode(*catalogue->layoutTree(), true));
        Q_UNUSED(node)
        return doc.toByteArray(-1);
    }

    QTemporaryDir folder;
    QDeviceManager devices { nullptr, nullptr, nullptr };
    FakeDvrControllerPlugins controller;
    BenchHux hux;
    std::unique_ptr<QDvrGridLayoutManager> catalogue;
};

Installation& installation()
{
    static Installation* one = new Installation;
    return *one;
}

void BM_UpdateTree(benchmark::State& state)
{
    Installation& site = installation();
    for (auto _ : state) {
        site.catalogue->updateTree();
        benchmark::DoNotOptimize(site.catalogue->layoutTree()->firstChild());
    }
    state.counters["elements"] = site.catalogue->layoutTree()->elementsByTagName("item").count();
}

// The anchor: xmllint reading and re-indenting the same tree (a process per iteration).
void BM_XmllintFormat(benchmark::State& state)
{
    if (QStandardPaths::findExecutable("xmllint").isEmpty()) {
        state.SkipWithError("xmllint not installed");
        return;
    }
    Installation& site = installation();
    const QString file = site.folder.filePath("tree.xml");
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    out.write(site.treeText());
    out.close();
    for (auto _ : state) {
        QProcess xmllint;
        xmllint.setStandardOutputFile(QProcess::nullDevice());
        xmllint.start("xmllint", { "--format", file });
        xmllint.waitForFinished(-1);
        benchmark::DoNotOptimize(xmllint.exitCode());
    }
}

BENCHMARK(BM_UpdateTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmllintFormat)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
