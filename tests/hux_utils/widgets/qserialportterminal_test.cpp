// The serial port terminal against a serial port object over a pseudo-terminal inside a running
// engine: the test plays the device at the other end of the line.

#include "widgets/qserialportterminal.h"

#include "fakehux.h"
#include "interfaces/ifobjectproxy.h"
#include "ptyserialport.h"
#include "app/qapp.h"
#include "dialogs/qcmddialog.h"
#include "tasks/qcoretaskscheduler2.h"
#include "objects/qiomanager.h"

#include "wholewrites.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>

#include <memory>

namespace {

const QString kPort = QStringLiteral("serial..live..0..hux..0");

class TerminalHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfTaskScheduler* guiThread() override { return &gui; }
    IfApp* coreApp = nullptr;
    QCoreTaskScheduler2 gui;
};

// Closes every message box that opens while it lives, keeping its title and text.
class BoxCloser
{
public:
    BoxCloser()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes << box->windowTitle() + QStringLiteral(": ") + box->text();
                box->done(QMessageBox::Ok);
            }
        });
        m_timer.start(0);
    }
    QStringList boxes;

private:
    QTimer m_timer;
};

// The pane's layout, counting what each change of the text makes it lay out again: the blocks from
// the one the change starts in to the one it ends in. Beyond the characters the change adds, that is
// the lines at its two ends.
class CountingLayout : public QPlainTextDocumentLayout
{
public:
    using QPlainTextDocumentLayout::QPlainTextDocumentLayout;
    int changes = 0;
    int worstBeyondAdded = 0;

protected:
    void documentChanged(int from, int removed, int added) override
    {
        const QTextBlock last = document()->findBlock(from + added);
        int touched = 0;
        for (QTextBlock block = document()->findBlock(from); block.isValid(); block = block.next()) {
            touched += block.length();
            if (block == last)
                break;
        }
        ++changes;
        worstBeyondAdded = qMax(worstBeyondAdded, touched - added);
        QPlainTextDocumentLayout::documentChanged(from, removed, added);
    }
};

class SerialTerminalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QCmdDialog::setDelays(30000, 100);
        m_app.reset(new QApp(m_dir.path(),
            { QStringLiteral("hux"), QStringLiteral("-settings_path"), m_dir.path() + "/settings",
                QStringLiteral("-log_path"), m_dir.path() + "/logs" },
            QStringLiteral("hux"), false, false));
        registerSerialMessages(m_app->ioManager());
        m_app->init();
        m_hux.coreApp = m_app.get();
        port.reset(new PtySerialPort(m_app.get(), m_app->mainThread(), kPort));
        ASSERT_TRUE(port->open());
    }
    void TearDown() override
    {
        QSerialPortTerminal::setSaveFileName(nullptr);
        QSerialPortTerminal::setMaxBytes(0);
        port.reset();
        if (m_app)
            m_app->exit();
        m_app.reset();
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
    }
    // The device sends bytes; the terminal has them once its received data grew by their size.
    void receive(QSerialPortTerminal& terminal, const QByteArray& bytes)
    {
        const int before = terminal.receivedData().size();
        ASSERT_TRUE(port->deviceWrite(bytes));
        ASSERT_TRUE(QTest::qWaitFor([&] { return terminal.receivedData().size() >= before + bytes.size(); }))
            << terminal.receivedData().size();
    }
    static void select(QSerialPortTerminal& terminal, int from, int to)
    {
        QTextCursor cursor = terminal.readEdit()->textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        terminal.readEdit()->setTextCursor(cursor);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<QApp> m_app;
    TerminalHux m_hux;
    std::unique_ptr<PtySerialPort> port;
};

} // namespace

