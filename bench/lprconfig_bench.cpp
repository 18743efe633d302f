// The server's plate-recognition page with a large recorder: one QLprConfigurationView built over a
// configuration object that answers LprGetConfig with 1000 cameras (400 of them configured), 100
// offered countries and 10 engines, then Apply of the untouched page (LprSetConfig with the 400
// records), next to the plain Qt way of the same in the same run: a QListWidget of the same 1000
// checkable entries with the records in a QHash, a QComboBox of the countries and one of the engines,
// and the same request gathered from the checked entries. The page's figure also holds its two
// command round trips through the object proxy to the fake provider's thread.

#include "config/qlprconfigurationview.h"

#include "lprconfigkit.h"

#include <benchmark/benchmark.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QListWidget>

namespace {

constexpr int Cameras = 1000;
constexpr int Configured = 400;
constexpr int Countries = 100;

QGetLprConfigRes largeConfig()
{
    QGetLprConfigRes r;
    r.path = QStringLiteral("D:/snapshots");
    r.maxChannelCount = Configured;
    for (int i = 0; i < Countries; ++i)
        r.availableCountries << QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0'));
    for (int i = 0; i < Cameras; ++i)
        r.availableChannels << lprconfigkit::named(i, QStringLiteral("Camera %1").arg(i));
    for (int i = 0; i < 16; ++i) {
        r.availableGates << lprconfigkit::named(i, QStringLiteral("Gate %1").arg(i));
        r.availableInputs << lprconfigkit::named(i, QStringLiteral("Input %1").arg(i));
    }
    r.countries = QStringList { "C042", "C007", "C099" };
    for (int i = 0; i < Configured; ++i) {
        QLprChannelConfig c = QLprConfigurationView::defaultConfig(i * 2);
        c.direction = i % 3;
        c.mask = QByteArray(256, char(i % 2));
        c.ignoreWildcards = QStringLiteral("LI*;*UI;");
        r.channels << c;
    }
    for (int i = 0; i < 10; ++i)
        r.availableLprEngines << QStringLiteral("Engine %1").arg(i);
    r.lprEngine = 3;
    return r;
}

void BM_LprConfigurationPage(benchmark::State& state)
{
    lprconfigkit::ConfigBench bench;
    bench.lprConfig = largeConfig();
    QWidget host;
    int sent = 0;
    for (auto _ : state) {
        QLprConfigurationView view(&bench.hux, QStringLiteral("LprConfigView.") + lprconfigkit::ConfigObject, nullptr,
            nullptr, QContextData(), &host);
        view.applyChanges();
        const QList<QSetLprConfigReq> sets = bench.take(bench.sets);
        sent += sets.isEmpty() ? 0 : sets.first().channels.size();
    }
    if (sent != state.iterations() * Configured)
        state.SkipWithError("the page did not send the configured channels");
    state.SetItemsProcessed(state.iterations() * Cameras);
}

// The same answer into plain widgets and back into the same request, without a command.
void BM_QListWidgetHashCombos(benchmark::State& state)
{
    const QGetLprConfigRes r = largeConfig();
    QWidget host;
    int sent = 0;
    for (auto _ : state) {
        QListWidget list(&host);
        QComboBox countries(&host);
        QComboBox engines(&host);
        QHash<int, QLprChannelConfig> records;
        for (const QLprChannelConfig& c : r.channels)
            records.insert(c.number, c);
        for (const QLprChannelInfo& camera : r.availableChannels) {
            auto* item = new QListWidgetItem(QStringLiteral("C%1 %2").arg(camera.number + 1).arg(camera.name), &list);
            item->setData(Qt::UserRole, camera.number);
            item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
            item->setCheckState(records.contains(camera.number) ? Qt::Checked : Qt::Unchecked);
        }
        for (const QString& country : r.availableCountries)
            countries.addItem(country);
        countries.setCurrentIndex(countries.findText(r.countries.value(0)));
        engines.addItems(r.availableLprEngines);
        engines.setCurrentIndex(r.lprEngine);
        QSetLprConfigReq req;
        req.path = r.path;
        for (int i = 0; i < list.count(); ++i)
            if (list.item(i)->checkState() == Qt::Checked)
                req.channels << records.value(list.item(i)->data(Qt::UserRole).toInt());
        req.countries = r.countries;
        req.lprEngine = engines.currentIndex();
        sent += req.channels.size();
    }
    if (sent != state.iterations() * Configured)
        state.SkipWithError("the anchor did not gather the configured channels");
    state.SetItemsProcessed(state.iterations() * Cameras);
}

BENCHMARK(BM_LprConfigurationPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QListWidgetHashCombos)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
