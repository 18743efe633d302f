// The alarms browser under a full answer, next to its anchors in the same run:
// - 500 alarms put into the result table (QDvrAlarmsBrowser::showResponse: rows, colours, sorting,
//   column widths and the archive marks' refresh), against a QTreeWidget filled with the same 500 x 8
//   texts by plain Qt calls; once more with texts the view has not measured before;
// - the table exported as CSV (QDvrAlarmsBrowser::exportToCSV through the landed writer), against
//   /usr/bin/python3's csv.writer writing the same cells (its own time for the writing, read back
//   from it, without the interpreter's start).

#include "app/qhuxfiledialog.h"
#include "browser/qdvralarmsbrowser.h"
#include "fakehux.h"
#include "qdvralarmmanager.h"
#include "dialogs/qviewhooks.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidget>

#include <benchmark/benchmark.h>

namespace {

constexpr int kFound = 500;

QDvrEvent benchAlarm(int i)
{
    QDvrEvent e;
    e.id = 1000 + i;
    e.type = 100;
    e.time1 = 1700000000000 + qint64(i) * 1000;
    e.time2 = e.time1 + 60000;
    e.localTime1 = e.time1;
    e.localTime2 = e.time2;
    e.dvrId = QStringLiteral("kols.%1").arg(i % 4);
    e.sourceType = QStringLiteral("video");
    e.source = i % 16;
    e.sourceName = QStringLiteral("Camera %1").arg(i % 16);
    e.user = QStringLiteral("operator");
    e.severity = i % 4;
    e.value = 3 + i % 3;
    e.data = QStringLiteral("a%1").arg(i % 5);
    e.message = QStringLiteral("Motion in zone %1 after hours").arg(i % 7);
    return e;
}

// The 8 texts of a row as the browser's visible columns without the two times' delegate.
QStringList cells(const QDvrEvent& e)
{
    return { QString::number(e.time1), QString::number(e.time2), QStringLiteral("Alarm %1").arg(e.data),
        QStringLiteral("Status %1").arg(e.value), e.dvrId, e.sourceName, e.user, e.message };
}

struct Browser
{
    FakeHux hux;
    QDvrAlarmManager manager { &hux, QStringLiteral("object.alarms..centralServer") };
    QDvrAlarmsBrowser view { &manager, &hux, QStringLiteral("DvrAlarmsBrowser"), nullptr, nullptr, {} };
    QDvrAlarmBrowseRes answer;
    Browser()
    {
        QViewHooks::setMessageBox([](QMessageBox::Icon, QWidget*, const QString&, const QString&,
                                         QMessageBox::StandardButtons) { return QMessageBox::Ok; });
        for (int i = 0; i < kFound; ++i)
            answer.events << benchAlarm(i);
    }
    ~Browser() { QViewHooks::setMessageBox(nullptr); }
};

void BM_BrowserFillFiveHundred(benchmark::State& state)
{
    Browser b;
    for (auto _ : state)
        b.view.showResponse(b.answer);
    state.counters["rows"] = b.view.results()->topLevelItemCount();
}
BENCHMARK(BM_BrowserFillFiveHundred)->Iterations(20)->Unit(benchmark::kMillisecond);

// The same answer with every source and message text new to the view (letters, not digits, so that
// no kept width or digit pattern serves them): what the kept widths leave of a first search.
void BM_BrowserFillFiveHundredNewTexts(benchmark::State& state)
{
    Browser b;
    int serial = 0;
    auto letters = [](int n) {
        QString text;
        do {
            text += QChar('a' + n % 26);
            n /= 26;
        } while (n > 0);
        return text;
    };
    for (auto _ : state) {
        state.PauseTiming();
        for (QDvrEvent& e : b.answer.events) {
            const QString tag = letters(serial++);
            e.sourceName = QStringLiteral("Camera ") + tag;
            e.message = QStringLiteral("Motion in zone ") + tag + QStringLiteral(" after hours");
        }
        state.ResumeTiming();
        b.view.showResponse(b.answer);
    }
    state.counters["rows"] = b.view.results()->topLevelItemCount();
}
BENCHMARK(BM_BrowserFillFiveHundredNewTexts)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_AnchorTreeFillFiveHundred(benchmark::State& state)
{
    QList<QStringList> rows;
    for (int i = 0; i < kFound; ++i)
        rows << cells(benchAlarm(i));
    QTreeWidget tree;
    tree.setColumnCount(8);
    for (auto _ : state) {
        tree.clear();
        for (const QStringList& row : rows)
            tree.addTopLevelItem(new QTreeWidgetItem(row));
        benchmark::DoNotOptimize(tree.topLevelItemCount());
    }
}
BENCHMARK(BM_AnchorTreeFillFiveHundred)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_BrowserExportFiveHundred(benchmark::State& state)
{
    Browser b;
    b.view.showResponse(b.answer);
    QTemporaryDir dir;
    const QString file = dir.filePath("alarms.csv");
    QHuxFileDialog::Prompts prompts;
    prompts.saveFileName = [&](QWidget*, const QString&, const QString&, const QString&, QString*,
                               QFileDialog::Options) { return file; };
    QHuxFileDialog::setPrompts(prompts);
    for (auto _ : state)
        b.view.exportToCSV();
    QHuxFileDialog::resetPrompts();
    state.counters["bytes"] = QFileInfo(file).size();
}
BENCHMARK(BM_BrowserExportFiveHundred)->Iterations(20)->Unit(benchmark::kMillisecond);

// The writer's own time, measured inside python over the same 500 x 9 cells, per iteration.
void BM_AnchorPythonCsvWriterFiveHundred(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString input = dir.filePath("cells.txt");
    {
        QFile out(input);
        out.open(QIODevice::WriteOnly);
        for (int i = 0; i < kFound; ++i)
            out.write(
                (QStringList(cells(benchAlarm(i))) << QStringLiteral("Critical")).join('\t').toUtf8() + "\n");
    }
    const QString script = QStringLiteral(
        "import csv,sys,time\n"
        "rows=[l.rstrip('\\n').split('\\t') for l in open(sys.argv[1],encoding='utf-8')]\n"
        "t=time.perf_counter()\n"
        "with open(sys.argv[2],'w',newline='',encoding='utf-8') as f:\n"
        "  w=csv.writer(f,quoting=csv.QUOTE_ALL,lineterminator='\\r\\n'); w.writerows(rows)\n"
        "print(time.perf_counter()-t)\n");
    for (auto _ : state) {
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"), { "-c", script, input, dir.filePath("anchor.csv") });
        if (!python.waitForFinished(30000)) {
            state.SkipWithError("python3 did not finish");
            return;
        }
        state.SetIterationTime(QString::fromUtf8(python.readAllStandardOutput()).trimmed().toDouble());
    }
}
BENCHMARK(BM_AnchorPythonCsvWriterFiveHundred)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