TEST_F(SerialTerminalTest, ReceivedBytesShowOneCharacterEachAndTheirCodes)
{
    QSerialPortTerminal terminal(&m_hux, kPort);
    EXPECT_EQ(terminal.windowTitle(), QStringLiteral("Terminal"));
    EXPECT_TRUE(terminal.writeButton()->isEnabled());
    EXPECT_TRUE(terminal.readEdit()->isReadOnly());
    EXPECT_EQ(terminal.readEdit()->font().family(), QStringLiteral("Lucida Console"));
    // Whatever family stands in for it, every character takes the same width.
    const QFontMetrics metrics(terminal.readEdit()->font());
    EXPECT_EQ(metrics.horizontalAdvance(QLatin1Char('i')), metrics.horizontalAdvance(QLatin1Char('W')))
        << qPrintable(QFontInfo(terminal.readEdit()->font()).family());
    EXPECT_EQ(metrics.horizontalAdvance(QLatin1Char('.')), metrics.horizontalAdvance(QLatin1Char('M')));
    receive(terminal, QByteArray::fromHex("410d0a09ff"));
    EXPECT_EQ(terminal.receivedData(), QByteArray::fromHex("410d0a09ff"));
    EXPECT_EQ(terminal.readEdit()->toPlainText(), QStringLiteral("A.\n.") + QChar(0xff));

    select(terminal, 0, 5);
    EXPECT_EQ(terminal.readCodes()->text(), QStringLiteral("41(A) 0d(\\r) 0a(\\n) 09(\\t) ff(") + QChar(0xff) + ") ");
    select(terminal, 0, 2);
    EXPECT_EQ(terminal.readCodes()->text(), QStringLiteral("41(A) 0d(\\r) "));

    // 19 characters give 19 codes; 20 are too many.
    receive(terminal, QByteArray(30, 'x') + QByteArray::fromHex("01"));
    const struct {
        int length;
        QString codes;
    } cases[] = {
        { 19, QStringLiteral("78(x) ").repeated(19) },
        { 20, QStringLiteral("Selection too long !") },
        { 0, QString() },
    };
    for (const auto& c : cases) {
        select(terminal, 5, 5 + c.length);
        EXPECT_EQ(terminal.readCodes()->text(), c.codes) << c.length;
    }
    select(terminal, 35, 36);
    EXPECT_EQ(terminal.readCodes()->text(), QStringLiteral("01() ")) << "other control bytes show no character";
}

TEST_F(SerialTerminalTest, WrittenTextIsPercentDecodedOnItsWayToThePort)
{
    QSerialPortTerminal terminal(&m_hux, kPort);
    const struct {
        const char* typed;
        QByteArray sent;
    } cases[] = {
        { "AT%0D", QByteArray::fromHex("41540d") },
        { "100%", QByteArrayLiteral("100%") },
        { "a%20b%0D%0A", QByteArrayLiteral("a b\r\n") },
        { "%4", QByteArrayLiteral("%4") },
        { "plain", QByteArrayLiteral("plain") },
    };
    for (const auto& c : cases) {
        terminal.writeEdit()->setText(QString::fromLatin1(c.typed));
        terminal.writeButton()->click();
        EXPECT_EQ(port->deviceRead(c.sent.size()), c.sent) << c.typed;
        EXPECT_EQ(terminal.writeEdit()->text(), QString::fromLatin1(c.typed)) << "the line is kept";
    }
    // Return in the line writes as well.
    terminal.writeEdit()->setText(QStringLiteral("%FF"));
    QTest::keyClick(terminal.writeEdit(), Qt::Key_Return);
    EXPECT_EQ(port->deviceRead(1), QByteArray::fromHex("ff"));
    EXPECT_EQ(port->writes(), 6);
}

// Shown, the dialog gives its first auto-default button the default: Return in the line used to
// write and then also press "Export data to file ...", whose file dialog opened over the terminal.
TEST_F(SerialTerminalTest, ReturnInTheShownTerminalWritesOnceAndPressesNoButton)
{
    QSerialPortTerminal terminal(&m_hux, kPort);
    int asked = 0;
    QSerialPortTerminal::setSaveFileName([&](QWidget*, const QString&, const QString&) {
        ++asked;
        return QString();
    });
    terminal.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&terminal));
    terminal.activateWindow();
    terminal.writeEdit()->setFocus();
    terminal.writeEdit()->setText(QStringLiteral("A%0D%0A"));
    QTest::keyClick(terminal.writeEdit(), Qt::Key_Return);
    EXPECT_EQ(port->deviceRead(3), QByteArrayLiteral("A\r\n"));
    QApplication::processEvents();
    EXPECT_EQ(port->writes(), 1);
    EXPECT_EQ(asked, 0) << "Return pressed the export button";
    EXPECT_FALSE(terminal.exportButton()->isDefault());
    EXPECT_FALSE(terminal.writeButton()->isDefault());
}

