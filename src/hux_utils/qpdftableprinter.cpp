#include "qpdftableprinter.h"

#include "files/qwholefile.h"

#include "interfaces/huxinterface.h"
#include "qassert.h"
#include "qcoreutils.h"
#include "qhuxutils.h"
#include "dialogs/qmodalloops.h"
#include "interfaces/settingsinterface.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDataStream>
#include <QtCore/QDir>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QDesktopServices>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtGui/QTextCursor>
#include <QtGui/QTextTable>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QProgressDialog>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace {

QPdfTablePrinter::UrlOpener g_opener;
// How long the progress waits for its printing thread to end once done or given up.
std::atomic<int> g_joinMsec { 5000 };
// How long the application's end waits for each printing thread the join left.
std::atomic<int> g_endWaitMsec { 5000 };
std::function<void()> g_printingHook;

QString plainToHtml(const QString& text)
{
    QString html = text.toHtmlEscaped();
    html.replace(QStringLiteral("\r\n"), QStringLiteral("<br/>"));
    html.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
    return html;
}

// One page of a document laid out on the writer, as QTextDocument::print paints it (no scaling, no
// page numbers).
void drawPage(QPainter& painter, QTextDocument* document, int index)
{
    const QSizeF page = document->pageSize();
    painter.save();
    painter.translate(0, -index * page.height());
    const QRectF view(0, index * page.height(), page.width(), page.height());
    painter.setClipRect(view);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = view;
    context.palette.setColor(QPalette::Text, Qt::black);
    document->documentLayout()->draw(&painter, context);
    painter.restore();
}

bool tooTall(QTextDocument* document)
{
    return document->pageCount() * document->pageSize().height() > QPdfTablePrinter::MaxPaintedHeight;
}

int mostPages(QTextDocument* document)
{
    return int(QPdfTablePrinter::MaxPaintedHeight / document->pageSize().height());
}

// A document laid out on the writer, page by page: a dropped print stops at the next page, so that
// the closing's join finds it ended instead of leaving a thread that paints on while the program
// tears its fonts down. One too tall to paint whole is refused before its first page.

bool printPages(QTextDocument* document, QPdfWriter& writer, const std::atomic<bool>* dropped, QString* error)
{
    const auto given = [dropped] { return dropped && dropped->load(); };
    if (tooTall(document)) {
        qWarning("%s", qPrintable(QStringLiteral("PDF export: a document of %1 pages is refused, more than can be "
                                                 "painted whole")
                                      .arg(document->pageCount())));
        if (error && error->isEmpty())
            *error = QPdfTablePrinter::tooLongText(document->pageCount(), mostPages(document));
        return false;
    }
    QPainter painter(&writer);
    if (!painter.isActive() || given())
        return false;
    const int pages = document->pageCount();
    for (int i = 0; i < pages; ++i) {
        if (given() || (i > 0 && !writer.newPage()))
            return false;
        drawPage(painter, document, i);
    }
    return true;
}

std::atomic<int> g_partRows { 200 };

// A table's cells as kept between the walk and the printing.
enum CellKind : quint8 { TextCell, PictureCell, PhotoCell };
// An icon kept in the row itself, once the table of icons is full.
constexpr qint32 InlineIcon = -2;
constexpr int MaxIcons = 256;

struct PdfCell
{
    quint8 kind = TextCell;
    qint32 icon = -1;
    QImage image; // a picture at its own size, or an icon of its own
    QByteArray photo; // an encoded picture
    QString text;
};
using PdfRow = std::vector<PdfCell>;

bool readRow(QDataStream& in, PdfRow& row)
{
    quint16 cells = 0;
    in >> cells;
    row.resize(cells);
    for (PdfCell& cell : row) {
        in >> cell.kind;
        if (cell.kind == PictureCell) {
            in >> cell.image;
        } else if (cell.kind == PhotoCell) {
            in >> cell.photo;
        } else {
            in >> cell.icon;
            if (cell.icon == InlineIcon)
                in >> cell.image;
            in >> cell.text;
        }
    }
    return in.status() == QDataStream::Ok;
}

} // namespace

// A report's table: its columns, and its rows in a temporary file as they are added.
struct QPdfTableRows
{
    QStringList headers; // none: no header row
    int columns = 0;
    int scale = 100;
    std::vector<QImage> icons; // each icon of the rows once
    // The icons by a hash of their pixels: a view hands each row an icon of its own (a new QIcon
    // of the same picture), so an icon's own key tells nothing.
    QMultiHash<uint, qint32> iconIndex;
    // A file without a name: nothing of it outlives the program, however it ends.
    QFile spool;
    QString folder;
    QDataStream out;
    qint64 count = 0;
    // A row could not be kept: the report is not printed, and why not is said.
    bool failed = false;
    QString reason;
    void fail(const QString& why)
    {
        if (!failed)
            reason = why;
        failed = true;
    }
    bool open();
};

