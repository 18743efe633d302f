// PDF reports checked with poppler's own tools: pdfinfo, pdftotext and pdfimages.

#include "qpdftableprinter.h"

#include "dialogs/qmodalloops.h"

#include "fakehux.h"
#include "interfaces/settingsinterface.h"
#include "requiretool.h"
#include "smallvolume.h"
#include "wholewrites.h"
#include "unnamedfiles.h"

#include <gtest/gtest.h>

#include <QtCore/QRandomGenerator>

#include <cerrno>
#include <cstring>

#include <csignal>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include <QtCore/QBuffer>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QSemaphore>
#include <QtCore/QSet>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QScreen>
#include <QtGui/QTextCursor>
#include <QtGui/QTextObjectInterface>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTreeWidget>

namespace {

bool haveTools()
{
    for (const char* tool : { "pdfinfo", "pdftotext", "pdfimages" })
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return false;
    return true;
}

QString run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<failed: ") + QString::fromLocal8Bit(p.readAllStandardError()) + QLatin1Char('>');
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfInfo(const QString& file, const QString& key)
{
    for (const QString& line : run(QStringLiteral("pdfinfo"), { file }).split(QLatin1Char('\n')))
        if (line.startsWith(key + QLatin1Char(':')))
            return line.mid(key.size() + 1).trimmed();
    return {};
}

QString pdfText(const QString& file) { return run(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), file, QStringLiteral("-") }); }

// Rows of "pdfimages -list" after its two header lines: width, height and the placed size in points.
struct PdfImage
{
    int width = 0;
    int height = 0;
    double placedWidth = 0; // in screen pixels, from the image's resolution on the page
    double placedHeight = 0;
};
// Picture sizes in a document are screen pixels; the page scales them by the screen's resolution.
double screenDpi() { return QGuiApplication::primaryScreen()->logicalDotsPerInchY(); }

QList<PdfImage> pdfImages(const QString& file)
{
    QList<PdfImage> images;
    const QStringList lines = run(QStringLiteral("pdfimages"), { QStringLiteral("-list"), file }).split(QLatin1Char('\n'));
    for (int i = 2; i < lines.size(); ++i) {
        const QStringList f = lines[i].simplified().split(QLatin1Char(' '));
        if (f.size() < 5 || f[2] != QLatin1String("image"))
            continue;
        if (f.size() < 14)
            continue;
        const double xppi = f[12].toDouble(), yppi = f[13].toDouble();
        images << PdfImage { f[3].toInt(), f[4].toInt(), xppi > 0 ? f[3].toInt() * screenDpi() / xppi : 0,
            yppi > 0 ? f[4].toInt() * screenDpi() / yppi : 0 };
    }
    return images;
}

QByteArray jpeg(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter(&image).fillRect(0, 0, w / 2, h / 2, Qt::red);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return data;
}

class MemorySettings : public LocalSettingsInterface
{
public:
    explicit MemorySettings(QHash<QString, QVariant>* store)
        : m_store(store)
    {
    }
    void setParent(QObject*) override { }
    void removeGroup(const QString&) override { m_store->clear(); }
    void setValue(const QString& key, const QVariant& value) override { m_store->insert(key, value); }
    QVariant value(const QString& key, const QVariant& d) override { return m_store->value(key, d); }
    void setValues(const QHash<QString, QVariant>& values) override { *m_store = values; }
    QHash<QString, QVariant> values() override { return *m_store; }
    LocalSettingsInterface* subgroup(const QString&) override { return nullptr; }

private:
    QHash<QString, QVariant>* m_store;
};

class MemorySettingsManager : public SettingsManagerInterface
{
public:
    LocalSettingsInterface* localSettings(const QString& group) override
    {
        groups << group;
        return new MemorySettings(&store);
    }
    GlobalSettingsInterface* globalSettings(const QString&) override { return nullptr; }
    QHash<QString, QVariant> store;
    QStringList groups;
};

// Answers the message boxes that an export shows, recording their texts.
class BoxAnswerer
{
public:
    explicit BoxAnswerer(QMessageBox::StandardButton answer)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, answer] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts << box->windowTitle() + QLatin1Char('|') + box->text();
                if (QAbstractButton* button = box->button(answer))
                    button->click();
                else
                    box->reject();
            }
        });
        m_timer.start(0);
    }
    QStringList texts;

private:
    QTimer m_timer;
};

class PdfTablePrinterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Columns: 0 name, 1 hidden, 2 zero width, 3 photo, 4 icon with text.
        m_tree.setColumnCount(5);
        m_tree.setHeaderLabels({ QStringLiteral("Plate"), QStringLiteral("Secret"), QStringLiteral("Narrow"),
            QStringLiteral("Photo"), QStringLiteral("State") });
        m_tree.setColumnHidden(1, true);
        m_tree.header()->setMinimumSectionSize(0);
        m_tree.setColumnWidth(2, 0);
        QPixmap icon(16, 16);
        icon.fill(Qt::green);
        for (int i = 0; i < 3; ++i) {
            auto* item = new QTreeWidgetItem(&m_tree);
            item->setText(0, QStringLiteral("ROW%1").arg(i));
            item->setText(1, QStringLiteral("HIDDEN%1").arg(i));
            item->setText(2, QStringLiteral("NARROW%1").arg(i));
            item->setData(3, Qt::DecorationRole, jpeg(640, 480));
            item->setText(3, QStringLiteral("NOTSHOWN%1").arg(i));
            item->setIcon(4, QIcon(icon));
            item->setText(4, QStringLiteral("ICONTEXT%1").arg(i));
            auto* child = new QTreeWidgetItem(item);
            child->setText(0, QStringLiteral("CHILD%1").arg(i));
        }
    }
    QString file(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    QTreeWidget m_tree;
};

} // namespace

