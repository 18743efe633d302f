#include "qpdftableprinter.h"

#include "interfaces/huxinterface.h"
#include "qassert.h"
#include "qcoreutils.h"
#include "qhuxutils.h"
#include "dialogs/qmodalloops.h"
#include "interfaces/settingsinterface.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QSaveFile>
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

#include <algorithm>
#include <vector>

namespace {

QPdfTablePrinter::UrlOpener g_opener;
// How long the progress waits for its printing thread to end once done or given up.
std::atomic<int> g_joinMsec { 5000 };
std::function<void()> g_printingHook;

QString plainToHtml(const QString& text)
{
    QString html = text.toHtmlEscaped();
    html.replace(QStringLiteral("\r\n"), QStringLiteral("<br/>"));
    html.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
    return html;
}

// QTextDocument::print for a document laid out on the writer (no scaling, no page numbers), page by
// page: a dropped print stops at the next page, so that the closing's join finds it ended instead of
// leaving a thread that paints on while the program tears its fonts down.
void printPages(QTextDocument* document, QPdfWriter& writer, const std::atomic<bool>* dropped)
{
    const auto given = [dropped] { return dropped && dropped->load(); };
    QPainter painter(&writer);
    if (!painter.isActive() || given())
        return;
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    const QSizeF page = document->pageSize();
    const int pages = document->pageCount();
    for (int i = 0; i < pages && !given(); ++i) {
        if (i > 0 && !writer.newPage())
            return;
        painter.save();
        painter.translate(0, -i * page.height());
        const QRectF view(0, i * page.height(), page.width(), page.height());
        painter.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = view;
        context.palette.setColor(QPalette::Text, Qt::black);
        layout->draw(&painter, context);
        painter.restore();
    }
}

// Printing threads a bounded join left running, on the GUI thread's side. Dropped, each stops at its
// next page, but the layout of a large report cannot be broken off: the application's end waits for
// them once its loop has returned, before Qt tears down the fonts they paint with (a left thread
// crashed the program there).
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
        thread->wait();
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

QTextCursor endCursor(QTextDocument* document)
{
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    return cursor;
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

void QPdfTablePrinter::insertHtml(const QString& html) { endCursor(&m_document).insertHtml(html); }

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
    QTextTableFormat format;
    format.setCellPadding(5);
    format.setCellSpacing(0);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderBrush(QBrush(Qt::black));
    if (withHeader)
        format.setHeaderRowCount(1);
    const int offset = withHeader ? 1 : 0;
    QTextCursor cursor = endCursor(&m_document);
    m_table = cursor.insertTable(widget->topLevelItemCount() + offset, m_visibleColumns.count(), format);
    if (withHeader) {
        QTreeWidgetItem* header = widget->headerItem();
        for (int i = 0; i < m_visibleColumns.count(); ++i) {
            QTextCharFormat bold;
            bold.setFontWeight(63);
            QTextCursor cell = m_table->cellAt(0, i).firstCursorPosition();
            cell.insertText(QHuxUtils::variantToText(header->data(m_visibleColumns[i], Qt::DisplayRole)), bold);
        }
    }
    for (int i = 0; i < widget->topLevelItemCount(); ++i)
        fillRow(widget, widget->topLevelItem(i), i + offset);
}

void QPdfTablePrinter::appendRows(QTreeWidget* widget)
{
    if (!Q_ASSERTL(m_table) || !widget)
        return;
    const int first = m_table->rows();
    m_table->appendRows(widget->topLevelItemCount());
    for (int i = 0; i < widget->topLevelItemCount(); ++i)
        fillRow(widget, widget->topLevelItem(i), first + i);
}

void QPdfTablePrinter::addImage(const QString& name, const QImage& image)
{
    m_document.addResource(QTextDocument::ImageResource, QUrl(name), image);
}

void QPdfTablePrinter::fillRow(QTreeWidget* widget, QTreeWidgetItem* item, int row)
{
    for (int i = 0; i < m_visibleColumns.count(); ++i) {
        const int column = m_visibleColumns[i];
        QTextTableCell cell = m_table->cellAt(row, i);
        QTextCharFormat format = cell.format();
        format.setVerticalAlignment(QTextCharFormat::AlignMiddle);
        format.setFontPointSize(7);
        cell.setFormat(format);
        QTextCursor cursor = cell.firstCursorPosition();
        const QVariant decoration = item->data(column, Qt::DecorationRole);
        // Pictures go in as image resources: the printing thread must not paint a QPixmap.
        if (decoration.type() == QVariant::Pixmap) {
            const QImage image = decoration.value<QPixmap>().toImage();
            const QString name = createUniqueName(QStringLiteral("pix"));
            addImage(name, image);
            QTextImageFormat picture;
            picture.setName(name);
            picture.setWidth(image.width());
            picture.setHeight(image.height());
            cursor.insertImage(picture);
            continue;
        }
        if (decoration.type() == QVariant::ByteArray && !decoration.toByteArray().isEmpty()) {
            QImage image;
            image.loadFromData(decoration.toByteArray());
            const QString name = createUniqueName(QStringLiteral("pic"));
            addImage(name, image);
            QTextImageFormat picture;
            picture.setName(name);
            picture.setWidth(400 * m_settings.scale / 100);
            picture.setHeight(300 * m_settings.scale / 100);
            cursor.insertImage(picture);
            continue;
        }
        const QPixmap icon = item->icon(column).pixmap(QSize(256, 256), QIcon::Normal, QIcon::Off);
        if (!icon.isNull()) {
            const QString name = createUniqueName(QStringLiteral("icon"));
            addImage(name, icon.toImage());
            QTextImageFormat picture;
            picture.setName(name);
            picture.setWidth(24);
            picture.setHeight(24);
            cursor.insertImage(picture);
        }
        cursor.insertText(QHuxUtils::treeCellText(widget, item, column));
    }
}

bool QPdfTablePrinter::writePdf(QTextDocument* document, const QString& fileName, const QPdfExportSettings& settings,
    const std::atomic<bool>* dropped)
{
    return writePdf(document, fileName,
        QPageLayout(QPageSize(QPageSize::A4),
            settings.orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait,
            QMarginsF(11, 11, 11, 11), QPageLayout::Millimeter),
        dropped);
}

bool QPdfTablePrinter::writePdf(
    QTextDocument* document, const QString& fileName, const QPageLayout& layout, const std::atomic<bool>* dropped)
{
    return writePdf(
        fileName, layout,
        [document, dropped](QPdfWriter& writer) {
            document->documentLayout()->setPaintDevice(&writer);
            document->setPageSize(writer.pageLayout().paintRectPixels(writer.resolution()).size());
            printPages(document, writer, dropped);
        },
        nullptr, dropped);
}

bool QPdfTablePrinter::writePdf(const QString& fileName, const QPageLayout& layout, const PagePainter& paint,
    QString* error, const std::atomic<bool>* dropped)
{
    // QPrinter's PDF engine ignores failed writes of its file: the writer's device here is a save
    // file, which knows of every one and keeps the old file when any failed.
    QSaveFile file(fileName);
    if (!QHuxUtils::openSaveFile(file)) {
        if (error)
            *error = QCoreApplication::translate("QHuxUtils", "Unable to open file: %1!").arg(fileName);
        return false;
    }
    {
        QPdfWriter writer(&file);
        writer.setPageLayout(layout);
        paint(writer);
    }
    if (dropped && dropped->load()) {
        // Given up meanwhile: no half file, the old one as it was.
        file.cancelWriting();
        file.commit();
        return false;
    }
    if (file.commit())
        return true;
    if (error)
        *error = QCoreApplication::translate("QHuxUtils", "Unable to write file: %1!").arg(fileName)
            + QLatin1Char('\n') + file.errorString();
    return false;
}

bool QPdfTablePrinter::print(const QString& fileName)
{
    if (m_editBlock) {
        QTextCursor(&m_document).endEditBlock();
        m_editBlock = false;
    }
    return writePdf(&m_document, fileName, m_settings);
}

bool QPdfTablePrinter::printWithProgress(QWidget* parent, const QString& fileName)
{
    if (m_editBlock) {
        QTextCursor(&m_document).endEditBlock();
        m_editBlock = false;
    }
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
    // The copy carries the picture resources, all of them QImages (safe to paint off the GUI thread).
    auto* thread = new QPdfPrintingThread(nullptr, m_document.clone(), fileName, m_settings);
    QObject::connect(thread, &QPdfPrintingThread::printingFinished, &receiver, [&printing] { printing.finish(); },
        Qt::QueuedConnection);
    thread->start(QThread::InheritPriority);
    const bool printed = printing.exec();
    if (!printed)
        thread->drop();
    const bool joined = thread->join(g_joinMsec.load());
    const bool result = printed && joined && thread->result();
    if (joined)
        delete thread;
    delete progress.data();
    // Ended by the closing, or the view went: no box on what is going away.
    if (!printed || (parent && !view) || QModalLoops::ending())
        return false;

    if (result) {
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
        QHuxUtils::showMessage(QMessageBox::Critical, parent, QObject::tr("PDF export finished"),
            QObject::tr("Error exporting PDF!"), QMessageBox::Ok);
    }
    return result;
}

void QPdfTablePrinter::setJoinMsec(int msec) { g_joinMsec.store(msec); }

void QPdfTablePrinter::setPrintingHook(std::function<void()> hook) { g_printingHook = std::move(hook); }

QPdfPrintingThread::QPdfPrintingThread(QObject* parent, QTextDocument* document, const QString& fileName,
    const QPdfExportSettings& settings)
    : QThread(parent)
    , m_document(document)
    , m_fileName(fileName)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("pdfPrintingThread"));
    m_document->setParent(nullptr);
    m_document->moveToThread(this);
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
    // A report's layout cannot be broken off: the thread is left to end alone, its file dropped; the
    // application's end waits for it (see leftThreads).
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
    m_result.store(QPdfTablePrinter::writePdf(m_document, m_fileName, m_settings, &m_dropped),
        std::memory_order_release);
    // The document dies with the thread object, after run; deleteLater here would need an event loop.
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