// The spool in the temporary folder, made without a name (or its name removed at once where the
// file system cannot), so that a killed program leaves none of it behind.
bool QPdfTableRows::open()
{
    folder = QDir::tempPath();
    const QByteArray dir = QFile::encodeName(folder);
    int fd = ::open(dir.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        QByteArray name = dir + "/hux-report-XXXXXX";
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0)
            ::unlink(name.constData());
    }
    if (fd < 0) {
        fail(QCoreApplication::translate("QPdfTablePrinter", "The report's rows could not be kept in %1: %2")
                 .arg(folder, qt_error_string(errno)));
        return false;
    }
    if (!spool.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        fail(QCoreApplication::translate("QPdfTablePrinter", "The report's rows could not be kept in %1: %2")
                 .arg(folder, spool.errorString()));
        return false;
    }
    out.setDevice(&spool);
    out.setVersion(QDataStream::Qt_5_15);
    return true;
}

namespace {

// Prints a table in parts of a bounded number of rows, each its own document: all pages of a part
// but its last are painted, and the rows of that last page (with a row reaching into it) go to the
// next part, so that the pages fill as one document's would.
class PartPrinter
{
public:
    PartPrinter(QTextDocument* heading, QPdfTableRows& rows, QPdfWriter& writer,
        const std::atomic<bool>* dropped, QString* error)
        : m_heading(heading)
        , m_rows(rows)
        , m_writer(writer)
        , m_dropped(dropped)
        , m_error(error)
        , m_page(writer.pageLayout().paintRectPixels(writer.resolution()).size())
    {
    }
    bool print();

private:
    bool given() const { return m_dropped && m_dropped->load(); }
    std::unique_ptr<QTextDocument> build(int count, QTextTable** table);
    void fillCell(QTextDocument* document, QTextTable* table, int row, int column, const PdfCell& cell);
    void alignTallRows(QTextDocument* document, QTextTable* table, int count);
    int pagesToPaint(QTextDocument* document, QTextTable* table, int count, int* carried) const;
    bool paint(QTextDocument* document, int pages);
    bool fail(const QString& why) const;
    QString readBackFailure() const
    {
        return QCoreApplication::translate(
            "QPdfTablePrinter", "The report's rows could not be read back from %1: %2")
            .arg(m_rows.folder, m_rows.spool.errorString());
    }