TEST_F(PdfTablePrinterTest, TableOfVisibleColumnsAndTopLevelRows)
{
    if (!haveTools())
        HUX_SKIP_WITHOUT_TOOL() << "poppler-utils";
    QPdfTablePrinter printer;
    QPdfExportSettings settings;
    settings.title = QStringLiteral("Plates <of> today");
    settings.description = QStringLiteral("one line\nsecond & line");
    settings.scale = 50;
    printer.setHeader(settings);
    printer.addTree(&m_tree, true);
    EXPECT_EQ(printer.visibleColumns(), QVector<int>({ 0, 3, 4 }));
    const QString pdf = file(QStringLiteral("report.pdf"));
    ASSERT_TRUE(printer.print(pdf));

    EXPECT_TRUE(pdfInfo(pdf, QStringLiteral("Page size")).contains(QStringLiteral("595")))
        << pdfInfo(pdf, QStringLiteral("Page size")).toStdString();
    EXPECT_TRUE(pdfInfo(pdf, QStringLiteral("Page size")).contains(QStringLiteral("(A4)")));
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Plates <of> today"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("one line\nsecond & line"))) << "escaped, line break kept" << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("second & line")));
    for (const char* shown : { "Plate", "Photo", "State", "ROW0", "ROW2", "ICONTEXT1" })
        EXPECT_TRUE(text.contains(QString::fromLatin1(shown))) << shown;
    for (const char* hidden : { "Secret", "Narrow", "HIDDEN", "NARROW", "CHILD", "NOTSHOWN" })
        EXPECT_FALSE(text.contains(QString::fromLatin1(hidden))) << hidden;

    // Three photos at 640x480 and three icons (the 16x16 icon, asked for at 256).
    const QList<PdfImage> images = pdfImages(pdf);
    int photos = 0, icons = 0;
    for (const PdfImage& image : images) {
        if (image.width == 640 && image.height == 480) {
            ++photos;
            EXPECT_NEAR(image.placedWidth, 200, 2) << "scale 50 of 400";
            EXPECT_NEAR(image.placedHeight, 150, 2) << "scale 50 of 300";
        }
        if (image.width == 16 && image.height == 16) {
            ++icons;
            EXPECT_NEAR(image.placedWidth, 24, 1);
            EXPECT_NEAR(image.placedHeight, 24, 1);
        }
    }
    EXPECT_EQ(photos, 3);
    EXPECT_EQ(icons, 3);
}

TEST_F(PdfTablePrinterTest, PhotoScaleSetsThePlacedSize)
{
    if (!haveTools() || QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "poppler-utils";
    // One photo per export; its placement is measured on the page rendered at the screen's resolution.
    QMap<int, QSize> placed;
    for (int scale : { 50, 100 }) {
        QTreeWidget tree;
        tree.setColumnCount(1);
        auto* item = new QTreeWidgetItem(&tree);
        QImage red(64, 48, QImage::Format_RGB32);
        red.fill(Qt::red);
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        red.save(&buffer, "JPEG", 100);
        item->setData(0, Qt::DecorationRole, data);
        QPdfTablePrinter printer;
        QPdfExportSettings settings;
        settings.scale = scale;
        printer.setHeader(settings);
        printer.addTree(&tree, false);
        const QString pdf = file(QStringLiteral("scale%1.pdf").arg(scale));
        ASSERT_TRUE(printer.print(pdf));
        const QString base = file(QStringLiteral("page%1").arg(scale));
        run(QStringLiteral("pdftoppm"), { QStringLiteral("-r"), QString::number(screenDpi()), QStringLiteral("-singlefile"),
            QStringLiteral("-png"), pdf, base });
        const QImage page(base + QStringLiteral(".png"));
        ASSERT_FALSE(page.isNull());
        QRect box;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                    box |= QRect(x, y, 1, 1);
            }
        placed.insert(scale, box.size());
    }
    EXPECT_NEAR(placed[50].width(), 200, 2);
    EXPECT_NEAR(placed[50].height(), 150, 2);
    EXPECT_NEAR(placed[100].width(), 400, 2);
    EXPECT_NEAR(placed[100].height(), 300, 2);
}

TEST_F(PdfTablePrinterTest, OrientationOneIsLandscape)
{
    if (!haveTools())
        HUX_SKIP_WITHOUT_TOOL() << "poppler-utils";
    for (int orientation : { 0, 1 }) {
        QPdfTablePrinter printer;
        QPdfExportSettings settings;
        settings.orientation = orientation;
        printer.setHeader(settings);
        printer.addTree(&m_tree, true);
        const QString pdf = file(QStringLiteral("o%1.pdf").arg(orientation));
        ASSERT_TRUE(printer.print(pdf));
        const QString size = pdfInfo(pdf, QStringLiteral("Page size"));
        const QStringList f = size.split(QLatin1Char(' '));
        ASSERT_GE(f.size(), 3) << size.toStdString();
        const double w = f[0].toDouble(), h = f[2].toDouble();
        EXPECT_EQ(w > h, orientation == 1) << size.toStdString();
        EXPECT_TRUE(size.contains(QStringLiteral("A4"))) << size.toStdString();
    }
}

TEST_F(PdfTablePrinterTest, AppendRowsAddsFurtherPages)
{
    if (!haveTools())
        HUX_SKIP_WITHOUT_TOOL() << "poppler-utils";
    QPdfTablePrinter printer;
    printer.addTree(&m_tree, true);
    QTreeWidget second;
    second.setColumnCount(5);
    (new QTreeWidgetItem(&second))->setText(0, QStringLiteral("LATER"));
    printer.appendRows(&second);
    EXPECT_EQ(printer.rowCount(), 4);
    const QString pdf = file(QStringLiteral("append.pdf"));
    ASSERT_TRUE(printer.print(pdf));
    EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("LATER")));
}

