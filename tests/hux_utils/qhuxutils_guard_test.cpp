#include "qhuxutils.h"
#include "requiretool.h"
#include "widgets/qxmltreewidget.h"

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtWidgets/QTreeWidget>
#include <QtXml/QDomDocument>

namespace {

// Python's csv module reads the file back as a spreadsheet would be handed it: one JSON list of rows.
QString pythonRows(const QByteArray& bytes)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"),
            QStringLiteral(
                "import csv,sys,io,json\n"
                "rows=list(csv.reader(io.TextIOWrapper(sys.stdin.buffer,encoding='utf-8',newline='')))\n"
                "print(json.dumps(rows))") });
    if (!python.waitForStarted())
        return QString();
    python.write(bytes);
    python.closeWriteChannel();
    python.waitForFinished();
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
}

TEST(CsvFormulaGuard, TextThatASpreadsheetWouldRunGetsAQuoteNumbersStay)
{
    QLocale::setDefault(QLocale::c());
    const struct
    {
        const char* cell;
        const char* written;
    } cases[] = {
        { "=HYPERLINK(\"x\")", "'=HYPERLINK(\"x\")" },
        { "+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0" },
        { "-2+3", "'-2+3" },
        { "@SUM(A1)", "'@SUM(A1)" },
        { "\tindent", "'\tindent" },
        { "\rline", "'\rline" },
        { "-inf", "'-inf" },
        { "-", "'-" },
        { "-5", "-5" },
        { "+12.5", "+12.5" },
        { "-.5", "-.5" },
        { "Camera = 1", "Camera = 1" },
        { "", "" },
    };
    QTreeWidget tree;
    tree.setColumnCount(1);
    tree.setHeaderLabels({ QStringLiteral("Message") });
    for (const auto& c : cases) {
        EXPECT_EQ(QHuxUtils::csvGuard(QString::fromUtf8(c.cell)), QString::fromUtf8(c.written)) << c.cell;
        new QTreeWidgetItem(&tree, QStringList { QString::fromUtf8(c.cell) });
    }
    // A table's cells go through the same guard.
    EXPECT_EQ(QHuxUtils::csvCell(QStringLiteral("=1+1")), "'=1+1");
    EXPECT_EQ(QHuxUtils::csvCell(-5), "-5");

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QHuxUtils::CsvWriter csv(&buffer);
        QHuxUtils::exportTreeToCsv(&tree, csv, true);
    }
    if (!QFileInfo::exists(QStringLiteral("/usr/bin/python3")))
        HUX_SKIP_WITHOUT_TOOL() << "no /usr/bin/python3";
    QStringList expected { QStringLiteral("[\"Message\"]") };
    for (const auto& c : cases) {
        QString json = QString::fromUtf8(c.written);
        json.replace(QLatin1Char('"'), QStringLiteral("\\\""))
            .replace(QLatin1Char('\t'), QStringLiteral("\\t"));
        json.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
        expected << QStringLiteral("[\"%1\"]").arg(json);
    }
    EXPECT_EQ(pythonRows(bytes), QLatin1Char('[') + expected.join(QStringLiteral(", ")) + QLatin1Char(']'));
}

TEST(NamedTimeRanges, EveryEntryOnAFixedClock)
{
    using R = QHuxUtils::NamedTimeRange;
    const QTime end(23, 59, 59, 999);
    const QTime midnight(0, 0);
    // Wednesday 2026-12-16 14:30:15.250, Monday 2026-12-14 and Sunday 2026-12-20.
    const QDateTime wednesday(QDate(2026, 12, 16), QTime(14, 30, 15, 250));
    const QDateTime monday(QDate(2026, 12, 14), QTime(8, 0));
    const QDateTime sunday(QDate(2026, 12, 20), QTime(22, 0));
    const struct
    {
        R entry;
        QDateTime now;
        QDateTime begin;
        QDateTime finish;
    } cases[] = {
        { R::Last15Minutes, wednesday, wednesday.addSecs(-900), wednesday },
        { R::LastHour, wednesday, wednesday.addSecs(-3600), wednesday },
        { R::Today, wednesday, QDateTime(QDate(2026, 12, 16), midnight),
            QDateTime(QDate(2026, 12, 16), end) },
        { R::Yesterday, wednesday, QDateTime(QDate(2026, 12, 15), midnight),
            QDateTime(QDate(2026, 12, 15), end) },
        { R::Yesterday, QDateTime(QDate(2027, 1, 1), QTime(0, 0, 1)),
            QDateTime(QDate(2026, 12, 31), midnight), QDateTime(QDate(2026, 12, 31), end) },
        { R::ThisWeek, wednesday, QDateTime(QDate(2026, 12, 14), midnight),
            QDateTime(QDate(2026, 12, 16), end) },
        { R::ThisWeek, monday, QDateTime(QDate(2026, 12, 14), midnight),
            QDateTime(QDate(2026, 12, 14), end) },
        { R::ThisWeek, sunday, QDateTime(QDate(2026, 12, 14), midnight),
            QDateTime(QDate(2026, 12, 20), end) },
        { R::ThisMonth, wednesday, QDateTime(QDate(2026, 12, 1), midnight),
            QDateTime(QDate(2026, 12, 16), end) },
    };
    for (const auto& c : cases) {
        const auto range = QHuxUtils::namedTimeRange(c.entry, c.now);
        EXPECT_EQ(range.first, c.begin) << int(c.entry) << " " << c.now.toString().toStdString();
        EXPECT_EQ(range.second, c.finish) << int(c.entry) << " " << c.now.toString().toStdString();
    }
}

TEST(XmlTreeCheckState, SetCheckStateOfTouchesOnlyTheNamedItems)
{
    QDomDocument doc;
    ASSERT_TRUE(
        doc.setContent(QStringLiteral("<item object='kols.a' text='A'>"
                                      "<item object='video..live..0..kols.a..0' text='C1'/>"
                                      "<item object='video..live..0..kols.a..1' text='C2'/></item>")));
    QXmlTreeWidget tree;
    tree.setContent(doc.documentElement(), true);
    tree.setCheckStateAll(Qt::Checked);
    tree.setCheckStateOf(Qt::Unchecked, { QStringLiteral("kols.a") });
    EXPECT_EQ(
        tree.checkedObjects(), QStringList({ "video..live..0..kols.a..0", "video..live..0..kols.a..1" }));
}

} // namespace