    QTextDocument* m_heading;
    QPdfTableRows& m_rows;
    QPdfWriter& m_writer;
    const std::atomic<bool>* m_dropped;
    QString* m_error;
    QSizeF m_page;
    QPainter m_painter;
    std::vector<PdfRow> m_pending;
    QVector<QTextLength> m_widths;
    bool m_headingDone = false;
    int m_painted = 0;
    int m_names = 0;
};

bool PartPrinter::fail(const QString& why) const
{
    qWarning("%s", qPrintable(QStringLiteral("PDF export: ") + why));
    if (m_error && m_error->isEmpty())
        *m_error = why;
    return false;
}

std::unique_ptr<QTextDocument> PartPrinter::build(int count, QTextTable** table)
{
    std::unique_ptr<QTextDocument> document;
    if (!m_headingDone) {
        document.reset(m_heading->clone());
    } else {
        document = std::make_unique<QTextDocument>();
        document->setDefaultFont(m_heading->defaultFont());
        document->setDefaultTextOption(m_heading->defaultTextOption());
        document->setDocumentMargin(m_heading->documentMargin());
    }
    document->setUndoRedoEnabled(false);
    document->documentLayout()->setPaintDevice(&m_writer);
    document->setPageSize(m_page);
    QTextCursor cursor(document.get());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    QTextTableFormat format;
    format.setCellPadding(5);
    format.setCellSpacing(0);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderBrush(QBrush(Qt::black));
    // Every part's columns as the first part's: its own contents would size them anew.
    if (!m_widths.isEmpty())
        format.setColumnWidthConstraints(m_widths);
    const int header = m_rows.headers.isEmpty() ? 0 : 1;
    if (header)
        format.setHeaderRowCount(1);
    *table = cursor.insertTable(count + header, m_rows.columns, format);
    if (header) {
        QTextCharFormat bold;
        bold.setFontWeight(63);
        for (int i = 0; i < m_rows.columns && i < m_rows.headers.size(); ++i)
            (*table)->cellAt(0, i).firstCursorPosition().insertText(m_rows.headers[i], bold);
    }
    for (int r = 0; r < count; ++r) {
        const PdfRow& row = m_pending[size_t(r)];
        for (int i = 0; i < m_rows.columns && i < int(row.size()); ++i)
            fillCell(document.get(), *table, r + header, i, row[size_t(i)]);
    }
    cursor.endEditBlock();
    return document;
}

void PartPrinter::fillCell(QTextDocument* document, QTextTable* table, int row, int column, const PdfCell& cell)
{
    QTextTableCell at = table->cellAt(row, column);
    QTextCharFormat format = at.format();
    format.setVerticalAlignment(QTextCharFormat::AlignMiddle);
    format.setFontPointSize(7);
    at.setFormat(format);
    QTextCursor cursor = at.firstCursorPosition();
    const auto insert = [&](const QString& name, const QImage& image, qreal width, qreal height) {
        document->addResource(QTextDocument::ImageResource, QUrl(name), image);
        QTextImageFormat picture;
        picture.setName(name);
        picture.setWidth(width);
        picture.setHeight(height);
        cursor.insertImage(picture);
    };
    if (cell.kind == PictureCell) {
        insert(QStringLiteral("pix%1").arg(++m_names), cell.image, cell.image.width(), cell.image.height());
        return;
    }
    if (cell.kind == PhotoCell) {
        QImage image;
        image.loadFromData(cell.photo);
        insert(QStringLiteral("pic%1").arg(++m_names), image, 400 * m_rows.scale / 100, 300 * m_rows.scale / 100);
        return;
    }
    if (cell.icon >= 0 && size_t(cell.icon) < m_rows.icons.size())
        insert(QStringLiteral("icon%1").arg(cell.icon), m_rows.icons[size_t(cell.icon)], 24, 24);
    else if (cell.icon == InlineIcon)
        insert(QStringLiteral("pix%1").arg(++m_names), cell.image, 24, 24);
    cursor.insertText(cell.text);
}

// The columns' shares of the table's width, as the first part laid them out.
QVector<QTextLength> columnWidths(QTextDocument* document, QTextTable* table)
{
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    const QRectF frame = layout->frameBoundingRect(table);
    QVector<qreal> lefts;
    for (int c = 0; c < table->columns(); ++c)
        lefts << layout->blockBoundingRect(table->cellAt(0, c).firstCursorPosition().block()).left();
    QVector<QTextLength> widths;
    if (frame.width() <= 0 || lefts.isEmpty())
        return widths;
    lefts << frame.right() - (lefts.first() - frame.left());
    for (int c = 0; c + 1 < lefts.size(); ++c)
        widths << QTextLength(QTextLength::PercentageLength, qMax<qreal>(0, lefts[c + 1] - lefts[c]) * 100 / frame.width());
    return widths;
}

// Where a row of the table begins and ends in the document, in device pixels: its highest cell's
// top and its lowest cell's bottom (the cells are centred in their row).
qreal rowTop(QAbstractTextDocumentLayout* layout, QTextTable* table, int row)
{
    qreal y = layout->blockBoundingRect(table->cellAt(row, 0).firstCursorPosition().block()).top();
    for (int c = 1; c < table->columns(); ++c)
        y = qMin(y, layout->blockBoundingRect(table->cellAt(row, c).firstCursorPosition().block()).top());
    return y;
}

qreal rowBottom(QAbstractTextDocumentLayout* layout, QTextTable* table, int row)
{
    qreal y = 0;
    for (int c = 0; c < table->columns(); ++c)
        y = qMax(y, layout->blockBoundingRect(table->cellAt(row, c).lastCursorPosition().block()).bottom());
    return y;
}

// The cells of rows taller than a page go to their row's top: centred, a short cell of such a row
// lands anywhere, across a page's end too (its line then cut in two and printed on both pages),
// and far below where the row begins.
void PartPrinter::alignTallRows(QTextDocument* document, QTextTable* table, int count)
{
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    const int header = m_rows.headers.isEmpty() ? 0 : 1;
    QVector<int> tall;
    for (int r = header; r < count + header; ++r)
        if (rowBottom(layout, table, r) - rowTop(layout, table, r) > m_page.height())
            tall << r;
    if (tall.isEmpty())
        return;
    // One edit: the document is laid out again once, not after each cell.
    QTextCursor edit(document);
    edit.beginEditBlock();
    for (int r : tall) {
        for (int c = 0; c < table->columns(); ++c) {
            QTextTableCell cell = table->cellAt(r, c);
            QTextCharFormat format = cell.format();
            format.setVerticalAlignment(QTextCharFormat::AlignTop);
            cell.setFormat(format);
        }
    }
    edit.endEditBlock();
}

// The pages to paint of a part that is not the last: those before the page of the first row
// carried, which is the first row on the last page or, when a row before it reaches onto that
// page (a row taller than a page), that row.
int PartPrinter::pagesToPaint(QTextDocument* document, QTextTable* table, int count, int* carried) const
{
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    const int header = m_rows.headers.isEmpty() ? 0 : 1;
    const qreal height = m_page.height();
    const auto top = [&](int r) { return int(rowTop(layout, table, r + header) / height); };
    const auto bottom = [&](int r) { return int((rowBottom(layout, table, r + header) - 1) / height); };
    int stop = document->pageCount() - 1;
    for (;;) {
        int first = count;
        while (first > 0 && top(first - 1) >= stop)
            --first;
        if (first > 0 && bottom(first - 1) >= stop) {
            stop = top(first - 1);
            continue;
        }
        *carried = first;
        return stop;
    }
}

bool PartPrinter::paint(QTextDocument* document, int pages)
{
    for (int i = 0; i < pages; ++i) {
        if (given() || (m_painted > 0 && !m_writer.newPage()))
            return false;
        ++m_painted;
        drawPage(m_painter, document, i);
    }
    return true;
}

bool PartPrinter::print()
{
    if (m_rows.failed)
        return fail(m_rows.reason);
    if (!m_painter.begin(&m_writer) || given())
        return false;
    if (!m_rows.spool.seek(0))
        return fail(readBackFailure());
    QDataStream in(&m_rows.spool);
    in.setVersion(QDataStream::Qt_5_15);
    qint64 read = 0;
    size_t want = size_t(qMax(1, g_partRows.load()));
    for (;;) {
        while (m_pending.size() < want && read < m_rows.count) {
            PdfRow row;
            if (!readRow(in, row))
                return fail(readBackFailure());
            m_pending.push_back(std::move(row));
            ++read;
        }
        if (given())
            return false;
        int count = int(m_pending.size());
        QTextTable* table = nullptr;
        std::unique_ptr<QTextDocument> document = build(count, &table);
        if (m_widths.isEmpty()) {
            m_widths = columnWidths(document.get(), table);
            QTextTableFormat format = table->format();
            format.setColumnWidthConstraints(m_widths);
            table->setFormat(format);
        }
        // A part too tall to paint whole (rows of large pictures) is made of fewer rows.
        while (tooTall(document.get())) {
            if (count <= 1)
                return fail(QCoreApplication::translate(
                    "QPdfTablePrinter", "A row of the report is taller than can be printed."));
            count /= 2;
            document = build(count, &table);
        }
        alignTallRows(document.get(), table, count);
        const bool last = read == m_rows.count && count == int(m_pending.size());
        int carried = count;
        const int pages = last ? document->pageCount() : pagesToPaint(document.get(), table, count, &carried);
        if (!paint(document.get(), pages))
            return false;
        if (last)
            return true;
        if (pages > 0) {
            m_headingDone = true;
            m_pending.erase(m_pending.begin(), m_pending.begin() + carried);
            want = size_t(qMax(1, g_partRows.load()));
        } else if (count < int(m_pending.size())) {
            return fail(QCoreApplication::translate(
                "QPdfTablePrinter", "A row of the report is taller than can be printed."));
        } else {
            // Rows so tall that the part's pages all hold the last rows: more rows to the part.
            want += size_t(qMax(1, g_partRows.load()));
        }
    }
}

// The report of a heading and a table (none: the heading alone) on the writer.
bool printReport(QTextDocument* heading, QPdfTableRows* rows, QPdfWriter& writer,
    const std::atomic<bool>* dropped, QString* error)
{
    // A table of no row at all (no header row either) is no table: Qt makes none of 0 rows.
    if (!rows || rows->columns == 0 || (rows->count == 0 && rows->headers.isEmpty() && !rows->failed)) {
        const std::unique_ptr<QTextDocument> document(heading->clone());
        document->documentLayout()->setPaintDevice(&writer);
        document->setPageSize(writer.pageLayout().paintRectPixels(writer.resolution()).size());
        return printPages(document.get(), writer, dropped, error);
    }
    return PartPrinter(heading, *rows, writer, dropped, error).print();
}

QPageLayout reportLayout(const QPdfExportSettings& settings)
{
    return QPageLayout(QPageSize(QPageSize::A4),
        settings.orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(11, 11, 11, 11),
        QPageLayout::Millimeter);
}

// Printing threads a bounded join left running, on the GUI thread's side. Dropped, each stops at its
// next page, within a part's layout: the application's end waits for them once its loop has
// returned, before Qt tears down the fonts they paint with (a left thread crashed the program
// there), each for the join bound at most. One still running then is left as it is, with a line
// naming its file: its heading, rows and file are its own, and the process's end takes them.
std::vector<QPdfPrintingThread*>& leftThreads()
{
    static std::vector<QPdfPrintingThread*> threads;
    return threads;
}

void forget(QPdfPrintingThread* thread)
{
    auto& left = leftThreads();
    left.erase(std::remove(left.begin(), left.end(), thread), left.end());
}

void awaitLeftThreads()
{
    const std::vector<QPdfPrintingThread*> left = std::move(leftThreads());
    leftThreads().clear();
    for (QPdfPrintingThread* thread : left) {
        if (!thread->wait(qMax(0, g_endWaitMsec.load()))) {
            qWarning("%s", qPrintable(QStringLiteral("PDF export: printing of %1 still not ended at the program's "
                                                     "end, left running")
                                          .arg(thread->fileName())));
            continue;
        }
        delete thread;
    }
}

void leave(QPdfPrintingThread* thread)
{
    // Connected anew at each leave: it runs after the handlers connected before then.
    static QMetaObject::Connection atQuit;
    QObject::disconnect(atQuit);
    if (QCoreApplication* app = QCoreApplication::instance())
        atQuit = QObject::connect(app, &QCoreApplication::aboutToQuit, app, awaitLeftThreads);
    leftThreads().push_back(thread);
    const auto ended = [thread] {
        forget(thread);
        thread->deleteLater();
    };
    QObject::connect(thread, &QThread::finished, thread, ended);
    if (thread->isFinished())
        ended();
}

// "Unable to open file: <name>!" and the system's reason below it.
QString openFailureText(const QString& fileName, const QString& reason)
{
    const QString text = QCoreApplication::translate("QHuxUtils", "Unable to open file: %1!").arg(fileName);
    return reason.isEmpty() ? text : text + QLatin1Char('\n') + reason;
}

// Writes through a whole file what paint puts on the writer: the old file kept unless all of it was
// written, paint said so and no drop came meanwhile.
bool writeThrough(const QString& fileName, const QPageLayout& layout, const std::function<bool(QPdfWriter&)>& paint,
    QString* error, const std::atomic<bool>* dropped)
{
    // QPrinter's PDF engine ignores failed writes of its file: the writer's device here is a save
    // file, which knows of every one and keeps the old file when any failed.
    QWholeFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = openFailureText(fileName, file.reason());
        return false;
    }
    bool painted = false;
    {
        QPdfWriter writer(&file);
        writer.setPageLayout(layout);
        painted = paint(writer);
    }
    if (!painted || (dropped && dropped->load())) {
        // Given up meanwhile, or not all of it painted: no half file, the old one as it was.
        file.cancel();
        if (error && !painted && error->isEmpty())
            *error = QCoreApplication::translate("QHuxUtils", "Unable to write file: %1!").arg(fileName);
        return false;
    }
    if (file.commit())
        return true;
    if (error)
        *error = QCoreApplication::translate("QHuxUtils", "Unable to write file: %1!").arg(fileName)
            + QLatin1Char('\n') + file.reason();
    return false;
}

} // namespace

