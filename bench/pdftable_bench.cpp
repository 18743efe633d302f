// A 2000-row report with 200 JPEG cells written to PDF through QPdfTablePrinter, next to Qt's own
// QTextDocument::print of the same rows as one HTML table (the pictures as data URLs). And a paged
// export of plate-like rows (pages of 100, as the plates browser walks them) to PDF and to CSV at
// 20,000, 100,000 and 400,000 rows, each in a child process of its own: its seconds and peak RSS.

#include "qpdftableprinter.h"

#include <benchmark/benchmark.h>

#include "qhuxutils.h"

#include <sys/resource.h>

#include <QtCore/QBuffer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidget>

namespace {

constexpr int Rows = 2000;
constexpr int Photos = 200;

QByteArray jpeg()
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    QPainter(&image).fillRect(40, 40, 120, 80, Qt::yellow);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return data;
}

void fill(QTreeWidget* tree)
{
    const QByteArray photo = jpeg();
    tree->setColumnCount(4);
    tree->setHeaderLabels({ QStringLiteral("Time"), QStringLiteral("Plate"), QStringLiteral("Camera"),
        QStringLiteral("Photo") });
    for (int i = 0; i < Rows; ++i) {
        auto* item = new QTreeWidgetItem(tree);
        item->setText(0, QStringLiteral("2026-12-19 10:%1").arg(i % 60, 2, 10, QLatin1Char('0')));
        item->setText(1, QStringLiteral("AB%1CD").arg(i, 4, 10, QLatin1Char('0')));
        item->setText(2, QStringLiteral("Camera %1").arg(i % 16 + 1));
        if (i % (Rows / Photos) == 0)
            item->setData(3, Qt::DecorationRole, photo);
    }
}

QString html(QTreeWidget* tree)
{
    QString out = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"5\"><tr>");
    for (int c = 0; c < tree->columnCount(); ++c)
        out += QStringLiteral("<th>") + tree->headerItem()->text(c) + QStringLiteral("</th>");
    out += QStringLiteral("</tr>");
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree->topLevelItem(i);
        out += QStringLiteral("<tr>");
        for (int c = 0; c < 3; ++c)
            out += QStringLiteral("<td>") + item->text(c) + QStringLiteral("</td>");
        const QByteArray photo = item->data(3, Qt::DecorationRole).toByteArray();
        out += photo.isEmpty() ? QStringLiteral("<td></td>")
                               : QStringLiteral("<td><img width=\"200\" height=\"150\" src=\"data:image/jpeg;base64,")
                + QString::fromLatin1(photo.toBase64()) + QStringLiteral("\"/></td>");
        out += QStringLiteral("</tr>");
    }
    return out + QStringLiteral("</table>");
}

