// The package browser and the bookmark browser under full answers, next to one anchor in the same
// run: a bare QTreeWidget filled with the same rows and cells by plain Qt calls, its columns fitted,
// and for the export the same cells written by a plain QTextStream.
// - 500 package events shown and marked (four cameras per point of sale: 2000 marks) and exported to
//   CSV (QPackagesBrowser::showResults and exportToCSV through the landed writer);
// - 500 bookmarks into the browser's list and marks (QBookmarkBrowser::showBookmarks).

#include "app/qhuxfiledialog.h"
#include "fakehux.h"
#include "interfaces/archiveinterface.h"
#include "qbookmarkbrowser.h"
#include "dialogs/qviewhooks.h"
#include "qpackagesbrowser.h"
#include "qposcammap.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextStream>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidget>

#include <benchmark/benchmark.h>

namespace {

constexpr int kFound = 500;

class Player : public ArchivePlayerInterface
{
public:
    QString name() const override { return QStringLiteral("player"); }
    qint64 mapBegin() const override { return 0; }
    qint64 mapEnd() const override { return 0; }
    void setMapRange(qint64, qint64) override { }
    void addEvents(const QList<ArchivePlayerEvent>& events) override { marks += events; }
    void removeEvents(const void*) override { marks.clear(); }
    QList<ArchivePlayerEvent> marks;
};

class Archive : public ArchiveInterface
{
public:
    int playerCount() const override { return 1; }
    ArchivePlayerInterface* player(int index) override { return index == 0 ? &one : nullptr; }
    Player one;
};

QDvrEvent packageEvent(int i)
{
    QDvrEvent e;
    e.id = 1000 + i;
    e.type = 91;
    e.time1 = 1700000000000 + qint64(i) * 1000;
    e.time2 = e.time1 + 5000;
    e.dvrId = QStringLiteral("kols.00%1").arg(i % 4);
    e.source = i % 8;
    e.sourceName = QStringLiteral("Scanner %1").arg(i % 8 + 1);
    e.user = QStringLiteral("PKG-%1").arg(100000 + i);
    e.message = QStringLiteral("Package PKG-%1 scanned").arg(100000 + i);
    return e;
}

QBookmark benchBookmark(int i)
{
    QBookmark b;
    b.time = 1700000000000 + qint64(i) * 1000;
    b.camera = i % 16;
    b.description = QStringLiteral("Delivery at gate %1").arg(i % 7);
    b.user = i % 3 ? QString() : QStringLiteral("operator");
    return b;
}

// The anchor: the rows' cells into a bare tree, its columns fitted by the view.
void fillTree(QTreeWidget& tree, const QList<QStringList>& rows)
{
    tree.clear();
    QList<QTreeWidgetItem*> items;
    for (const QStringList& row : rows)
        items << new QTreeWidgetItem(row);
    tree.addTopLevelItems(items);
    for (int c = 0; c < tree.columnCount(); ++c)
        tree.resizeColumnToContents(c);
}

struct Packages
{
    FakeHux hux;
    Archive archive;
    QPosCamMap map { nullptr, nullptr };
    std::unique_ptr<QPackagesBrowser> view;
    QDvrEventBrowseRes answer;
    Packages()
    {
        QViewHooks::setMessageBox([](QMessageBox::Icon, QWidget*, const QString&, const QString&,
                                         QMessageBox::StandardButtons) { return QMessageBox::Ok; });
        hux.archiveService = &archive;
        view.reset(new QPackagesBrowser(QString(), &hux, QStringLiteral("PackagesBrowser"), nullptr, nullptr, {}));
        // Four cameras at each point of sale of each server.
        QPosCamMap::Entry entry;
        for (int pos = 0; pos < 8; ++pos)
            entry.insert(pos, { 0, 1, 2, 3 });
        for (int s = 0; s < 4; ++s)
            map.setEntry(QStringLiteral("kols.00%1").arg(s), entry);
        view->setPosCamMap(&map);
        for (int i = 0; i < kFound; ++i)
            answer.events << packageEvent(i);
    }
    ~Packages() { QViewHooks::setMessageBox(nullptr); }
};

QList<QStringList> packageCells()
{
    QList<QStringList> rows;
    for (int i = 0; i < kFound; ++i) {
        const QDvrEvent e = packageEvent(i);
        rows << QStringList { QString::number(e.time1), QString::number(e.id), QStringLiteral("..."), e.sourceName,
            e.user, e.message };
    }
    return rows;
}

void BM_PackagesShowAndMark(benchmark::State& state)
{
    Packages p;
    for (auto _ : state)
        p.view->showResults(p.answer);
    state.counters["rows"] = p.view->results()->topLevelItemCount();
    state.counters["marks"] = p.archive.one.marks.size();
}
BENCHMARK(BM_PackagesShowAndMark)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_PackagesExport(benchmark::State& state)
{
    Packages p;
    p.view->showResults(p.answer);
    QTemporaryDir dir;
    const QString file = dir.filePath("packages.csv");
    QHuxFileDialog::Prompts prompts;
    prompts.saveFileName
        = [&](QWidget*, const QString&, const QString&, const QString&, QString*, QFileDialog::Options) { return file; };
    QHuxFileDialog::setPrompts(prompts);
    for (auto _ : state)
        p.view->exportToCSV();
    QHuxFileDialog::resetPrompts();
    state.counters["bytes"] = QFileInfo(file).size();
}
BENCHMARK(BM_PackagesExport)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_AnchorTreeFillSixColumns(benchmark::State& state)
{
    const QList<QStringList> rows = packageCells();
    QTreeWidget tree;
    tree.setColumnCount(6);
    for (auto _ : state)
        fillTree(tree, rows);
    state.counters["rows"] = tree.topLevelItemCount();
}
BENCHMARK(BM_AnchorTreeFillSixColumns)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_AnchorTextStreamCsv(benchmark::State& state)
{
    const QList<QStringList> rows = packageCells();
    QTemporaryDir dir;
    const QString file = dir.filePath("anchor.csv");
    for (auto _ : state) {
        QFile out(file);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QTextStream stream(&out);
        stream.setCodec("UTF-8");
        stream << "\"Time\",\"DVR\",\"Scanner\",\"Package\",\"Message\"\r\n";
        for (const QStringList& row : rows)
            stream << '"' << row[0] << "\",\"" << row[2] << "\",\"" << row[3] << "\",\"" << row[4] << "\",\""
                   << row[5] << "\"\r\n";
        stream.flush();
    }
    state.counters["bytes"] = QFileInfo(file).size();
}
BENCHMARK(BM_AnchorTextStreamCsv)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_BookmarksShowAndMark(benchmark::State& state)
{
    FakeHux hux;
    Archive archive;
    hux.archiveService = &archive;
    QBookmarkBrowser view(&hux, QStringLiteral("BookmarkBrowser"), nullptr, nullptr, {});
    QList<QBookmark> found;
    for (int i = 0; i < kFound; ++i)
        found << benchBookmark(i);
    for (auto _ : state)
        view.showBookmarks(found);
    state.counters["rows"] = view.results()->topLevelItemCount();
    state.counters["marks"] = archive.one.marks.size();
}
BENCHMARK(BM_BookmarksShowAndMark)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_AnchorTreeFillFourColumns(benchmark::State& state)
{
    QList<QStringList> rows;
    for (int i = 0; i < kFound; ++i) {
        const QBookmark b = benchBookmark(i);
        rows << QStringList { QString::number(b.time), QString(), b.user.isEmpty() ? QStringLiteral("Everyone") : b.user,
            b.description };
    }
    QTreeWidget tree;
    tree.setColumnCount(4);
    for (auto _ : state)
        fillTree(tree, rows);
    state.counters["rows"] = tree.topLevelItemCount();
}
BENCHMARK(BM_AnchorTreeFillFourColumns)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