QPdfTablePrinter::QPdfTablePrinter()
{
    QFont font = m_document.defaultFont();
    font.setPointSize(7);
    m_document.setDefaultFont(font);
    QTextCursor(&m_document).beginEditBlock();
    m_editBlock = true;
}

QPdfTablePrinter::~QPdfTablePrinter() = default;

void QPdfTablePrinter::setUrlOpener(UrlOpener opener) { g_opener = std::move(opener); }

void QPdfTablePrinter::setPartRows(int rows) { g_partRows.store(rows > 0 ? rows : 200); }

qint64 QPdfTablePrinter::rowCount() const { return m_table ? m_table->count : 0; }

void QPdfTablePrinter::setHeader(const QPdfExportSettings& settings)
{
    m_settings = settings;
    QString html;
    if (!settings.title.isEmpty())
        html += QStringLiteral("<h3>") + plainToHtml(settings.title) + QStringLiteral("</h3>");
    if (!settings.description.isEmpty())
        html += plainToHtml(settings.description);
    if (!html.isEmpty())
        insertHtml(html + QStringLiteral("<br>"));
}

void QPdfTablePrinter::insertHtml(const QString& html)
{
    QTextCursor cursor(&m_document);
    cursor.movePosition(QTextCursor::End);
    cursor.insertHtml(html);
}