void BM_PdfTablePrinter(benchmark::State& state)
{
    QTemporaryDir dir;
    QTreeWidget tree;
    fill(&tree);
    for (auto _ : state) {
        QPdfTablePrinter printer;
        QPdfExportSettings settings;
        settings.title = QStringLiteral("Plates");
        settings.scale = 50;
        printer.setHeader(settings);
        printer.addTree(&tree, true);
        benchmark::DoNotOptimize(printer.print(dir.filePath(QStringLiteral("ours.pdf"))));
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}

void BM_QTextDocumentHtmlPrint(benchmark::State& state)
{
    QTemporaryDir dir;
    QTreeWidget tree;
    fill(&tree);
    const QString text = QStringLiteral("<h3>Plates</h3>") + html(&tree);
    for (auto _ : state) {
        QTextDocument document;
        QFont font = document.defaultFont();
        font.setPointSize(7);
        document.setDefaultFont(font);
        document.setHtml(text);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageMargins(QMarginsF(11, 11, 11, 11), QPageLayout::Millimeter);
        printer.setOutputFileName(dir.filePath(QStringLiteral("anchor.pdf")));
        document.print(&printer);
        benchmark::DoNotOptimize(printer.printerState());
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}

BENCHMARK(BM_PdfTablePrinter)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QTextDocumentHtmlPrint)->Unit(benchmark::kMillisecond)->Iterations(3);

long peakKb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// One page of the walk: 100 rows of the plate list's printed columns, a direction icon on each:
// one icon for all rows, or (with a pixmap) a new icon of it a row, as the icon manager gives the
// plate list one.
void fillPage(QTreeWidget* tree, int first, const QIcon& icon, const QPixmap& perRow = QPixmap())
{
    tree->clear();
    for (int i = first; i < first + 100; ++i) {
        auto* item = new QTreeWidgetItem(tree);
        item->setText(0, QStringLiteral("AB%1CD").arg(i, 6, 10, QLatin1Char('0')));
        item->setText(1, QStringLiteral("2026-12-19 10:%1:%2").arg(i / 60 % 60, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0')));
        item->setIcon(2, perRow.isNull() ? icon : QIcon(perRow));
        item->setText(2, i % 2 ? QStringLiteral("Arrive") : QStringLiteral("Leave"));
        item->setText(3, QStringLiteral("Camera %1").arg(i % 16 + 1));
        item->setText(4, QStringLiteral("PL"));
        item->setText(5, i % 3 ? QStringLiteral("Unknown") : QStringLiteral("Wanted"));
        item->setText(6, QStringLiteral("No photo"));
    }
}

// The child's export: prints "<seconds> <peak KB> <KB before the export>" and exits 0 when written.
int exportChild(const QString& kind, int rows, const QString& file)
{
    QTreeWidget tree;
    tree.setColumnCount(7);
    tree.setHeaderLabels({ QStringLiteral("Licence number"), QStringLiteral("Time"), QStringLiteral("Direction"),
        QStringLiteral("Camera"), QStringLiteral("Region"), QStringLiteral("Status"), QStringLiteral("Photo") });
    QPixmap arrow(16, 16);
    arrow.fill(Qt::darkGreen);
    const QIcon icon(arrow);
    const long before = peakKb();
    QElapsedTimer timer;
    timer.start();
    bool written = false;
    if (kind.startsWith(QLatin1String("pdf"))) {
        const QPixmap perRow = kind == QLatin1String("pdficons") ? arrow : QPixmap();
        QPdfTablePrinter printer;
        QPdfExportSettings settings;
        settings.title = QStringLiteral("Licence plate recognition report");
        printer.setHeader(settings);
        for (int first = 0; first < rows; first += 100) {
            fillPage(&tree, first, icon, perRow);
            if (first == 0)
                printer.addTree(&tree, true);
            else
                printer.appendRows(&tree);
        }
        written = printer.print(file);
    } else {
        QHuxUtils::CsvFile csv(file);
        written = csv.open();
        for (int first = 0; written && first < rows; first += 100) {
            fillPage(&tree, first, icon);
            QHuxUtils::exportTreeToCsv(&tree, csv.writer(), false);
        }
        written = written && csv.commit();
    }
    printf("%.3f %ld %ld\n", timer.elapsed() / 1000.0, peakKb(), before);
    return written ? 0 : 1;
}

QString g_self;

void BM_PagedExport(benchmark::State& state, const char* kind)
{
    QTemporaryDir dir;
    const int rows = int(state.range(0));
    for (auto _ : state) {
        QProcess child;
        child.start(g_self, { QStringLiteral("--export"), QString::fromLatin1(kind), QString::number(rows),
                                dir.filePath(QStringLiteral("export.") + QString::fromLatin1(kind)) });
        if (!child.waitForFinished(-1) || child.exitCode() != 0) {
            state.SkipWithError("the export failed");
            return;
        }
        const QStringList f = QString::fromLatin1(child.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
        if (f.size() < 3) {
            state.SkipWithError("no figures");
            return;
        }
        state.SetIterationTime(f[0].toDouble());
        state.counters["peak_MB"] = f[1].toDouble() / 1024;
        state.counters["start_MB"] = f[2].toDouble() / 1024;
        const qint64 bytes
            = QFileInfo(dir.filePath(QStringLiteral("export.") + QString::fromLatin1(kind))).size();
        state.counters["file_MB"] = bytes / 1048576.0;
        state.counters["file_KB_a_row"] = bytes / 1024.0 / rows;
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

BENCHMARK_CAPTURE(BM_PagedExport, pdf, "pdf")->Arg(20000)->Arg(100000)->Arg(400000)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
// A new icon of the same picture a row, as the plate list has them: the file's size a row.
BENCHMARK_CAPTURE(BM_PagedExport, pdf_icon_a_row, "pdficons")
    ->Arg(20000)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_PagedExport, csv, "csv")->Arg(20000)->Arg(100000)->Arg(400000)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 5 && QLatin1String(argv[1]) == QLatin1String("--export"))
        return exportChild(QString::fromLatin1(argv[2]), atoi(argv[3]), QString::fromLocal8Bit(argv[4]));
    g_self = QCoreApplication::applicationFilePath();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