TEST_F(SerialTerminalTest, ARejectedWriteShowsThePortsErrorText)
{
    QSerialPortTerminal terminal(&m_hux, kPort);
    port->setBroken(true);
    terminal.writeEdit()->setText(QStringLiteral("x"));
    BoxCloser closer;
    terminal.writeData();
    ASSERT_EQ(closer.boxes.size(), 1);
    EXPECT_TRUE(closer.boxes[0].startsWith(QStringLiteral("SerialWriteData: Write error: "))) << qPrintable(closer.boxes[0]);
    EXPECT_EQ(port->writes(), 1);
}

TEST_F(SerialTerminalTest, ExportWritesTheRawBytesAndReportsAFailure)
{
    QSerialPortTerminal terminal(&m_hux, kPort);
    const QByteArray bytes = QByteArray::fromHex("00410d0aff") + QByteArray(100, '\x7f');
    receive(terminal, bytes);
    QString answer = m_dir.path() + "/out.dat";
    QStringList asked;
    QSerialPortTerminal::setSaveFileName([&](QWidget* parent, const QString& caption, const QString& filter) {
        EXPECT_EQ(parent, &terminal);
        asked << caption + QStringLiteral("|") + filter;
        return answer;
    });
    {
        QFile old(answer);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(1000, 'o'));
    }
    terminal.exportButton()->click();
    EXPECT_EQ(asked, QStringList { QStringLiteral("Data files|Data files (*.dat)") });
    QFile out(answer);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), bytes) << "the old, longer file is truncated";

    answer = m_dir.path() + "/missing/out.dat";
    BoxCloser closer;
    terminal.exportData();
    ASSERT_EQ(closer.boxes.size(), 1);
    EXPECT_TRUE(closer.boxes[0].startsWith(QStringLiteral("Data files: Can't write the data to ") + answer));

    answer.clear(); // cancelled
    terminal.exportData();
    EXPECT_EQ(closer.boxes.size(), 1);
}

// The terminal's export among the program's writers: whole or the old file kept, and the reason said.
TEST_F(SerialTerminalTest, TheExportIsWholeOrNotThereAndSaysWhy)
{
    QSerialPortTerminal terminal(&m_hux, kPort);
    QByteArray bytes;
    for (int i = 0; bytes.size() < 96 * 1024; ++i)
        bytes += QByteArray::number(i) + '\n';
    receive(terminal, bytes);
    QString answer;
    QSerialPortTerminal::setSaveFileName([&](QWidget*, const QString&, const QString&) { return answer; });
    WholeWriteCheck check;
    check.root = m_dir.filePath("volumes");
    check.name = "out.dat";
    check.write = [&](const QString& path) {
        answer = path;
        BoxCloser closer;
        terminal.exportData();
        return closer.boxes.join('\n');
    };
    check.check = [&](const QString& path) { EXPECT_EQ(wholewrites::readAll(path), bytes); };
    expectWrittenWholeOrNotAtAll(check);
}

TEST_F(SerialTerminalTest, TheViewFollowsNewDataOnlyFromTheBottom)
{
    QSerialPortTerminal terminal(&m_hux, kPort);
    terminal.show();
    QByteArray lines;
    for (int i = 0; i < 200; ++i)
        lines += QByteArray::number(i) + '\n';
    receive(terminal, lines);
    QScrollBar* bar = terminal.readEdit()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    receive(terminal, "more\nand more\n");
    EXPECT_EQ(bar->value(), bar->maximum()) << "at the bottom the view follows";

    bar->setValue(3);
    select(terminal, 10, 12);
    const int maximum = bar->maximum();
    receive(terminal, lines);
    EXPECT_GT(bar->maximum(), maximum);
    EXPECT_EQ(bar->value(), 3) << "a reader scrolled up is left where he is";
    EXPECT_EQ(terminal.readEdit()->textCursor().selectionStart(), 10);
    EXPECT_EQ(terminal.readEdit()->textCursor().selectionEnd(), 12);
}