namespace {

// The numbers of the rows "R<number>" in the text, in their order.
QVector<int> rowNumbers(const QString& text)
{
    QVector<int> numbers;
    const QRegularExpression row(QStringLiteral("\\bR(\\d{6})\\b"));
    for (auto it = row.globalMatch(text); it.hasNext();)
        numbers << it.next().captured(1).toInt();
    return numbers;
}

// The rows "R<number>" 0 to rows - 1 in the text, each once and in order.
void expectRowsInOrder(const QString& text, int rows)
{
    const QVector<int> numbers = rowNumbers(text);
    EXPECT_EQ(numbers.size(), rows) << "rows missing or twice";
    for (int i = 0; i < qMin(rows, numbers.size()); ++i)
        if (numbers[i] != i) {
            ADD_FAILURE() << "row " << i << " is " << numbers[i];
            return;
        }
}

// A walk's pages of 100 rows, as the plates browser adds them: the first with addTree, the rest
// with appendRows. Every tenth row has the icon; a row in tall has a picture taller than a page.
void addPages(QPdfTablePrinter& printer, int rows, int tall = 0)
{
    QTreeWidget page;
    page.setColumnCount(3);
    page.setHeaderLabels({ QStringLiteral("Plate"), QStringLiteral("Camera"), QStringLiteral("Time") });
    QPixmap icon(16, 16);
    icon.fill(Qt::green);
    QPixmap high(40, 1500);
    high.fill(Qt::darkBlue);
    for (int first = 0; first < rows; first += 100) {
        page.clear();
        for (int i = first; i < qMin(rows, first + 100); ++i) {
            auto* item = new QTreeWidgetItem(&page);
            item->setText(0, QStringLiteral("R%1").arg(i, 6, 10, QLatin1Char('0')));
            item->setText(1, QStringLiteral("Camera %1").arg(i % 16));
            item->setText(2, QStringLiteral("2026-12-19 10:%1").arg(i % 60, 2, 10, QLatin1Char('0')));
            if (i % 10 == 0)
                item->setIcon(1, QIcon(icon));
            if (tall > 0 && i % tall == tall - 1)
                item->setData(2, Qt::DecorationRole, high);
        }
        if (first == 0)
            printer.addTree(&page, true);
        else
            printer.appendRows(&page);
    }
}

} // namespace

// Every row of a large report reaches the file, once and in order, through either print (one
// document of the whole table stopped painting rows past page 646 and still said it had printed);
// small parts show the rows of a part's last page carried into the next, a row taller than a page
// with them.
TEST_F(PdfTablePrinterTest, EveryRowOfALargeReportIsInTheFile)
{
    if (!haveTools())
        HUX_SKIP_WITHOUT_TOOL() << "poppler-utils";
    const struct {
        const char* name;
        int rows;
        int partRows;
        int tall;
        bool threaded;
    } cases[] = {
        { "20,000 rows", 20000, 200, 0, false },
        { "100,000 rows on the printing thread", 100000, 200, 0, true },
        { "parts of 7 rows, every 9th row taller than a page", 300, 7, 9, false },
        { "parts of one row", 40, 1, 0, false },
    };
    QPdfTablePrinter::setUrlOpener([](const QUrl&) { return true; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QPdfTablePrinter::setPartRows(c.partRows);
        QPdfTablePrinter printer;
        QPdfExportSettings settings;
        settings.title = QStringLiteral("Large");
        printer.setHeader(settings);
        addPages(printer, c.rows, c.tall);
        EXPECT_EQ(printer.rowCount(), c.rows);
        const QString pdf = file(QStringLiteral("large.pdf"));
        QFile::remove(pdf);
        if (c.threaded) {
            BoxAnswerer answer(QMessageBox::No);
            ASSERT_TRUE(printer.printWithProgress(nullptr, pdf));
            EXPECT_EQ(answer.texts, QStringList { QStringLiteral("PDF export finished|Do you want to open report?") });
        } else {
            ASSERT_TRUE(printer.print(pdf));
        }
        const QString text = pdfText(pdf);
        expectRowsInOrder(text, c.rows);
        EXPECT_EQ(text.count(QStringLiteral("Large")), 1) << "the heading once, on the first page";
        const int pages = pdfInfo(pdf, QStringLiteral("Pages")).toInt();
        // The header row heads every page.
        EXPECT_EQ(text.count(QStringLiteral("Plate")), pages);
        if (c.tall == 0)
            EXPECT_LE(pages, c.rows / 25 + 2) << "pages left nearly empty between the parts";
    }
    QPdfTablePrinter::setPartRows(200);
    QPdfTablePrinter::setUrlOpener(nullptr);
}

// Rows taller than a page at and around a part's end (the part's last rows are carried into the
// next part): every line of every row is printed exactly once. A tall row's short cells are
// centred in it, far below its top, and a row once counted from its first cell's place was
// painted from its top in one part and again whole in the next.
TEST_F(PdfTablePrinterTest, RowsTallerThanAPageAtAPartsEndArePrintedOnce)
{
    if (!haveTools())
        HUX_SKIP_WITHOUT_TOOL() << "poppler-utils";
    const struct {
        const char* name;
        int rows;
        QVector<int> tall; // 1-based; empty: every row
    } cases[] = {
        { "row 198", 400, { 198 } },
        { "row 199", 400, { 199 } },
        { "row 200", 400, { 200 } },
        { "row 201", 400, { 201 } },
        { "rows 199 and 200", 400, { 199, 200 } },
        { "every row", 420, {} },
    };
    const int lines = 150;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTreeWidget tree;
        tree.setColumnCount(4);
        tree.setHeaderLabels({ QStringLiteral("Plate"), QStringLiteral("Note"), QStringLiteral("Camera"),
            QStringLiteral("Time") });
        int expected = 0;
        for (int i = 0; i < c.rows; ++i) {
            auto* item = new QTreeWidgetItem(&tree);
            item->setText(0, QStringLiteral("R%1").arg(i, 6, 10, QLatin1Char('0')));
            item->setText(2, QStringLiteral("Camera %1").arg(i % 16));
            item->setText(3, QStringLiteral("10:%1").arg(i % 60, 2, 10, QLatin1Char('0')));
            if (c.tall.isEmpty() || c.tall.contains(i + 1)) {
                QStringList text;
                for (int l = 0; l < lines; ++l)
                    text << QStringLiteral("N%1x%2").arg(i).arg(l);
                item->setText(1, text.join(QLatin1Char('\n')));
                expected += lines;
            }
        }
        QPdfTablePrinter printer;
        printer.addTree(&tree, true);
        const QString pdf = file(QStringLiteral("tallrows.pdf"));
        QFile::remove(pdf);
        ASSERT_TRUE(printer.print(pdf));
        const QString text = pdfText(pdf);
        QHash<QString, int> seen;
        static const QRegularExpression line(QStringLiteral("\\bN(\\d+)x(\\d+)\\b"));
        for (auto it = line.globalMatch(text); it.hasNext();)
            ++seen[it.next().captured(0)];
        int twice = 0;
        for (auto it = seen.cbegin(); it != seen.cend(); ++it)
            if (it.value() != 1 && twice++ < 5)
                ADD_FAILURE() << it.key().toStdString() << " printed " << it.value() << " times";
        EXPECT_EQ(seen.size(), expected) << "lines missing";
        EXPECT_EQ(twice, 0) << "lines printed more than once";
        expectRowsInOrder(text, c.rows);
    }
}

