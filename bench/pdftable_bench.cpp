// A 2000-row report with 200 JPEG cells written to PDF through QPdfTablePrinter, next to Qt's own
// QTextDocument::print of the same rows as one HTML table (the pictures as data URLs).

#include "qpdftableprinter.h"

#include <benchmark/benchmark.h>

#include <QtCore/QBuffer>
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

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
