#include "../hux/huxdesktop.h"
#include "glchildprocess.h"
#include "qhuxutils.h"
#include "requiretool.h"
#include "xvfbserver.h"

#include <gtest/gtest.h>

#include <ctime>

#include <QtCore/QBuffer>
#include <QtCore/QDateTime>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeWidget>

namespace {

TEST(QHuxUtils, Durations)
{
    const struct
    {
        qint64 ms;
        const char* text;
    } cases[] = { { 0, "" }, { -5, "" }, { 1000, " 1s" }, { 59999, " 59s" }, { 61000, " 1m 1s" },
        { 3600000, " 60m 0s" }, { 3600001, " 1h 0m 0s" }, { 86400000, " 24h 0m 0s" }, { 90061000, " 1d 1h 1m 1s" } };
    for (const auto& c : cases)
        EXPECT_EQ(QHuxUtils::durationToString(c.ms), c.text) << c.ms;
    EXPECT_EQ(QHuxUtils::intervalToString(0, 5000), "");
    EXPECT_EQ(QHuxUtils::intervalToString(5000, 5000), "");
    EXPECT_EQ(QHuxUtils::intervalToString(9000, 5000), "");
    EXPECT_EQ(QHuxUtils::intervalToString(1000, 62000), " 1m 1s");
}

// A delegate that shows its cells with a quote, like a formatting delegate would.
class QuotingDelegate : public QStyledItemDelegate
{
public:
    QString displayText(const QVariant& value, const QLocale&) const override { return "\"" + value.toString() + "\""; }
};

QString csvOfTree(QTreeWidget& tree)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QHuxUtils::CsvWriter csv(&buffer);
        QHuxUtils::exportTreeToCsv(&tree, csv, true);
    }
    return QString::fromUtf8(bytes);
}

class CsvTest : public ::testing::Test
{
protected:
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(CsvTest, TreesExportTopLevelItemsAsShown)
{
    QLocale::setDefault(QLocale::c());
    QTreeWidget tree;
    tree.setColumnCount(4);
    tree.setHeaderLabels({ "Name", "Hidden", "Value", "Shown" });
    tree.setColumnHidden(1, true);
    QuotingDelegate delegate;
    tree.setItemDelegateForColumn(3, &delegate);
    auto* top = new QTreeWidgetItem(&tree, QStringList { "Kamera \"Süd\"", "x", "", "a" });
    top->setData(2, Qt::DisplayRole, 2.5);
    new QTreeWidgetItem(top, QStringList { "child", "y", "z", "b" });
    new QTreeWidgetItem(&tree, QStringList { "Zweite", "x", "w", "c" });
    const QString csv = csvOfTree(tree);
    EXPECT_EQ(csv, "\"Name\",\"Value\",\"\"\"Shown\"\"\"\r\n"
                   "\"Kamera \"\"Süd\"\"\",\"2.5\",\"\"\"a\"\"\"\r\n"
                   "\"Zweite\",\"w\",\"\"\"c\"\"\"\r\n");
    EXPECT_FALSE(csv.toUtf8().startsWith("\xEF\xBB\xBF"));

    // A decimal-comma locale separates with ";".
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString german = csvOfTree(tree);
    EXPECT_TRUE(german.startsWith("\"Name\";\"Value\";")) << german.toStdString();
    EXPECT_TRUE(german.contains("\"2,5\"")) << german.toStdString();
}

TEST_F(CsvTest, TablesAndPythonsCsvReader)
{
    QLocale::setDefault(QLocale::c());
    QTableWidget table(2, 2);
    table.setHorizontalHeaderLabels({ "A", "B" });
    table.setVerticalHeaderItem(0, new QTableWidgetItem("r1"));
    table.setItem(0, 0, new QTableWidgetItem("x,\"y\""));
    table.setItem(1, 1, new QTableWidgetItem("Łódź"));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QHuxUtils::CsvWriter csv(&buffer);
        QHuxUtils::exportTableToCsv(&table, csv, true, true);
    }
    EXPECT_EQ(QString::fromUtf8(bytes), "\"\",\"A\",\"B\"\r\n\"r1\",\"x,\"\"y\"\"\",\"\"\r\n\"\",\"\",\"Łódź\"\r\n");

    if (!QFileInfo::exists("/usr/bin/python3"))
        HUX_SKIP_WITHOUT_TOOL() << "no /usr/bin/python3";
    QProcess python;
    python.start("/usr/bin/python3", { "-c",
        "import csv,sys,io,json\nrows=list(csv.reader(io.TextIOWrapper(sys.stdin.buffer,encoding='utf-8',newline='')))\n"
        "print(json.dumps(rows))" });
    ASSERT_TRUE(python.waitForStarted());
    python.write(bytes);
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished());
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
        "[[\"\", \"A\", \"B\"], [\"r1\", \"x,\\\"y\\\"\", \"\"], [\"\", \"\", \"\\u0141\\u00f3d\\u017a\"]]");
}