// The same picture is one image of the file however each row's icon was made: the views hand every
// row a QIcon of its own (the icon manager makes one of its cached pixmap per call), and some make
// a new pixmap too. Shared by the icon's own key, every row past the 256th icon put its picture
// in the row and the file.
TEST_F(PdfTablePrinterTest, AnIconOfTheSamePictureIsOneImageOfTheFile)
{
    if (!haveTools())
        HUX_SKIP_WITHOUT_TOOL() << "poppler-utils";
    QImage arrow(32, 32, QImage::Format_ARGB32);
    arrow.fill(Qt::transparent);
    QPainter(&arrow).fillRect(4, 4, 24, 12, Qt::darkGreen);
    QImage stop = arrow;
    QPainter(&stop).fillRect(4, 20, 24, 8, Qt::red);
    const QPixmap cached = QPixmap::fromImage(arrow);
    const int rows = 1200;
    QTreeWidget tree;
    tree.setColumnCount(2);
    for (int i = 0; i < rows; ++i) {
        auto* item = new QTreeWidgetItem(&tree);
        item->setText(0, QStringLiteral("R%1").arg(i, 6, 10, QLatin1Char('0')));
        // A new icon of the cached pixmap, a new icon of a new pixmap, and a second picture.
        item->setIcon(1, i % 3 == 0 ? QIcon(cached) : i % 3 == 1 ? QIcon(QPixmap::fromImage(arrow)) : QIcon(QPixmap::fromImage(stop)));
        item->setText(1, QStringLiteral("Arrive"));
    }
    QPdfTablePrinter printer;
    printer.addTree(&tree, true);
    const QString pdf = file(QStringLiteral("icons.pdf"));
    ASSERT_TRUE(printer.print(pdf));
    EXPECT_EQ(rowNumbers(pdfText(pdf)).size(), rows);
    // "pdfimages -list": one line a placement, the image's object number in the 11th field.
    QSet<QString> objects;
    int placed = 0;
    for (const QString& line : run(QStringLiteral("pdfimages"), { QStringLiteral("-list"), pdf }).split(QLatin1Char('\n')).mid(2)) {
        const QStringList f = line.simplified().split(QLatin1Char(' '));
        if (f.size() < 11 || f[2] != QLatin1String("image"))
            continue;
        EXPECT_EQ(f[3] + QLatin1Char('x') + f[4], QStringLiteral("32x32"));
        objects << f[10];
        ++placed;
    }
    EXPECT_EQ(placed, rows) << "an icon a row";
    EXPECT_EQ(objects.size(), 2) << "each picture once in the file";
    EXPECT_LT(QFileInfo(pdf).size(), qint64(rows) * 400) << "bytes a row";
}

namespace {

// The temporary folder a test points the printer's spool at, for as long as it lives.
class TempFolder
{
public:
    explicit TempFolder(const QString& path)
        : m_old(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(path));
    }
    ~TempFolder() { qputenv("TMPDIR", m_old); }

private:
    QByteArray m_old;
};

void addRowsOf(QPdfTablePrinter& printer, int rows)
{
    QTreeWidget tree;
    tree.setColumnCount(2);
    for (int i = 0; i < rows; ++i) {
        auto* item = new QTreeWidgetItem(&tree);
        item->setText(0, QStringLiteral("R%1").arg(i, 6, 10, QLatin1Char('0')));
        item->setText(1, QStringLiteral("a row kept until the report prints"));
    }
    printer.addTree(&tree, true);
}

} // namespace

// The rows kept until the report prints are in a file without a name in the temporary folder: it
// holds them (the process's descriptor shows it growing), the folder shows nothing, and a program
// killed meanwhile leaves nothing of them behind.
TEST_F(PdfTablePrinterTest, TheRowsSpoolHasNoNameAndAKilledProgramLeavesNone)
{
    const QString folder = file(QStringLiteral("spool"));
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        TempFolder temp(folder);
        QPdfTablePrinter printer;
        addRowsOf(printer, 3000);
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        const QList<qint64> spools = unnamedFilesIn(QCoreApplication::applicationPid(), folder);
        ASSERT_EQ(spools.size(), 1);
        EXPECT_GT(spools[0], 3000 * 40) << "the rows are not in the spool";
        ASSERT_TRUE(printer.print(file(QStringLiteral("spooled.pdf"))));
        EXPECT_EQ(rowNumbers(pdfText(file(QStringLiteral("spooled.pdf")))).size(), 3000);
    }
    EXPECT_TRUE(unnamedFilesIn(QCoreApplication::applicationPid(), folder).isEmpty()) << "the spool stays open";

    // SIGKILL while a child of this program holds the rows of a report.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), folder);
    env.insert(QStringLiteral("HUX_SPOOL_CHILD"), QStringLiteral("1"));
    // Qt would make the child's runtime folder in the temporary folder.
    const QString runtime = file(QStringLiteral("runtime"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--gtest_also_run_disabled_tests"),
            QStringLiteral("--gtest_filter=PdfTablePrinterSpool.DISABLED_HoldsRowsUntilItsInputEnds") });
    QByteArray said;
    for (QDeadlineTimer deadline(120000); !said.contains("spooled") && !deadline.hasExpired();)
        if (child.waitForReadyRead(1000))
            said += child.readAllStandardOutput();
    ASSERT_TRUE(said.contains("spooled")) << said.toStdString();
    const QList<qint64> held = unnamedFilesIn(child.processId(), folder);
    ASSERT_EQ(held.size(), 1);
    EXPECT_GT(held[0], 20000 * 40);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList())
        << "the killed program's spool stayed";
}