void QPdfTablePrinter::findVisibleColumns(QTreeWidget* widget)
{
    if (!m_visibleColumns.isEmpty())
        return;
    for (int c = 0; c < widget->columnCount(); ++c)
        if (!widget->isColumnHidden(c) && widget->columnWidth(c) != 0)
            m_visibleColumns << c;
    Q_ASSERTL(m_visibleColumns.count() <= widget->columnCount());
}

void QPdfTablePrinter::addTree(QTreeWidget* widget, bool withHeader)
{
    if (!Q_ASSERTL(!m_table) || !widget)
        return;
    findVisibleColumns(widget);
    if (m_visibleColumns.isEmpty())
        return;
    m_table = std::make_unique<QPdfTableRows>();
    m_table->columns = m_visibleColumns.count();
    m_table->scale = m_settings.scale;
    if (withHeader) {
        QTreeWidgetItem* header = widget->headerItem();
        for (int column : m_visibleColumns)
            m_table->headers << QHuxUtils::variantToText(header->data(column, Qt::DisplayRole));
    }
    m_table->open();
    addRows(widget);
}

void QPdfTablePrinter::appendRows(QTreeWidget* widget)
{
    if (!Q_ASSERTL(m_table) || !widget)
        return;
    addRows(widget);
}

namespace {

QString spoolFailure(QPdfTableRows& rows)
{
    // A write the disk took in part leaves the file's error unset ("Unknown error"); the rest, kept
    // in its buffer, is tried once more, and that write fails with the system's reason (ENOSPC).
    rows.spool.flush();
    return QCoreApplication::translate("QPdfTablePrinter", "The report's rows could not be kept in %1: %2")
        .arg(rows.folder, rows.spool.errorString());
}

// The icon's place in the table of icons (added when new and the table not full), else InlineIcon.
qint32 iconIndex(QPdfTableRows& rows, const QImage& image)
{
    const uint key = qHashBits(image.constBits(), size_t(image.sizeInBytes()), uint(image.width()));
    for (auto it = rows.iconIndex.constFind(key); it != rows.iconIndex.cend() && it.key() == key; ++it)
        if (rows.icons[size_t(it.value())] == image)
            return it.value();
    if (rows.icons.size() >= size_t(MaxIcons))
        return InlineIcon;
    const qint32 index = qint32(rows.icons.size());
    rows.icons.push_back(image);
    rows.iconIndex.insert(key, index);
    return index;
}

} // namespace

void QPdfTablePrinter::addRows(QTreeWidget* widget)
{
    QPdfTableRows& rows = *m_table;
    QDataStream& out = rows.out;
    for (int i = 0; i < widget->topLevelItemCount() && !rows.failed; ++i) {
        QTreeWidgetItem* item = widget->topLevelItem(i);
        out << quint16(m_visibleColumns.count());
        for (int column : m_visibleColumns) {
            const QVariant decoration = item->data(column, Qt::DecorationRole);
            // Pictures go as images: the printing thread must not paint a QPixmap.
            if (decoration.type() == QVariant::Pixmap) {
                out << quint8(PictureCell) << decoration.value<QPixmap>().toImage();
                continue;
            }
            if (decoration.type() == QVariant::ByteArray && !decoration.toByteArray().isEmpty()) {
                out << quint8(PhotoCell) << decoration.toByteArray();
                continue;
            }
            out << quint8(TextCell);
            const QIcon icon = item->icon(column);
            const QPixmap pixmap = icon.isNull() ? QPixmap() : icon.pixmap(QSize(256, 256), QIcon::Normal, QIcon::Off);
            const QImage image = pixmap.isNull() ? QImage() : pixmap.toImage();
            const qint32 index = image.isNull() ? -1 : iconIndex(rows, image);
            out << index;
            if (index == InlineIcon)
                out << image;
            out << QHuxUtils::treeCellText(widget, item, column);
        }
        if (out.status() != QDataStream::Ok)
            rows.fail(spoolFailure(rows));
        else
            ++rows.count;
    }
}