TEST_F(SerialTerminalTest, BeyondTheLimitTheOldestBytesLeaveDataAndPaneTogether)
{
    QSerialPortTerminal::setMaxBytes(10);
    QSerialPortTerminal terminal(&m_hux, kPort);
    receive(terminal, "abc\ndefg");
    select(terminal, 5, 7); // "ef"
    ASSERT_TRUE(port->deviceWrite("\tXYZ"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return terminal.receivedData().endsWith("XYZ"); }));
    EXPECT_EQ(terminal.receivedData(), QByteArrayLiteral("c\ndefg\tXYZ"));
    EXPECT_EQ(terminal.readEdit()->toPlainText(), QSerialPortTerminal::displayText(terminal.receivedData()));
    // The selection moved with its bytes, and positions are still indices of the data.
    EXPECT_EQ(terminal.readEdit()->textCursor().selectedText(), QStringLiteral("ef"));
    select(terminal, 0, 2);
    EXPECT_EQ(terminal.readCodes()->text(), QStringLiteral("63(c) 0a(\\n) "));
}

TEST_F(SerialTerminalTest, AnUnknownPortDisablesWritingAndExportsNothing)
{
    QSerialPortTerminal terminal(&m_hux, QStringLiteral("nosuchobject"));
    EXPECT_EQ(terminal.proxy(), nullptr);
    EXPECT_FALSE(terminal.writeButton()->isEnabled());
    terminal.writeEdit()->setText(QStringLiteral("x"));
    terminal.writeData();
    EXPECT_EQ(port->writes(), 0);
    const QString name = m_dir.path() + "/empty.dat";
    QSerialPortTerminal::setSaveFileName([&](QWidget*, const QString&, const QString&) { return name; });
    terminal.exportData();
    QFile out(name);
    ASSERT_TRUE(out.exists());
    EXPECT_EQ(out.size(), 0);
}

TEST_F(SerialTerminalTest, TheContextMenuCopiesSelectsAndSwitchesWrapping)
{
    QSerialPortTerminal terminal(&m_hux, kPort);
    receive(terminal, "hello");
    std::unique_ptr<QMenu> menu(terminal.createContextMenu());
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 5);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Copy"));
    EXPECT_EQ(actions[0]->shortcut(), QKeySequence(QKeySequence::Copy));
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), QStringLiteral("Select all"));
    EXPECT_TRUE(actions[3]->isSeparator());
    EXPECT_EQ(actions[4]->text(), QStringLiteral("Wrap lines"));
    EXPECT_TRUE(actions[4]->isChecked());

    actions[2]->trigger();
    EXPECT_EQ(terminal.readEdit()->textCursor().selectedText(), QStringLiteral("hello"));
    EXPECT_EQ(terminal.readCodes()->text(), QStringLiteral("68(h) 65(e) 6c(l) 6c(l) 6f(o) "));
    actions[4]->trigger();
    EXPECT_EQ(terminal.readEdit()->lineWrapMode(), QPlainTextEdit::NoWrap);
    std::unique_ptr<QMenu> again(terminal.createContextMenu());
    EXPECT_FALSE(again->actions()[4]->isChecked());
    terminal.wrapLines();
    EXPECT_EQ(terminal.readEdit()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
}