TEST(QHuxUtils, FitToScreenKeepsTheFrameOnTheScreen)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    QWidget wide;
    wide.resize(200, 100);
    wide.move(area.right() - 50, area.top() + 10);
    QHuxUtils::fitToScreen(&wide);
    EXPECT_EQ(wide.frameGeometry().right(), area.right());
    EXPECT_EQ(wide.frameGeometry().top(), area.top() + 10);

    QWidget tall;
    tall.resize(100, area.height() + 300);
    tall.move(area.left() + 5, area.top() + 40);
    QHuxUtils::fitToScreen(&tall);
    EXPECT_EQ(tall.frameGeometry().top(), area.top());
    EXPECT_EQ(tall.frameGeometry().left(), area.left() + 5);
    // Taller than the screen: shrunk to it, the bottom on the screen too.
    EXPECT_EQ(tall.frameGeometry().bottom(), area.bottom());
    EXPECT_EQ(tall.width(), 100);
}

TEST(QHuxUtils, TimestampDelegateAndImages)
{
    QTimestampItemDelegate delegate;
    const QLocale locale = QLocale::c();
    EXPECT_EQ(delegate.displayText(QVariant(qint64(0)), locale), "");
    EXPECT_EQ(delegate.displayText(QVariant("text"), locale), "text");
    const QDateTime first = QDateTime::fromMSecsSinceEpoch(1, Qt::UTC).toLocalTime();
    EXPECT_EQ(delegate.displayText(QVariant(qint64(1)), locale),
        locale.toString(first.date(), QLocale::ShortFormat) + " " + locale.toString(first.time(), QLocale::LongFormat));

    QImage image(400, 200, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QHuxUtils::drawTextBox("Caption", Qt::AlignTop | Qt::AlignLeft, image, QRect());
    // The box darkens the corner; the far corner stays as it was.
    EXPECT_LT(qGray(image.pixel(4, 4)), qGray(QColor(Qt::gray).rgb()));
    EXPECT_EQ(image.pixel(390, 190), QColor(Qt::gray).rgb());
    const QByteArray png = QHuxUtils::imageToByteArray(image, "PNG", -1);
    EXPECT_TRUE(png.startsWith("\x89PNG"));
    EXPECT_TRUE(QHuxUtils::imageToByteArray(QImage(), "PNG", -1).isEmpty());
}

// The delegate's texts are Qt's own short date and long time (the zone's name included) around the
// changes to and from summer time in two zones, for locales with and without quoted words in their
// formats, the first text of a zone and the kept formats alike.
TEST(QHuxUtils, TimestampDelegateMatchesQtAcrossZoneChangesAndLocales)
{
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    const QByteArray previousTz = qgetenv("TZ");
    const auto utc = [](int y, int mo, int d, int h, int mi, int s) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toMSecsSinceEpoch();
    };
    struct Zone
    {
        const char* name;
        QList<qint64> instants;
    };
    const Zone zones[] = {
        { "Europe/Berlin",
            { utc(2024, 3, 31, 0, 59, 59), utc(2024, 3, 31, 1, 0, 0), utc(2024, 10, 27, 0, 59, 59),
                utc(2024, 10, 27, 1, 0, 0), utc(2024, 7, 1, 12, 0, 0) } },
        { "America/New_York",
            { utc(2024, 3, 10, 6, 59, 59), utc(2024, 3, 10, 7, 0, 0), utc(2024, 11, 3, 5, 59, 59),
                utc(2024, 11, 3, 6, 0, 0), utc(2024, 1, 1, 4, 59, 59) } },
    };
    const QLocale locales[] = { QLocale::c(), QLocale::system(),
        QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany),
        QLocale(QLocale::French, QLocale::Canada), QLocale(QLocale::Portuguese, QLocale::Brazil) };
    QTimestampItemDelegate delegate;
    for (const Zone& zone : zones) {
        qputenv("TZ", zone.name);
        tzset();
        for (const QLocale& locale : locales) {
            for (qint64 ms : zone.instants) {
                SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(zone.name, locale.name()).arg(ms).toStdString());
                const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
                const QString expected = locale.toString(local.date(), QLocale::ShortFormat) + " "
                    + locale.toString(local.time(), QLocale::LongFormat);
                EXPECT_EQ(delegate.displayText(QVariant(ms), locale), expected);
                EXPECT_EQ(delegate.displayText(QVariant(ms), locale), expected);
            }
        }
    }
    if (hadTz)
        qputenv("TZ", previousTz);
    else
        qunsetenv("TZ");
    tzset();
}