// The child of the test above: the rows of a report kept, then it waits for its input to end.
TEST(PdfTablePrinterSpool, DISABLED_HoldsRowsUntilItsInputEnds)
{
    // Run on its own it would hold its input for ever and prove nothing.
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("HUX_SPOOL_CHILD"))
        << "runs only as the child of PdfTablePrinterTest.TheRowsSpoolHasNoNameAndAKilledProgramLeavesNone";
    QPdfTablePrinter printer;
    addRowsOf(printer, 20000);
    std::printf("spooled\n");
    std::fflush(stdout);
    QFile input;
    ASSERT_TRUE(input.open(stdin, QIODevice::ReadOnly));
    input.readAll();
}

// The table reports among the program's writers: a PDF whole under its name or the old file kept,
// the box's reason the system's.
TEST_F(PdfTablePrinterTest, AReportIsWrittenWholeOrNotAtAll)
{
    WholeWriteCheck check;
    check.root = file(QStringLiteral("volumes"));
    check.name = QStringLiteral("rows.pdf");
    // A heading of noise that no compression makes small: the PDF outgrows the spool of its rows
    // (about 100 bytes a row) by far, and the kill past the spool's size comes while the PDF is
    // written.
    QImage noise(600, 600, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, QRandomGenerator::global()->generate() | 0xFF000000u);
    check.killAfter = 250 * 1024;
    std::unique_ptr<QPdfTablePrinter> printer;
    check.prepare = [&] {
        printer = std::make_unique<QPdfTablePrinter>();
        printer->document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("noise.png")), noise);
        printer->insertHtml(QStringLiteral("<img src=\"noise.png\">"));
        addRowsOf(*printer, 1500);
    };
    check.write = [&](const QString& path) { return printer->print(path) ? QString() : printer->errorText(); };
    check.check = [](const QString& path) {
        EXPECT_TRUE(wholewrites::readAll(path).startsWith("%PDF"));
        EXPECT_GT(wholewrites::readAll(path).size(), 2 * 250 * 1024);
        EXPECT_TRUE(wholewrites::readAll(path).trimmed().endsWith("%%EOF"));
    };
    expectWrittenWholeOrNotAtAll(check);
}

// A temporary folder that fills up while the rows are kept is said with the system's reason however
// much room the rows found: a write the disk took in part once left "Unknown error".
TEST_F(PdfTablePrinterTest, AFullTemporaryFolderIsSaidWithTheSystemsReasonWhereverTheRowsStop)
{
    const QString target = file(QStringLiteral("rows.pdf"));
    for (const qint64 room : { 0, 4096, 8192, 12288, 20480 }) {
        SCOPED_TRACE(room);
        SmallVolume temp(file(QStringLiteral("temp%1").arg(room)), "size=128k");
        ASSERT_TRUE(temp.mounted()) << "the tests run as root";
        ASSERT_GT(temp.fill(), 0);
        QFile filler(temp.filePath(QStringLiteral(".filler")));
        ASSERT_TRUE(filler.resize(filler.size() - room));
        const TempFolder folder(temp.path());
        QPdfTablePrinter printer;
        addRowsOf(printer, 5000);
        EXPECT_TRUE(printer.rowsFailed());
        EXPECT_FALSE(printer.print(target));
        EXPECT_EQ(printer.errorText(),
            QStringLiteral("The report's rows could not be kept in %1: %2")
                .arg(temp.path(), QString::fromLocal8Bit(strerror(ENOSPC))));
        EXPECT_FALSE(QFileInfo::exists(target));
    }
}

