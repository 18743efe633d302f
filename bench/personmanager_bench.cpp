// The person manager's PDF export of 250 reports pending approval, each with a 640 x 480 photo
// already fetched (in the list at 300 pixels wide, as the view keeps it), next to Qt's own
// QTextDocument::print of the same HTML table with the same images into a QPrinter PDF.

#include "qnotacceptedpersonsview.h"
#include "qpersonmanagerstate.h"

#include <benchmark/benchmark.h>

#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QTextDocument>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidget>

namespace {

constexpr int Reports = 250;
const QStringList Headers = { "Status", "Date", "Reason", "DVR", "Licence plate", "Decision", "Description", "Photo" };

// A photo as the server sends it, reduced as the view reduces it for its photo column.
QImage photo(int i)
{
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((i * 37) % 360, 200, 200));
    QPainter(&image).fillRect(100 + i % 200, 100, 200, 120, Qt::white);
    return image.scaledToWidth(QNotAcceptedPersonsView::PhotoWidth, Qt::SmoothTransformation);
}

QString number(int i) { return QStringLiteral("WX%1").arg(i, 4, 10, QLatin1Char('0')); }

void fill(QTreeWidget* tree)
{
    tree->setColumnCount(Headers.size());
    tree->setHeaderLabels(Headers);
    QPixmap icon(16, 16);
    icon.fill(Qt::blue);
    for (int i = 0; i < Reports; ++i) {
        auto* item = new QTreeWidgetItem(tree);
        item->setIcon(0, QIcon(icon));
        item->setText(1, QStringLiteral("2026-01-05 10:%1:00").arg(i % 60, 2, 10, QLatin1Char('0')));
        item->setText(2, QStringLiteral("parking on the pavement"));
        item->setText(3, QStringLiteral("North"));
        item->setText(4, number(i));
        item->setText(6, QStringLiteral("seen at the gate"));
        item->setData(7, Qt::DecorationRole, QPixmap::fromImage(photo(i)));
    }
}

void BM_PersonManagerPdfExport(benchmark::State& state)
{
    QTemporaryDir dir;
    QTreeWidget tree;
    fill(&tree);
    const QString heading = QNotAcceptedPersons::pdfHeading(true, QStringLiteral("2026-01-05 10:00:00"), QString());
    for (auto _ : state)
        benchmark::DoNotOptimize(QNotAcceptedPersonsView::writePdf(&tree, heading, dir.filePath("ours.pdf")));
    state.SetItemsProcessed(state.iterations() * Reports);
}

void BM_QTextDocumentHtmlPrint(benchmark::State& state)
{
    QTemporaryDir dir;
    QImage icon(16, 16, QImage::Format_RGB32);
    icon.fill(Qt::blue);
    QVector<QImage> photos;
    QString html = QNotAcceptedPersons::pdfHeading(true, QStringLiteral("2026-01-05 10:00:00"), QString())
        + QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"5\"><tr>");
    for (const QString& header : Headers)
        html += QStringLiteral("<th>") + header + QStringLiteral("</th>");
    html += QStringLiteral("</tr>");
    for (int i = 0; i < Reports; ++i) {
        photos << photo(i);
        html += QStringLiteral("<tr><td><img width=\"24\" height=\"24\" src=\"icon\"/></td><td>2026-01-05 10:%1:00</td>"
                               "<td>parking on the pavement</td><td>North</td><td><b>%2</b></td><td></td>"
                               "<td>seen at the gate</td><td><img width=\"%3\" height=\"%4\" src=\"photo%5\"/></td></tr>")
                    .arg(i % 60, 2, 10, QLatin1Char('0'))
                    .arg(number(i))
                    .arg(photos.last().width())
                    .arg(photos.last().height())
                    .arg(i);
    }
    html += QStringLiteral("</table>");
    for (auto _ : state) {
        QTextDocument document;
        QFont font = document.defaultFont();
        font.setPointSize(7);
        document.setDefaultFont(font);
        document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("icon")), icon);
        for (int i = 0; i < photos.size(); ++i)
            document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("photo%1").arg(i)), photos.at(i));
        document.setHtml(html);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageMargins(QMarginsF(11, 11, 11, 11), QPageLayout::Millimeter);
        printer.setOutputFileName(dir.filePath(QStringLiteral("anchor.pdf")));
        document.print(&printer);
        benchmark::DoNotOptimize(printer.printerState());
    }
    state.SetItemsProcessed(state.iterations() * Reports);
}

BENCHMARK(BM_PersonManagerPdfExport)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_QTextDocumentHtmlPrint)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