// The delegate's time of day is Qt's own long time at every hour, both sides of noon and midnight,
// for locales that write the day's half as a word (before or after the time), one-digit hours,
// quoted words, or digits of their own.
TEST(QHuxUtils, TimestampDelegateMatchesQtAtEveryHourOfTheDay)
{
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    const QByteArray previousTz = qgetenv("TZ");
    qputenv("TZ", "UTC");
    tzset();
    const QLocale locales[] = { QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
        QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::Korean, QLocale::SouthKorea),
        QLocale(QLocale::Chinese, QLocale::China), QLocale(QLocale::Japanese, QLocale::Japan),
        QLocale(QLocale::Arabic, QLocale::Egypt), QLocale(QLocale::Persian, QLocale::Iran),
        QLocale(QLocale::Catalan, QLocale::Spain), QLocale(QLocale::Hindi, QLocale::India),
        QLocale(QLocale::Polish, QLocale::Poland) };
    QTimestampItemDelegate delegate;
    const qint64 day = QDateTime(QDate(2026, 12, 30), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    for (const QLocale& locale : locales) {
        for (int hour = 0; hour < 24; ++hour) {
            for (const QTime& at : { QTime(hour, 0, 0), QTime(hour, 9, 5, 7), QTime(hour, 59, 59, 999) }) {
                const qint64 ms = day + at.msecsSinceStartOfDay();
                SCOPED_TRACE(QStringLiteral("%1 %2").arg(locale.name(), at.toString("HH:mm:ss.zzz")).toStdString());
                const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
                const QString expected = locale.toString(local.date(), QLocale::ShortFormat) + " "
                    + locale.toString(local.time(), QLocale::LongFormat);
                EXPECT_EQ(delegate.displayText(QVariant(ms), locale), expected);
            }
        }
    }
    if (hadTz)
        qputenv("TZ", previousTz);
    else
        qunsetenv("TZ");
    tzset();
}

// Run by MessageScreens below on an X server of two screens: a window on the second screen asks,
// as a parent and as the active window of a box without one; each box opens on that screen.
TEST(MessageScreensChild, DISABLED_OnTheAskersScreen)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2);
    QWidget asker;
    asker.resize(300, 200);
    asker.winId();
    asker.windowHandle()->setScreen(screens.at(1));
    asker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&asker, 10000));
    asker.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&asker, 10000));
    ASSERT_EQ(asker.windowHandle()->screen(), screens.at(1));

    QStringList seen;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || !box->windowHandle())
            return;
        seen << QStringLiteral("%1 on %2")
                    .arg(box->text())
                    .arg(screens.indexOf(box->windowHandle()->screen()));
        box->button(QMessageBox::Ok)->click();
    });
    answer.start(20);
    EXPECT_EQ(QHuxUtils::showMessage(QMessageBox::Warning, &asker, "Hux", "parented"), QMessageBox::Ok);
    // The asker active again once the first box is gone.
    asker.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&asker, 10000));
    QMessageBox parentless(QMessageBox::Question, "Hux", "parentless", QMessageBox::Ok | QMessageBox::Cancel,
        nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
    QHuxUtils::placeOnScreenOf(&parentless, nullptr);
    EXPECT_EQ(parentless.exec(), QMessageBox::Ok);
    EXPECT_EQ(seen.join(", ").toStdString(), "parented on 1, parentless on 1");
}

// Message boxes open on the screen of the window that asks, in a child on the X platform of an X
// server of two screens with openbox on each.
TEST(MessageScreens, OpenOnTheAskersXScreen)
{
    if (QStandardPaths::findExecutable("Xvfb").isEmpty()
        || QStandardPaths::findExecutable("openbox").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "Xvfb and openbox are needed";
    XvfbServer xvfb({ "1366x768", "1366x768" });
    ASSERT_FALSE(xvfb.display().isEmpty());
    huxdesktop::WindowManagerProcess first(xvfb.display() + ".0");
    ASSERT_TRUE(first.waitReady()) << first.report();
    huxdesktop::WindowManagerProcess second(xvfb.display() + ".1");
    ASSERT_TRUE(second.waitReady()) << second.report();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", xvfb.display() + ".0");
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("QT_XCB_GL_INTEGRATION", "none");
    const GlChildResult child = runGlChild(env, "MessageScreensChild.DISABLED_OnTheAskersScreen", 120000);
    EXPECT_TRUE(child.passed(1)) << child.report().constData();
}

} // namespace
