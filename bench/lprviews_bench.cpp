// The plate views' three costs, each next to the plain Qt way of doing the same in the same run:
// 100 plate events with their plate pictures into QLprTreeWidget against a QStandardItemModel in a
// QTreeView with the same texts and the same pixmaps as decorations; 1000 storeDetails and
// loadImages of the picture cache against QFile writes and reads of the same bytes under the same
// names; and a 10-page (1000-row) PDF export of the plate list through QPdfTablePrinter against
// QTextDocument::print of the same table to a QPdfWriter.

#include "qlprimagecache.h"
#include "qlprpictures.h"
#include "qlprtreewidget.h"
#include "qpdftableprinter.h"

#include "fakeapp.h"
#include "fakecmdline.h"
#include "lpr/qlprmessages.h"
#include "objects/qiomanager.h"

#include <benchmark/benchmark.h>

#include <QtCore/QBuffer>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtGui/QStandardItemModel>
#include <QtGui/QTextDocument>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeView>

namespace {

constexpr int Events = 100;
constexpr int Stores = 1000;
constexpr int Pages = 10;
constexpr qint64 T = 1798000000000;

QByteArray jpeg(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QPainter(&image).fillRect(w / 4, h / 4, w / 2, h / 2, Qt::black);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return data;
}

QList<QLprEvent> events()
{
    QList<QLprEvent> out;
    const QByteArray plate = jpeg(260, 60, Qt::white);
    for (int i = 0; i < Events; ++i) {
        QLprEvent e;
        e.time = T + i * 1000;
        e.licenceNo = QStringLiteral("AB %1").arg(i, 4, 10, QLatin1Char('0'));
        e.source = i % 4;
        e.direction = 1 + i % 2;
        e.status = i % 3;
        e.regionName = QStringLiteral("PL");
        e.plateImg = plate;
        out << e;
    }
    return out;
}

void BM_LprTreeWidget(benchmark::State& state)
{
    const QList<QLprEvent> list = events();
    QLprTreeWidget tree;
    tree.init(nullptr, nullptr);
    tree.resize(1200, 800);
    tree.show();
    for (auto _ : state) {
        tree.clear();
        for (const QLprEvent& e : list)
            tree.addEvent(e, false);
        tree.resizeColumns();
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * Events);
}

// The same texts, and the same pictures decoded the same way, as decorations of a standard model.
void BM_StandardItemModelTreeView(benchmark::State& state)
{
    const QList<QLprEvent> list = events();
    QStandardItemModel model;
    QTreeView view;
    view.setModel(&model);
    view.resize(1200, 800);
    view.show();
    for (auto _ : state) {
        model.clear();
        model.setColumnCount(11);
        for (const QLprEvent& e : list) {
            QList<QStandardItem*> row;
            row << new QStandardItem(e.licenceNo);
            auto* picture = new QStandardItem;
            picture->setData(QLprPictures::pixmap(e.plateImg), Qt::DecorationRole);
            row << picture;
            row << new QStandardItem(
                QDateTime::fromMSecsSinceEpoch(e.time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            row << new QStandardItem << new QStandardItem << new QStandardItem;
            row << new QStandardItem(QStringLiteral("Camera %1").arg(e.source + 1));
            row << new QStandardItem(e.regionName) << new QStandardItem(QStringLiteral("No photo"))
                << new QStandardItem << new QStandardItem;
            model.appendRow(row);
        }
        for (int c = 1; c < 10; ++c)
            view.resizeColumnToContents(c);
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * Events);
}

struct CacheBench
{
    FakeApp app;
    FakeCmdLine cmdLine;
    QIoManager io;
    QTemporaryDir dir;
    CacheBench()
    {
        registerLprMessages(&io);
        io.init(&app);
        app.setIoManager(&io);
        cmdLine.set(QStringLiteral("lpr.cache_path"), dir.path());
        app.setCmdLine(&cmdLine);
    }
    ~CacheBench() { io.exit(); }
};

void BM_LprImageCache(benchmark::State& state)
{
    CacheBench bench;
    QLprImageCache cache(&bench.app);
    cache.setFreeSpaceSource([](const QString&) { return qint64(1) << 50; });
    const QByteArray plate = jpeg(260, 60, Qt::white);
    const QList<QByteArray> shots { jpeg(400, 300, Qt::green) };
    QList<IfLprGetDetails*> cmds;
    for (int i = 0; i < Stores; ++i) {
        IfLprGetDetails* cmd = nullptr;
        bench.io.create(&cmd);
        cmd->req().time = T + i * 1000;
        cmd->req().licenceNo = QStringLiteral("AB %1").arg(i);
        cmd->req().source = 0;
        cmd->res().plateImg = plate;
        cmd->res().screenshots = shots;
        cmd->setResult(true);
        cmds << cmd;
    }
    for (auto _ : state) {
        qint64 read = 0;
        for (IfLprGetDetails* cmd : cmds)
            cache.storeDetails(QStringLiteral("srv.1"), cmd);
        for (IfLprGetDetails* cmd : cmds) {
            QLprEvent e;
            e.time = cmd->req().time;
            e.licenceNo = cmd->req().licenceNo;
            cache.loadImages(QStringLiteral("srv.1"), e);
            read += e.plateImg.size() + e.screenshots.value(0).size();
        }
        benchmark::DoNotOptimize(read);
    }
    for (IfLprGetDetails* cmd : cmds)
        cmd->release();
    state.SetItemsProcessed(state.iterations() * Stores);
}

// The same bytes under the same names, with plain QFile calls and nothing else.
void BM_QFileWriteRead(benchmark::State& state)
{
    QTemporaryDir dir;
    const QByteArray plate = jpeg(260, 60, Qt::white);
    const QByteArray shot = jpeg(400, 300, Qt::green);
    QStringList names;
    for (int i = 0; i < Stores; ++i) {
        QLprEvent e;
        e.time = T + i * 1000;
        e.licenceNo = QStringLiteral("AB %1").arg(i);
        names << QLprSnapshotsManager::fileName(e, -1) << QLprSnapshotsManager::fileName(e, 0);
    }
    const QString folder = dir.path() + QStringLiteral("/LPRCache/srv_1");
    for (auto _ : state) {
        qint64 read = 0;
        for (int i = 0; i < names.size(); ++i) {
            const QString path = folder + QLatin1Char('/') + names.at(i);
            QDir().mkpath(QFileInfo(path).path());
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(i % 2 ? shot : plate);
        }
        for (const QString& name : names) {
            QFile f(folder + QLatin1Char('/') + name);
            if (f.open(QIODevice::ReadOnly))
                read += f.readAll().size();
        }
        benchmark::DoNotOptimize(read);
    }
    state.SetItemsProcessed(state.iterations() * Stores);
}

void fillPage(QLprTreeWidget* tree, int page)
{
    const QList<QLprEvent> list = events();
    tree->clear();
    for (QLprEvent e : list) {
        e.licenceNo += QStringLiteral("/%1").arg(page);
        tree->addEvent(e, false);
    }
    tree->resizeColumns();
}

void BM_LprPdfExport(benchmark::State& state)
{
    QTemporaryDir dir;
    QLprTreeWidget tree;
    tree.init(nullptr, nullptr);
    for (auto _ : state) {
        QPdfTablePrinter printer;
        QPdfExportSettings settings;
        settings.title = QStringLiteral("Licence plate recognition report: bench");
        printer.setHeader(settings);
        tree.setPrintLayout(true);
        for (int page = 0; page < Pages; ++page) {
            fillPage(&tree, page);
            if (page == 0)
                printer.addTree(&tree, true);
            else
                printer.appendRows(&tree);
        }
        tree.setPrintLayout(false);
        benchmark::DoNotOptimize(printer.print(dir.filePath(QStringLiteral("ours.pdf"))));
    }
    state.SetItemsProcessed(state.iterations() * Pages * Events);
}

// The same table (visible columns' texts, plate pictures as data URLs) printed by Qt alone.
void BM_QTextDocumentPdfWriter(benchmark::State& state)
{
    QTemporaryDir dir;
    QLprTreeWidget tree;
    tree.init(nullptr, nullptr);
    tree.setPrintLayout(true);
    QString html = QStringLiteral("<h3>Licence plate recognition report: bench</h3><table cellspacing=\"0\" "
                                  "cellpadding=\"5\" border=\"1\"><tr>");
    QList<int> columns;
    for (int c = 0; c < tree.columnCount(); ++c)
        if (!tree.isColumnHidden(c)) {
            columns << c;
            html += QStringLiteral("<th>") + tree.headerItem()->text(c) + QStringLiteral("</th>");
        }
    html += QStringLiteral("</tr>");
    const QByteArray plate = jpeg(260, 60, Qt::white);
    const QString plateUrl = QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(plate.toBase64());
    for (int page = 0; page < Pages; ++page) {
        fillPage(&tree, page);
        for (int i = 0; i < tree.topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = tree.topLevelItem(i);
            html += QStringLiteral("<tr>");
            for (int c : columns)
                html += c == QLprTreeWidget::PlatePhoto
                    ? QStringLiteral("<td><img width=\"130\" height=\"30\" src=\"") + plateUrl + QStringLiteral("\"/></td>")
                    : QStringLiteral("<td>") + item->text(c).toHtmlEscaped() + QStringLiteral("</td>");
            html += QStringLiteral("</tr>");
        }
    }
    html += QStringLiteral("</table>");
    for (auto _ : state) {
        QTextDocument document;
        QFont font = document.defaultFont();
        font.setPointSize(7);
        document.setDefaultFont(font);
        document.setHtml(html);
        QPdfWriter writer(dir.filePath(QStringLiteral("anchor.pdf")));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(11, 11, 11, 11), QPageLayout::Millimeter);
        document.print(&writer);
    }
    state.SetItemsProcessed(state.iterations() * Pages * Events);
}

BENCHMARK(BM_LprTreeWidget)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandardItemModelTreeView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LprImageCache)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_QFileWriteRead)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LprPdfExport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QTextDocumentPdfWriter)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