void QPdfTablePrinter::closeEditBlock()
{
    if (m_editBlock) {
        QTextCursor(&m_document).endEditBlock();
        m_editBlock = false;
    }
    // What the spool's buffer holds goes to its file before the rows are read back.
    if (m_table && !m_table->failed && !m_table->spool.flush())
        m_table->fail(spoolFailure(*m_table));
}

bool QPdfTablePrinter::writePdf(QTextDocument* document, const QString& fileName, const QPdfExportSettings& settings,
    const std::atomic<bool>* dropped)
{
    return writePdf(document, fileName, reportLayout(settings), dropped);
}

bool QPdfTablePrinter::writePdf(QTextDocument* document, const QString& fileName, const QPageLayout& layout,
    const std::atomic<bool>* dropped, QString* error)
{
    return writeThrough(
        fileName, layout,
        [document, dropped, error](QPdfWriter& writer) {
            document->documentLayout()->setPaintDevice(&writer);
            document->setPageSize(writer.pageLayout().paintRectPixels(writer.resolution()).size());
            return printPages(document, writer, dropped, error);
        },
        error, dropped);
}

QString QPdfTablePrinter::tooLongText(int pages, int mostPages)
{
    return QCoreApplication::translate("QPdfTablePrinter",
        "The report of %1 pages is too long to be written as one document (at most %2 pages).")
        .arg(pages)
        .arg(mostPages);
}

bool QPdfTablePrinter::writePdf(const QString& fileName, const QPageLayout& layout, const PagePainter& paint,
    QString* error, const std::atomic<bool>* dropped)
{
    return writeThrough(
        fileName, layout,
        [&paint](QPdfWriter& writer) {
            paint(writer);
            return true;
        },
        error, dropped);
}

bool QPdfTablePrinter::print(const QString& fileName)
{
    closeEditBlock();
    m_error.clear();
    return writeThrough(
        fileName, reportLayout(m_settings),
        [this](QPdfWriter& writer) {
            return printReport(&m_document, m_table.get(), writer, nullptr, &m_error);
        },
        &m_error, nullptr);
}

QPdfTablePrinter::JobEnd QPdfTablePrinter::printBehindProgress(QWidget* parent, const QString& fileName)
{
    closeEditBlock();
    // The heading's copy carries its resources; the rows go with the thread, their pictures all
    // QImages (safe to paint off the GUI thread).
    return run(parent, fileName,
        new QPdfPrintingThread(nullptr, m_document.clone(), std::move(m_table), fileName, m_settings));
}

bool QPdfTablePrinter::printWithProgress(QWidget* parent, const QString& fileName)
{
    const JobEnd end = printBehindProgress(parent, fileName);
    if (end.ended)
        return false;
    if (end.written) {
        if (QHuxUtils::showMessage(QMessageBox::Question, parent, QObject::tr("PDF export finished"),
                QObject::tr("Do you want to open report?"), QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes) {
            const QUrl url = QUrl::fromLocalFile(fileName);
            if (g_opener)
                g_opener(url);
            else
                QDesktopServices::openUrl(url);
        }
    } else {
        QHuxUtils::showMessage(
            QMessageBox::Critical, parent, failureTitle(), failureText(end.error), QMessageBox::Ok);
    }
    return end.written;
}

QPdfTablePrinter::JobEnd QPdfTablePrinter::runWithProgress(
    QWidget* parent, const QString& fileName, PrintJob job)
{
    return run(parent, fileName, new QPdfPrintingThread(nullptr, fileName, std::move(job)));
}

QPdfTablePrinter::JobEnd QPdfTablePrinter::run(
    QWidget* parent, const QString& fileName, QPdfPrintingThread* thread)
{
    const QPointer<QWidget> view(parent);
    QPointer<QProgressDialog> progress
        = new QProgressDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    progress->setCancelButton(nullptr);
    progress->setRange(0, 0);
    progress->setWindowTitle(QObject::tr("Export to PDF"));
    progress->setLabelText(QObject::tr("Generating file <i>%1</i>").arg(fileName.toHtmlEscaped()));
    progress->show();

    // The progress's wait is a loop of the seam: the closing ends it, and the progress goes with
    // its view.
    QModalLoops::Pause printing(progress);
    QObject receiver;
    QObject::connect(thread, &QPdfPrintingThread::printingFinished, &receiver, [&printing] { printing.finish(); },
        Qt::QueuedConnection);
    thread->start(QThread::InheritPriority);
    const bool printed = printing.exec();
    if (!printed) {
        thread->drop();
        qWarning("%s", qPrintable(QStringLiteral("PDF export: %1 dropped, the program ends or the session closes")
                                      .arg(fileName)));
    }
    const bool joined = thread->join(g_joinMsec.load());
    JobEnd end;
    end.written = printed && joined && thread->result();
    end.error = joined ? thread->error() : QString();
    if (joined)
        delete thread;
    delete progress.data();
    // Ended by the closing, or the view went: no box on what is going away.
    end.ended = !printed || (parent && !view) || QModalLoops::ending();
    if (end.ended)
        end.written = false;
    return end;
}

QString QPdfTablePrinter::failureTitle() { return QObject::tr("PDF export finished"); }

QString QPdfTablePrinter::failureText(const QString& reason)
{
    const QString text = QObject::tr("Error exporting PDF!");
    return reason.isEmpty() ? text : text + QLatin1Char('\n') + reason;
}

bool QPdfTablePrinter::checkTarget(const QString& fileName, QString* error)
{
    QWholeFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = openFailureText(fileName, file.reason());
        return false;
    }
    // The unwritten file goes again; a file there stays as it was.
    file.cancel();
    QPdfTableRows probe;
    if (!probe.open()) {
        if (error)
            *error = probe.reason;
        return false;
    }
    return true;
}