// A report that cannot be written says why before its rows are collected (the file, and the
// spool of its rows), and a print that fails says why after: the rows could not be kept (a full
// temporary folder), the file could not be written (a full disk). The box keeps its text, the
// reason on a second line.
TEST_F(PdfTablePrinterTest, AReportThatCannotBeWrittenSaysWhy)
{
    SmallVolume readOnly(file(QStringLiteral("ro")), "size=64k");
    ASSERT_TRUE(readOnly.mounted() && readOnly.makeReadOnly()) << "no read-only volume (the tests run as root)";
    SmallVolume fullTemp(file(QStringLiteral("fulltemp")), "size=64k");
    ASSERT_TRUE(fullTemp.mounted());
    ASSERT_GT(fullTemp.fill(), 0);
    const QString writable = file(QStringLiteral("ok.pdf"));
    {
        QFile old(writable);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    }
    const struct {
        const char* name;
        QString target;
        QString temp;
        QString reason; // empty: it can be written
    } cases[] = {
        { "a read-only folder", readOnly.filePath(QStringLiteral("x.pdf")), QString(),
            QStringLiteral("Unable to open file: %1!").arg(readOnly.filePath(QStringLiteral("x.pdf"))) },
        { "a missing folder", file(QStringLiteral("no/such/x.pdf")), QString(),
            QStringLiteral("Unable to open file: %1!").arg(file(QStringLiteral("no/such/x.pdf"))) },
        { "a device", QStringLiteral("/dev/full"), QString(), QStringLiteral("Unable to open file: /dev/full!") },
        { "a read-only temporary folder", writable, readOnly.path(),
            QStringLiteral("The report's rows could not be kept in %1: ").arg(readOnly.path()) },
        { "a writable file", writable, QString(), QString() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder temp(c.temp.isEmpty() ? m_dir.path() : c.temp);
        QString error;
        EXPECT_EQ(QPdfTablePrinter::checkTarget(c.target, &error), c.reason.isEmpty());
        EXPECT_TRUE(error.startsWith(c.reason) && (c.reason.isEmpty() == error.isEmpty())) << error.toStdString();
    }
    QFile kept(writable);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old")) << "the check touched the file";
    EXPECT_EQ(QDir(m_dir.path()).entryList({ QStringLiteral("ok.pdf*") }, QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("ok.pdf") });

    // Rows that do not fit the temporary folder: the printer says so as they are added, the print
    // fails with the reason, and the box says it below its text.
    {
        const TempFolder temp(fullTemp.path());
        QPdfTablePrinter printer;
        addRowsOf(printer, 5000);
        EXPECT_TRUE(printer.rowsFailed());
        EXPECT_FALSE(printer.print(writable));
        const QString reason = QStringLiteral("The report's rows could not be kept in %1: No space left on device").arg(fullTemp.path());
        EXPECT_EQ(printer.errorText(), reason);
        QPdfTablePrinter threaded;
        addRowsOf(threaded, 5000);
        BoxAnswerer answer(QMessageBox::Ok);
        EXPECT_FALSE(threaded.printWithProgress(nullptr, writable));
        EXPECT_EQ(answer.texts, QStringList { QStringLiteral("PDF export finished|Error exporting PDF!\n") + reason });
    }
    // A target disk that fills up: the print fails with the system's reason.
    SmallVolume fullTarget(file(QStringLiteral("fulltarget")), "size=64k");
    ASSERT_TRUE(fullTarget.mounted());
    ASSERT_GT(fullTarget.fill(), 0);
    QPdfTablePrinter printer;
    addRowsOf(printer, 500);
    EXPECT_FALSE(printer.rowsFailed());
    const QString target = fullTarget.filePath(QStringLiteral("x.pdf"));
    EXPECT_FALSE(printer.print(target));
    EXPECT_TRUE(printer.errorText().startsWith(QStringLiteral("Unable to write file: %1!\n").arg(target)))
        << printer.errorText().toStdString();
    EXPECT_TRUE(printer.errorText().contains(QStringLiteral("No space left on device"))) << printer.errorText().toStdString();
    kept.close();
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
}

// A table without a header row and without rows prints the heading alone.
TEST_F(PdfTablePrinterTest, AnEmptyTableWithoutHeaderPrintsTheHeading)
{
    if (!haveTools())
        HUX_SKIP_WITHOUT_TOOL() << "poppler-utils";
    QTreeWidget empty;
    empty.setColumnCount(2);
    QPdfTablePrinter printer;
    QPdfExportSettings settings;
    settings.title = QStringLiteral("Alone");
    printer.setHeader(settings);
    printer.addTree(&empty, false);
    const QString pdf = file(QStringLiteral("alone.pdf"));
    ASSERT_TRUE(printer.print(pdf));
    EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("Alone")));
    EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("1"));
}

// A document of its own too tall to paint whole is refused before anything is written: the old
// file stays as it was.
TEST_F(PdfTablePrinterTest, ADocumentTooTallToPaintWholeIsRefused)
{
    const QString pdf = file(QStringLiteral("tall.pdf"));
    for (const int pages : { 3, 700 }) {
        SCOPED_TRACE(pages);
        {
            QFile old(pdf);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
            old.write("old");
        }
        QTextDocument document;
        QTextCursor cursor(&document);
        QTextBlockFormat block;
        block.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        cursor.insertText(QStringLiteral("first"));
        for (int page = 1; page < pages; ++page) {
            cursor.insertBlock(block);
            cursor.insertText(QStringLiteral("page"));
        }
        const bool written = QPdfTablePrinter::writePdf(&document, pdf, QPdfExportSettings());
        EXPECT_EQ(written, pages == 3);
        QFile kept(pdf);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll() == "old", pages == 700);
    }
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("tall.pdf") });
}

namespace {

// An object drawn once on each page of a document; the first draw may drop the print.
class PageMark : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    static constexpr int Type = QTextFormat::UserObject + 1;
    std::atomic<bool>* drop = nullptr;
    std::atomic<int> draws { 0 };

    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat&) override { return QSizeF(40, 40); }
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat&) override
    {
        painter->fillRect(rect, Qt::black);
        if (++draws == 1 && drop)
            drop->store(true);
    }
};

} // namespace

// The printing goes page by page: a print dropped while it paints stops at the next page (the
// closing's join then finds its thread ended), one not dropped paints every page as
// QTextDocument::print does.
TEST_F(PdfTablePrinterTest, ADroppedPrintStopsAtTheNextPage)
{
    if (!haveTools())
        HUX_SKIP_WITHOUT_TOOL() << "poppler-utils";
    const int pages = 5;
    for (const bool dropping : { true, false }) {
        SCOPED_TRACE(dropping ? "dropped at the first page" : "not dropped");
        QTextDocument document;
        PageMark mark;
        std::atomic<bool> dropped { false };
        mark.drop = dropping ? &dropped : nullptr;
        document.documentLayout()->registerHandler(PageMark::Type, &mark);
        QTextCursor cursor(&document);
        for (int page = 0; page < pages; ++page) {
            QTextBlockFormat block;
            block.setPageBreakPolicy(page > 0 ? QTextFormat::PageBreak_AlwaysBefore : QTextFormat::PageBreak_Auto);
            if (page > 0)
                cursor.insertBlock(block);
            QTextCharFormat object;
            object.setObjectType(PageMark::Type);
            cursor.insertText(QString(QChar::ObjectReplacementCharacter), object);
        }
        const QString pdf = file(QStringLiteral("pages.pdf"));
        QFile::remove(pdf);
        const bool written = QPdfTablePrinter::writePdf(&document, pdf, QPdfExportSettings(), &dropped);
        if (dropping) {
            EXPECT_FALSE(written);
            EXPECT_EQ(mark.draws.load(), 1) << "pages painted after the drop";
            EXPECT_FALSE(QFile::exists(pdf));
        } else {
            ASSERT_TRUE(written);
            EXPECT_EQ(mark.draws.load(), pages);
            EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Pages")), QString::number(pages));
        }
        document.documentLayout()->unregisterHandler(PageMark::Type, &mark);
    }
}