// A device that never sends a line feed (binary data, lines ended by CR): the pane breaks its lines
// at a fixed width, so that each append lays out only its own lines, also with the pane at its cap;
// positions still name their bytes, and a break made for the width names none.
TEST_F(SerialTerminalTest, DataWithoutLineFeedsLaysOutOnlyEachAppendsOwnLinesAtTheCap)
{
    QSerialPortTerminal terminal(&m_hux, kPort);
    auto* document = new QTextDocument(terminal.readEdit());
    auto* layout = new CountingLayout(document);
    document->setDocumentLayout(layout);
    document->setUndoRedoEnabled(false);
    terminal.readEdit()->setDocument(document);
    terminal.resize(831, 514);
    terminal.show();

    QByteArray chunk;
    for (int i = 0; i < 128 * 1024; ++i)
        chunk += char(i % 251 == '\n' ? '\r' : i % 251);
    const int rounds = QSerialPortTerminal::DefaultMaxPaneBytes / chunk.size() + 2;
    for (int i = 0; i < rounds; ++i)
        ASSERT_NO_FATAL_FAILURE(receive(terminal, chunk));
    EXPECT_GT(layout->changes, rounds);
    EXPECT_LE(layout->worstBeyondAdded, 2 * (QSerialPortTerminal::PaneLineBytes + 1));

    // All of it is kept for the export; the pane holds the newest bytes up to its cap, in lines of
    // at most the fixed width.
    const QByteArray data = terminal.receivedData();
    ASSERT_EQ(data.size(), rounds * chunk.size());
    int longest = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        longest = qMax(longest, block.length() - 1);
    EXPECT_EQ(longest, QSerialPortTerminal::PaneLineBytes);
    const int shown = document->characterCount() - 1 - (document->blockCount() - 1);
    EXPECT_EQ(shown, QSerialPortTerminal::DefaultMaxPaneBytes);
    EXPECT_EQ(terminal.byteIndexAt(0), data.size() - shown);

    // The last three bytes by their positions; the break after the first line is none.
    const int end = document->characterCount() - 1;
    select(terminal, end - 3, end);
    QString codes;
    for (int i = data.size() - 3; i < data.size(); ++i) {
        const QChar c = QChar::fromLatin1(data.at(i));
        const QString inside = data.at(i) == '\r' ? QStringLiteral("\\r")
            : data.at(i) == '\t'                  ? QStringLiteral("\\t")
            : c.isPrint()                          ? QString(c)
                                                   : QString();
        codes += QStringLiteral("%1(%2) ").arg(quint8(data.at(i)), 2, 16, QLatin1Char('0')).arg(inside);
    }
    EXPECT_EQ(terminal.readCodes()->text(), codes);
    const QTextBlock first = document->begin();
    EXPECT_EQ(terminal.byteIndexAt(first.position() + first.length() - 1), -1);
    EXPECT_EQ(terminal.byteIndexAt(first.next().position()), terminal.byteIndexAt(first.position() + first.length() - 2) + 1);
}

// Lines that end in line feeds keep them as their breaks, each break the index of its byte; a line
// longer than the width is broken after it without a byte.
TEST_F(SerialTerminalTest, LineFeedsEndLinesAndLongLinesBreakAtTheWidth)
{
    QSerialPortTerminal terminal(&m_hux, kPort);
    const int width = QSerialPortTerminal::PaneLineBytes;
    const QByteArray longLine(width + 5, 'x');
    const QByteArray exact(width, 'y');
    receive(terminal, "ab\n" + longLine + "\n" + exact + "\nz");
    const QStringList lines = terminal.readEdit()->toPlainText().split('\n');
    EXPECT_EQ(lines, (QStringList { "ab", QString(width, 'x'), "xxxxx", QString(width, 'y'), "z" }));
    struct Case
    {
        int position;
        int index;
    } cases[] = {
        { 2, 2 },                          // the line feed after "ab"
        { 3, 3 },                          // the first x
        { 3 + width, -1 },                 // the break for the width
        { 4 + width, 3 + width },          // the x after it
        { 9 + width, 8 + width },          // the line feed after the long line
        { 10 + 2 * width, 9 + 2 * width }, // the line feed after a line of exactly the width
        { 11 + 2 * width, 10 + 2 * width },
        { 12 + 2 * width, -1 },            // after the end
    };
    for (const Case& c : cases)
        EXPECT_EQ(terminal.byteIndexAt(c.position), c.index) << c.position;
}