bool QPdfTablePrinter::rowsFailed() const { return m_table && m_table->failed; }

QString QPdfTablePrinter::errorText() const
{
    if (!m_error.isEmpty() || !m_table)
        return m_error;
    return m_table->reason;
}

void QPdfTablePrinter::setJoinMsec(int msec) { g_joinMsec.store(msec); }

void QPdfTablePrinter::setEndWaitMsec(int msec) { g_endWaitMsec.store(msec); }

void QPdfTablePrinter::setPrintingHook(std::function<void()> hook) { g_printingHook = std::move(hook); }

QPdfPrintingThread::QPdfPrintingThread(QObject* parent, QTextDocument* heading, std::unique_ptr<QPdfTableRows> rows,
    const QString& fileName, const QPdfExportSettings& settings)
    : QThread(parent)
    , m_document(heading)
    , m_rows(std::move(rows))
    , m_fileName(fileName)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("pdfPrintingThread"));
    m_document->setParent(nullptr);
    m_document->moveToThread(this);
}

QPdfPrintingThread::QPdfPrintingThread(
    QObject* parent, const QString& fileName, QPdfTablePrinter::PrintJob job)
    : QThread(parent)
    , m_fileName(fileName)
    , m_job(std::move(job))
{
    setObjectName(QStringLiteral("pdfPrintingThread"));
}

QPdfPrintingThread::~QPdfPrintingThread()
{
    wait();
    delete m_document;
}

bool QPdfPrintingThread::join(int msec)
{
    if (wait(qMax(0, msec)))
        return true;
    // Left to end alone (at its next page), its file dropped; the application's end waits for it
    // within a bound (see leftThreads).
    qWarning("%s", qPrintable(QStringLiteral("PDF export: printing of %1 not ended within %2 ms, left to its thread")
                                  .arg(m_fileName)
                                  .arg(msec)));
    leave(this);
    return false;
}

void QPdfPrintingThread::run()
{
    if (g_printingHook)
        g_printingHook();
    if (m_job) {
        m_result.store(m_job(&m_error, &m_dropped), std::memory_order_release);
        emit printingFinished(m_fileName);
        return;
    }
    m_result.store(writeThrough(
                       m_fileName, reportLayout(m_settings),
                       [this](QPdfWriter& writer) {
                           return printReport(m_document, m_rows.get(), writer, &m_dropped, &m_error);
                       },
                       &m_error, &m_dropped),
        std::memory_order_release);
    // The heading and rows die with the thread object, after run; deleteLater here would need an
    // event loop.
    emit printingFinished(m_fileName);
}

QPdfTablePrinterDialog::QPdfTablePrinterDialog(HuxInterface* app, const QString& title, const QString& description,
    QWidget* parent)
    : QDialog(parent)
    , m_app(app)
    , m_initialTitle(title)
    , m_initialDescription(description)
{
    setupUi();
    if (m_app && m_app->settings())
        m_settings = m_app->settings()->localSettings(QStringLiteral("PdfExportSettings"));
    if (m_settings) {
        m_titleComboBox->addItems(m_settings->value(QStringLiteral("titles")).toStringList());
        m_descriptionComboBox->addItems(m_settings->value(QStringLiteral("descriptions")).toStringList());
        m_scaleSpinBox->setValue(m_settings->value(QStringLiteral("scale"), 100).toInt());
        m_orientationComboBox->setCurrentIndex(m_settings->value(QStringLiteral("orientation"), 0).toInt());
    }
    m_titleComboBox->setEditText(title);
    m_descriptionComboBox->setEditText(description);
}

QPdfTablePrinterDialog::~QPdfTablePrinterDialog() { delete m_settings; }