// A PDF the disk cannot take is a failed print (the callers' warnings show), on a full disk and
// on a device; the old file stays as it was.
TEST_F(PdfTablePrinterTest, AWriteThatFailsFailsThePrint)
{
    QPdfTablePrinter printer;
    printer.addTree(&m_tree, true);
    EXPECT_FALSE(printer.print(QStringLiteral("/dev/full")));
    EXPECT_FALSE(QFileInfo(QStringLiteral("/dev/full")).isFile()) << "the device is not replaced";
    EXPECT_FALSE(printer.print(file(QStringLiteral("no/such/folder/x.pdf"))));

    SmallVolume volume(file(QStringLiteral("small")), "size=64k");
    if (!volume.mounted())
        FAIL() << "no small volume could be mounted (the tests run as root)";
    const QString pdf = volume.filePath(QStringLiteral("report.pdf"));
    {
        QFile old(pdf);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    ASSERT_GT(volume.fill(), 0);
    EXPECT_FALSE(printer.print(pdf));
    QFile old(pdf);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    EXPECT_EQ(QDir(volume.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary left";
}

TEST_F(PdfTablePrinterTest, ProgressRunOnThePrintingThreadThenAsksToOpen)
{
    if (!haveTools())
        HUX_SKIP_WITHOUT_TOOL() << "poppler-utils";
    QList<QUrl> opened;
    QPdfTablePrinter::setUrlOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    const QString pdf = file(QStringLiteral("progress.pdf"));
    QPixmap picture(30, 20);
    picture.fill(Qt::magenta);
    m_tree.topLevelItem(1)->setData(0, Qt::DecorationRole, picture);
    {
        QPdfTablePrinter printer;
        QPdfExportSettings settings;
        settings.title = QStringLiteral("Threaded");
        printer.setHeader(settings);
        printer.addTree(&m_tree, true);
        BoxAnswerer answer(QMessageBox::Yes);
        EXPECT_TRUE(printer.printWithProgress(nullptr, pdf));
        EXPECT_EQ(answer.texts, QStringList { QStringLiteral("PDF export finished|Do you want to open report?") });
    }
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(pdf));
    EXPECT_TRUE(opened[0].toString().startsWith(QStringLiteral("file:///")));
    EXPECT_FALSE(opened[0].toString().startsWith(QStringLiteral("file:////")));
    EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("Threaded")));
    // The pictures reached the thread's copy as images, the pixmap cell at its own size and without text.
    const QList<PdfImage> images = pdfImages(pdf);
    EXPECT_EQ(images.size(), 7);
    EXPECT_EQ(std::count_if(images.cbegin(), images.cend(), [](const PdfImage& i) { return i.width == 30 && i.height == 20; }), 1);
    EXPECT_FALSE(pdfText(pdf).contains(QStringLiteral("ROW1")));
    EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("ROW2")));

    // A folder that cannot be written.
    QDir(m_dir.path()).mkdir(QStringLiteral("ro"));
    QFile::setPermissions(file(QStringLiteral("ro")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QPdfTablePrinter printer;
    printer.addTree(&m_tree, true);
    BoxAnswerer answer(QMessageBox::Ok);
    const QString target = getuid() == 0 ? file(QStringLiteral("missing/dir/x.pdf")) : file(QStringLiteral("ro/x.pdf"));
    EXPECT_FALSE(printer.printWithProgress(nullptr, target));
    EXPECT_EQ(answer.texts,
        QStringList { QStringLiteral("PDF export finished|Error exporting PDF!\nUnable to open file: %1!\n%2")
                          .arg(target, QString::fromLocal8Bit(strerror(getuid() == 0 ? ENOENT : EACCES))) });
    EXPECT_EQ(opened.size(), 1);
    QPdfTablePrinter::setUrlOpener(nullptr);
}

// The closing ends the progress's wait while the printing thread still paints (held at a gate):
// the view then goes, as the closing deletes it.
TEST_F(PdfTablePrinterTest, TheClosingDuringAPrintDropsTheFileShowsNoBoxAndBoundsTheJoin)
{
    enum class Stop { ClosingWithAStuckThread, ClosingWithAThreadThatEnds, ViewDeleted };
    const struct {
        const char* name;
        Stop stop;
        int joinMsec;
    } cases[] = {
        { "the closing: a stuck thread is left within the bound", Stop::ClosingWithAStuckThread, 0 },
        { "the closing: a thread that ends is joined", Stop::ClosingWithAThreadThatEnds, 60000 },
        { "the view deleted meanwhile", Stop::ViewDeleted, 60000 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QSemaphore gate;
        std::atomic<QThread*> printing { nullptr };
        QPdfTablePrinter::setPrintingHook([&] {
            printing.store(QThread::currentThread());
            gate.acquire();
        });
        QPdfTablePrinter::setJoinMsec(c.joinMsec);
        const QString pdf = file(QStringLiteral("closing.pdf"));
        QFile::remove(pdf);
        QPointer<QWidget> view = new QWidget;
        QObject context;
        bool closed = false;
        QTimer during;
        QObject::connect(&during, &QTimer::timeout, [&] {
            if (!printing.load() || !QModalLoops::running())
                return;
            during.stop();
            if (c.stop == Stop::ViewDeleted) {
                gate.release();
                delete view.data();
                return;
            }
            if (c.stop == Stop::ClosingWithAThreadThatEnds)
                gate.release();
            QModalLoops::endAll(&context, 0, [&] {
                delete view.data();
                closed = true;
            });
        });
        during.start(0);
        BoxAnswerer answer(QMessageBox::Yes);
        QPdfTablePrinter printer;
        printer.addTree(&m_tree, true);
        EXPECT_FALSE(printer.printWithProgress(view, pdf));
        // A left thread is held at its gate, so still there; a joined one is deleted already.
        QPointer<QThread> thread;
        if (c.stop == Stop::ClosingWithAStuckThread) {
            thread = printing.load();
            EXPECT_FALSE(thread->isFinished());
            gate.release();
        }
        while ((c.stop != Stop::ViewDeleted && !closed) || thread)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        EXPECT_TRUE(view.isNull());
        EXPECT_TRUE(answer.texts.isEmpty()) << answer.texts.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(QFile::exists(pdf));
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {}) << "no temporary left";
        QPdfTablePrinter::setPrintingHook(nullptr);
    }
    QPdfTablePrinter::setJoinMsec(5000);
}

// A thread the closing's bounded join left is waited for and deleted once the application's loop
// has returned (its end), before anything else goes: it is gone when exec returns, no event having
// run since.
TEST_F(PdfTablePrinterTest, AThreadLeftByTheClosingIsWaitedForWhenTheLoopReturns)
{
    QSemaphore gate;
    std::atomic<QThread*> printing { nullptr };
    QPdfTablePrinter::setPrintingHook([&] {
        printing.store(QThread::currentThread());
        gate.acquire();
    });
    QPdfTablePrinter::setJoinMsec(0);
    const QString pdf = file(QStringLiteral("left.pdf"));
    QObject context;
    QTimer during;
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (!printing.load() || !QModalLoops::running())
            return;
        during.stop();
        QModalLoops::endAll(&context, 0, [] {});
    });
    during.start(0);
    // Connected before the printer's own wait: the gate opens as the loop returns.
    const QMetaObject::Connection opening
        = QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] { gate.release(); });
    QPdfTablePrinter printer;
    printer.addTree(&m_tree, true);
    EXPECT_FALSE(printer.printWithProgress(nullptr, pdf));
    const QPointer<QThread> thread = printing.load();
    ASSERT_FALSE(thread.isNull());
    EXPECT_FALSE(thread->isFinished()) << "held at its gate";
    QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
    qApp->exec();
    EXPECT_TRUE(thread.isNull()) << "not waited for when the loop returned";
    EXPECT_FALSE(QFile::exists(pdf));
    QObject::disconnect(opening);

    // One still running past the end's bound is left as it is (its own heading, rows and file), the
    // end going on: its gate opens only after exec has returned.
    printing.store(nullptr);
    QPdfTablePrinter::setEndWaitMsec(0);
    during.start(0);
    {
        QPdfTablePrinter late;
        late.addTree(&m_tree, true);
        EXPECT_FALSE(late.printWithProgress(nullptr, pdf));
    }
    QThread* const lateThread = printing.load();
    ASSERT_NE(lateThread, nullptr);
    QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
    qApp->exec();
    EXPECT_FALSE(lateThread->isFinished()) << "still held at its gate, and not deleted";
    gate.release();
    lateThread->wait();
    delete lateThread;
    EXPECT_FALSE(QFile::exists(pdf));
    QPdfTablePrinter::setEndWaitMsec(5000);
    QPdfTablePrinter::setPrintingHook(nullptr);
    QPdfTablePrinter::setJoinMsec(5000);
}