void QPdfTablePrinterDialog::setupUi()
{
    auto tr = [](const char* text) { return QCoreApplication::translate("QPdfTablePrinterDialog", text); };
    setObjectName(QStringLiteral("QPdfTablePrinterDialog"));
    resize(436, 181);
    setWindowTitle(tr("Report configuration"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->setObjectName(QStringLiteral("formLayout"));
    m_titleComboBox = new QComboBox(this);
    m_titleComboBox->setObjectName(QStringLiteral("titleComboBox"));
    m_titleComboBox->setEditable(true);
    m_descriptionComboBox = new QComboBox(this);
    m_descriptionComboBox->setObjectName(QStringLiteral("descriptionComboBox"));
    m_descriptionComboBox->setEditable(true);
    m_orientationComboBox = new QComboBox(this);
    m_orientationComboBox->setObjectName(QStringLiteral("orientationComboBox"));
    m_orientationComboBox->addItems(QStringList() << tr("Portrait") << tr("Landscape"));
    m_scaleSpinBox = new QSpinBox(this);
    m_scaleSpinBox->setObjectName(QStringLiteral("scaleSpinBox"));
    m_scaleSpinBox->setRange(10, 300);
    m_scaleSpinBox->setSingleStep(5);
    m_scaleSpinBox->setValue(100);
    m_scaleSpinBox->setSuffix(QStringLiteral("%"));
    form->addRow(new QLabel(tr("Title :"), this), m_titleComboBox);
    form->addRow(new QLabel(tr("Description :"), this), m_descriptionComboBox);
    form->addRow(new QLabel(tr("Paper orientation :"), this), m_orientationComboBox);
    form->addRow(new QLabel(tr("Photo scale :"), this), m_scaleSpinBox);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

namespace {

void remember(LocalSettingsInterface* settings, const QString& key, const QString& value, const QString& initial)
{
    if (!settings || value == initial)
        return;
    QStringList list = settings->value(key).toStringList();
    list.removeAll(value);
    list.prepend(value);
    settings->setValue(key, QVariant(list.mid(0, QPdfTablePrinterDialog::MaxRecent)));
}

} // namespace

QPdfExportSettings QPdfTablePrinterDialog::settings()
{
    QPdfExportSettings s;
    s.title = m_titleComboBox->currentText();
    s.description = m_descriptionComboBox->currentText();
    s.scale = m_scaleSpinBox->value();
    s.orientation = m_orientationComboBox->currentIndex();
    remember(m_settings, QStringLiteral("titles"), s.title, m_initialTitle);
    remember(m_settings, QStringLiteral("descriptions"), s.description, m_initialDescription);
    if (m_settings) {
        m_settings->setValue(QStringLiteral("scale"), s.scale);
        m_settings->setValue(QStringLiteral("orientation"), s.orientation);
    }
    return s;
}

QPdfPrintOptionsDialog::QPdfPrintOptionsDialog(QWidget* parent, const QPdfPrintOptions& options)
    : QDialog(parent)
{
    auto tr = [](const char* text) { return QCoreApplication::translate("QPdfPrintOptionsDialog", text); };
    setObjectName(QStringLiteral("QPdfPrintOptionsDialog"));
    resize(257, 141);
    setWindowTitle(tr("PDF options"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->setObjectName(QStringLiteral("formLayout"));
    m_sizeComboBox = new QComboBox(this);
    m_sizeComboBox->setObjectName(QStringLiteral("sizeComboBox"));
    m_sizeComboBox->addItems({ QStringLiteral("A4"), QStringLiteral("B5"), QStringLiteral("Letter"),
        QStringLiteral("Legal"), QStringLiteral("Executive"), QStringLiteral("A0"), QStringLiteral("A1"),
        QStringLiteral("A2"), QStringLiteral("A3"), QStringLiteral("A5") });
    m_orientationComboBox = new QComboBox(this);
    m_orientationComboBox->setObjectName(QStringLiteral("orientationComboBox"));
    m_orientationComboBox->addItems(QStringList() << tr("Portrait") << tr("Landscape"));
    m_scaleSpinBox = new QSpinBox(this);
    m_scaleSpinBox->setObjectName(QStringLiteral("scaleSpinBox"));
    m_scaleSpinBox->setRange(25, 200);
    m_scaleSpinBox->setSingleStep(25);
    m_scaleSpinBox->setValue(100);
    m_scaleSpinBox->setSuffix(QStringLiteral("%"));
    form->addRow(new QLabel(tr("Paper size:"), this), m_sizeComboBox);
    form->addRow(new QLabel(tr("Orientation:"), this), m_orientationComboBox);
    form->addRow(new QLabel(tr("Scale:"), this), m_scaleSpinBox);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    m_sizeComboBox->setCurrentIndex(options.paperSize);
    m_orientationComboBox->setCurrentIndex(options.orientation);
    m_scaleSpinBox->setValue(options.scale);
}

QPdfPrintOptions QPdfPrintOptionsDialog::options() const
{
    QPdfPrintOptions o;
    o.paperSize = m_sizeComboBox->currentIndex();
    o.orientation = m_orientationComboBox->currentIndex();
    o.scale = m_scaleSpinBox->value();
    return o;
}

QPageLayout QPdfPrintOptions::pageLayout() const
{
    return QPageLayout(QPageSize(QPageSize::PageSizeId(paperSize)),
        orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(11, 11, 11, 11),
        QPageLayout::Millimeter);
}

void QPdfPrintOptions::applyTo(QPrinter& printer) const
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageLayout(pageLayout());
}