TEST(PdfTablePrinterDialog, RecentTitlesAndDescriptions)
{
    MemorySettingsManager manager;
    FakeHux hux;
    hux.settingsManager = &manager;
    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten << QStringLiteral("t%1").arg(i);
    manager.store.insert(QStringLiteral("titles"), ten);
    manager.store.insert(QStringLiteral("descriptions"), QStringList { QStringLiteral("d0") });
    manager.store.insert(QStringLiteral("scale"), 55);
    manager.store.insert(QStringLiteral("orientation"), 1);
    const struct {
        const char* name;
        QString title;
        QString description;
        QStringList titles;
        QStringList descriptions;
    } cases[] = {
        { "the proposed texts change nothing", QStringLiteral("Proposed"), QStringLiteral("Proposed text"), ten,
            { QStringLiteral("d0") } },
        { "a new title goes first and the eleventh drops", QStringLiteral("New"), QStringLiteral("Proposed text"),
            QStringList { QStringLiteral("New") } + ten.mid(0, 9), { QStringLiteral("d0") } },
        { "an earlier title moves to the front", QStringLiteral("t5"), QStringLiteral("d0"),
            QStringList { QStringLiteral("t5") } + ten.mid(0, 5) + ten.mid(6), { QStringLiteral("d0") } },
    };
    const QHash<QString, QVariant> initial = manager.store;
    for (const auto& c : cases) {
        manager.store = initial;
        QPdfTablePrinterDialog dialog(&hux, QStringLiteral("Proposed"), QStringLiteral("Proposed text"));
        EXPECT_EQ(dialog.titleComboBox()->count(), 10) << c.name;
        EXPECT_EQ(dialog.scaleSpinBox()->value(), 55);
        EXPECT_EQ(dialog.orientationComboBox()->currentIndex(), 1);
        EXPECT_EQ(dialog.titleComboBox()->currentText(), QStringLiteral("Proposed"));
        dialog.titleComboBox()->setEditText(c.title);
        dialog.descriptionComboBox()->setEditText(c.description);
        dialog.scaleSpinBox()->setValue(70);
        const QPdfExportSettings s = dialog.settings();
        EXPECT_EQ(s.title, c.title) << c.name;
        EXPECT_EQ(s.scale, 70);
        EXPECT_EQ(s.orientation, 1);
        EXPECT_EQ(manager.store.value(QStringLiteral("titles")).toStringList(), c.titles) << c.name;
        EXPECT_EQ(manager.store.value(QStringLiteral("descriptions")).toStringList(), c.descriptions) << c.name;
        EXPECT_EQ(manager.store.value(QStringLiteral("scale")).toInt(), 70);
    }
    EXPECT_EQ(manager.groups.value(0), QStringLiteral("PdfExportSettings"));
}

TEST(PdfPrintOptionsDialog, PaperSizeIndexIsThePageSizeNumber)
{
    QPdfPrintOptions options;
    options.paperSize = 8;
    options.orientation = 1;
    options.scale = 150;
    QPdfPrintOptionsDialog dialog(nullptr, options);
    EXPECT_EQ(dialog.sizeComboBox()->currentText(), QStringLiteral("A3"));
    const QPdfPrintOptions back = dialog.options();
    EXPECT_EQ(back.paperSize, 8);
    EXPECT_EQ(back.orientation, 1);
    EXPECT_EQ(back.scale, 150);
}

#include "qpdftableprinter_test.moc"
