#include "posconfigkit.h"

#include "app/qhuxfiledialog.h"
#include "config/qposbyteview.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

using namespace PosConfigKit;

namespace {

const QString Document = QStringLiteral("<posConfig><eventTypes codePage=\"UTF-8\"><eventType type=\"0\">"
                                        "<eventPattern><![CDATA[SALE (\\w+)]]></eventPattern></eventType>"
                                        "</eventTypes></posConfig>");

class PosSerialBuffer : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        manager->columns.valueNames[0] = QStringLiteral("Litres");
        manager->columns.dataNames[3] = QStringLiteral("Plate");
        QPosEventTypeInfo sale;
        sale.isCode = true;
        sale.isCashier = true;
        manager->eventTypes = { sale };
    }
    void TearDown() override
    {
        QHuxFileDialog::resetPrompts();
        Fixture::TearDown();
    }
    // A parse answer of n events of the given type, each one byte at its index.
    void answerEvents(int n, int type = 0)
    {
        manager->parser = [n, type](const QString&, const QByteArray& buffer) {
            QPosParseBufferResponse res;
            res.text = QString::fromLatin1(buffer);
            for (int i = 0; i < n; ++i) {
                QPosParsedEvent e;
                e.event.type = type;
                e.pos = i % qMax(1, buffer.size());
                e.size = 1;
                res.events << e;
            }
            return res;
        };
    }
    // The widths of columns OSD, POS and Code.
    static QList<int> fitted(const QPosSerialBufferView& pane)
    {
        return QList<int> { pane.tree()->columnWidth(1), pane.tree()->columnWidth(2), pane.tree()->columnWidth(6) };
    }
    // What a plain tree with the style's own size hints gives for the same rows.
    static QList<int> plainFit(const QPosSerialBufferView& pane)
    {
        QTreeWidget plain;
        plain.setColumnCount(26);
        plain.setIndentation(0);
        plain.setFont(pane.tree()->font());
        plain.setHeaderItem(pane.tree()->headerItem()->clone());
        for (int i = 0; i < pane.tree()->topLevelItemCount(); ++i)
            plain.addTopLevelItem(pane.tree()->topLevelItem(i)->clone());
        QList<int> widths;
        for (int c : { 1, 2, 6 }) {
            plain.resizeColumnToContents(c);
            widths << plain.columnWidth(c);
        }
        return widths;
    }
    void chooseFile(const QString& path)
    {
        QHuxFileDialog::Prompts p;
        p.openFileName = [path](QWidget*, const QString&, const QString&, const QString&, QString*,
                             QFileDialog::Options) { return path; };
        QHuxFileDialog::setPrompts(p);
    }
};

} // namespace

TEST_F(PosSerialBuffer, PagesHoldAHundredEvents)
{
    const struct
    {
        int events;
        QString firstLabel;
        bool navigation;
        int lastPage;
    } cases[] = { { 99, "1/1", false, 0 }, { 100, "1/2", true, 1 }, { 101, "1/2", true, 1 }, { 199, "1/2", true, 1 },
        { 250, "1/3", true, 2 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.events);
        answerEvents(c.events);
        QPosSerialBufferView pane;
        pane.setContext(&hux, manager.get());
        pane.setProtocol(Document);
        pane.setBuffer(QByteArray(300, 'a'));
        EXPECT_EQ(pane.tree()->topLevelItemCount(), qMin(100, c.events));
        EXPECT_EQ(pane.lastPage(), c.lastPage);
        EXPECT_EQ(pane.pageLabel()->text(), c.firstLabel);
        EXPECT_EQ(pane.nextButton()->isHidden(), !c.navigation);
        EXPECT_FALSE(pane.backButton()->isEnabled());
        pane.nextEvents();
        if (c.lastPage > 0) {
            EXPECT_EQ(pane.page(), 1);
            EXPECT_EQ(pane.tree()->topLevelItemCount(), qMin(100, c.events - 100));
            EXPECT_TRUE(pane.backButton()->isEnabled());
        } else {
            EXPECT_EQ(pane.page(), 0);
        }
        pane.previousEvents();
        pane.previousEvents();
        EXPECT_EQ(pane.page(), 0);
    }
}

TEST_F(PosSerialBuffer, RowsShowNamesFlagsTimesAndCashiers)
{
    QPosEventTypeInfo withName;
    withName.isName = true;
    withName.isCashier = true;
    // type 0 named and configured, 1 configured without a name, 2 and -1 neither.
    manager->eventNames = QStringList { QStringLiteral("Sale") };
    manager->eventTypes = { withName, withName };
    manager->parser = [](const QString&, const QByteArray& buffer) {
        QPosParseBufferResponse res;
        res.text = QString::fromLatin1(buffer);
        const int types[] = { 0, 1, 2, -1 };
        for (int i = 0; i < 4; ++i) {
            QPosParsedEvent e;
            e.event.type = types[i];
            e.event.name = QStringLiteral("N");
            e.event.code = QStringLiteral("C");
            e.event.cashier = i;
            e.event.time = i == 0 ? 0 : 1700000000000;
            e.event.posId = 2;
            e.pos = i;
            e.size = 1;
            res.events << e;
        }
        return res;
    };
    QPosSerialBufferView pane;
    pane.setContext(&hux, manager.get());
    pane.setProtocol(Document);
    pane.setBuffer("abcd");
    QTreeWidget* tree = pane.tree();
    ASSERT_EQ(tree->topLevelItemCount(), 4);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Sale"));
    EXPECT_EQ(tree->topLevelItem(1)->text(0), QStringLiteral("UNRECOGNIZED POS EVENT!"));
    EXPECT_EQ(tree->topLevelItem(1)->text(5), QStringLiteral("N")) << "its configuration still fills the row";
    EXPECT_EQ(tree->topLevelItem(2)->text(5), QString());
    EXPECT_EQ(tree->topLevelItem(3)->text(0), QStringLiteral("UNRECOGNIZED POS EVENT!"));
    EXPECT_EQ(tree->topLevelItem(3)->text(6), QStringLiteral("C"));
    EXPECT_EQ(tree->topLevelItem(0)->text(2), QStringLiteral("3"));
    EXPECT_EQ(tree->topLevelItem(0)->text(3), QString()) << "time 0";
    EXPECT_FALSE(tree->topLevelItem(1)->text(3).isEmpty());
    EXPECT_EQ(tree->topLevelItem(0)->text(17), QString()) << "cashier 0";
    EXPECT_EQ(tree->topLevelItem(2)->text(17), QStringLiteral("2"));
    EXPECT_FALSE(tree->isColumnHidden(5));
    EXPECT_TRUE(tree->isColumnHidden(6)) << "no type has isCode";
    EXPECT_EQ(tree->headerItem()->text(18), QStringLiteral("Litres"));
    EXPECT_EQ(tree->headerItem()->text(25), QStringLiteral("Plate"));
    EXPECT_EQ(tree->headerItem()->text(19), QString());
}

TEST_F(PosSerialBuffer, ProtocolWithoutOptionalFieldsShowsFourColumns)
{
    manager->eventTypes = { QPosEventTypeInfo() };
    QPosSerialBufferView pane;
    pane.setContext(&hux, manager.get());
    pane.setProtocol(Document);
    pane.setBuffer("SALE x");
    for (int c = 0; c < 26; ++c)
        EXPECT_EQ(pane.tree()->isColumnHidden(c), c > 3) << c;
}

TEST_F(PosSerialBuffer, ColumnsFitEachPagesTexts)
{
    // Page one: short texts repeated; page two: longer texts, each of its own.
    manager->parser = [](const QString&, const QByteArray& buffer) {
        QPosParseBufferResponse res;
        res.text = QString::fromLatin1(buffer);
        for (int i = 0; i < 150; ++i) {
            QPosParsedEvent e;
            e.event.textOSD = i < 100 ? QStringLiteral("ab") : QStringLiteral("SALE %1 ").arg(i).repeated(i - 99);
            e.event.code = i < 100 ? QStringLiteral("x") : QStringLiteral("W").repeated(i);
            e.event.posId = i < 100 ? 0 : 99999;
            e.pos = 0;
            e.size = 1;
            res.events << e;
        }
        return res;
    };
    QPosSerialBufferView pane;
    pane.setContext(&hux, manager.get());
    pane.setProtocol(Document);
    pane.setBuffer("abc");
    const auto plainWidths = [&pane] { return plainFit(pane); };
    const auto widths = [&pane] { return fitted(pane); };
    EXPECT_EQ(widths(), plainWidths());
    const QList<int> first = widths();
    pane.nextEvents();
    EXPECT_EQ(widths(), plainWidths()) << "no width is kept from the first page";
    EXPECT_GT(widths()[0], first[0]);
    EXPECT_GT(widths()[2], first[2]);
    pane.previousEvents();
    EXPECT_EQ(widths(), first);
}

// The hints kept over the pages of an answer are those of the tree's font and style of the moment.
TEST_F(PosSerialBuffer, ColumnsFollowAFontChangeOfTheTreeAndANewAnswer)
{
    const auto answer = [this](const QString& code) {
        manager->parser = [code](const QString&, const QByteArray& buffer) {
            QPosParseBufferResponse res;
            res.text = QString::fromLatin1(buffer);
            for (int i = 0; i < 250; ++i) {
                QPosParsedEvent e;
                // The same texts on every page, so that each page after the first finds them kept.
                e.event.textOSD = QStringLiteral("SALE %1").arg(i % 7);
                e.event.code = code.repeated(i % 5 + 1);
                e.pos = 0;
                e.size = 1;
                res.events << e;
            }
            return res;
        };
    };
    answer(QStringLiteral("W"));
    QPosSerialBufferView pane;
    pane.setContext(&hux, manager.get());
    pane.setProtocol(Document);
    pane.setBuffer("abc");
    const QList<int> small = fitted(pane);
    EXPECT_EQ(small, plainFit(pane));
    QFont larger = pane.tree()->font();
    larger.setPointSizeF(larger.pointSizeF() * 3);
    pane.tree()->setFont(larger);
    pane.nextEvents();
    EXPECT_EQ(fitted(pane), plainFit(pane)) << "a page after a font change is fitted to the new font";
    EXPECT_GT(fitted(pane)[0], small[0]);
    pane.previousEvents();
    EXPECT_EQ(fitted(pane), plainFit(pane));
    pane.tree()->setFont(QFont());
    pane.nextEvents();
    EXPECT_EQ(fitted(pane), plainFit(pane));
    // A new answer's own texts, narrower than the last one's.
    answer(QStringLiteral("i"));
    pane.setBuffer("abd");
    EXPECT_EQ(fitted(pane), plainFit(pane));
    EXPECT_LT(fitted(pane)[2], small[2]);
}

// A row of a later page selects and describes its own bytes, like one of the first.
TEST_F(PosSerialBuffer, ARowOfALaterPageIsTracedToItsBytes)
{
    QByteArray sample;
    for (int i = 0; i < 230; ++i)
        sample += "S" + QByteArray::number(i).rightJustified(3, '0') + "\n";
    manager->parser = [](const QString&, const QByteArray& buffer) {
        QPosParseBufferResponse res;
        res.text = QString::fromLatin1(buffer);
        for (int i = 0; i < 230; ++i) {
            QPosParsedEvent e;
            e.event.code = QString::number(i);
            e.pos = i * 5;
            e.size = 4;
            res.events << e;
        }
        return res;
    };
    QPosSerialBufferView pane;
    pane.setContext(&hux, manager.get());
    pane.setProtocol(Document);
    pane.setBuffer(sample);
    const struct
    {
        int page;
        int row;
        QString bytes;
    } cases[] = { { 0, 0, "S000" }, { 1, 0, "S100" }, { 1, 57, "S157" }, { 2, 29, "S229" }, { 0, 99, "S099" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        while (pane.page() < c.page)
            pane.nextEvents();
        while (pane.page() > c.page)
            pane.previousEvents();
        QTreeWidgetItem* row = pane.tree()->topLevelItem(c.row);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->text(6), QString::number(c.page * 100 + c.row));
        pane.itemClicked(row);
        EXPECT_EQ(pane.textView()->selectedText(), c.bytes);
        EXPECT_EQ(pane.infoLine()->text(), QPosSerialBufferView::describe(sample, (c.page * 100 + c.row) * 5,
                                               (c.page * 100 + c.row) * 5 + 4));
        EXPECT_TRUE(pane.infoLine()->text().startsWith(QStringLiteral("0x53  S | ")));
    }
}

TEST_F(PosSerialBuffer, BytesKeepTheirColumnsInTheViewAndTheDescription)
{
    QPosSerialBufferView pane;
    const QFont font = pane.textView()->font();
    EXPECT_EQ(font.family(), QStringLiteral("Lucida Console"));
    EXPECT_EQ(pane.infoLine()->font(), font);
    // Whatever font stands in: every byte one cell wide, no two joined by a ligature or kerning.
    const QFontMetrics metrics(font);
    for (const QString& text : { QStringLiteral("iW"), QStringLiteral("fi"), QStringLiteral("ffl"),
             QStringLiteral("AV"), QStringLiteral("0x41  A | "), QStringLiteral("T.y.") }) {
        EXPECT_EQ(metrics.horizontalAdvance(text), metrics.horizontalAdvance(QString(text.size(), QLatin1Char('0'))))
            << qPrintable(text);
    }
}

TEST_F(PosSerialBuffer, ClickSelectsTheEventsBytesUnlessTheyLieOutside)
{
    manager->parser = [](const QString&, const QByteArray& buffer) {
        QPosParseBufferResponse res;
        const int spans[][2] = { { 2, 3 }, { 4, 10 }, { -1, 1 }, { 1, 2 } };
        for (const auto& s : spans) {
            QPosParsedEvent e;
            e.pos = s[0];
            e.size = s[1];
            res.events << e;
        }
        res.text = QString::fromLatin1(buffer);
        return res;
    };
    QPosSerialBufferView pane;
    pane.setContext(&hux, manager.get());
    pane.setProtocol(Document);
    pane.setBuffer("ABCDEFG");
    ASSERT_EQ(pane.tree()->topLevelItemCount(), 4) << "events outside the sample are still listed";
    QSignalSpy textChanges(pane.textView(), &QPosByteView::textChanged);
    pane.itemClicked(pane.tree()->topLevelItem(0));
    EXPECT_EQ(pane.textView()->selectedText(), QStringLiteral("CDE"));
    EXPECT_EQ(pane.infoLine()->text(), QStringLiteral("0x43  C | 0x44  D | 0x45  E | "));
    for (int i : { 1, 2 }) {
        pane.itemClicked(pane.tree()->topLevelItem(i));
        EXPECT_EQ(pane.textView()->selectedText(), QStringLiteral("CDE")) << "nothing selected for " << i;
    }
    pane.itemClicked(pane.tree()->topLevelItem(3));
    EXPECT_EQ(pane.textView()->selectedText(), QStringLiteral("BC")) << "overlaps are fine";
    EXPECT_EQ(textChanges.count(), 0) << "selecting is no change of the text";
}

TEST_F(PosSerialBuffer, SelectionDescriptionStopsAfterTenThousandCharacters)
{
    EXPECT_EQ(QPosSerialBufferView::describe(QByteArray("A\r\n\t\x01", 5), 0, 5),
        QStringLiteral("0x41  A | 0x0d \\r | 0x0a \\n | 0x09 \\t | 0x01  | "));
    const QString thousand = QPosSerialBufferView::describe(QByteArray(1000, 'x'), 0, 1000);
    EXPECT_EQ(thousand.size(), 10000);
    EXPECT_FALSE(thousand.endsWith(QStringLiteral(" ... ")));
    const QString more = QPosSerialBufferView::describe(QByteArray(1001, 'x'), 0, 1001);
    EXPECT_TRUE(more.endsWith(QStringLiteral(" ... ")));
    EXPECT_EQ(QPosSerialBufferView::printable(QByteArray("a\nb\r\x7f\xe9", 6)), QString::fromUtf8("a\nb..é"));
}

TEST_F(PosSerialBuffer, TrimKeepsOneByteMoreUnlessTheSelectionReachesTheEnd)
{
    QPosSerialBufferView pane;
    pane.setBuffer("0123456789");
    pane.trimBuffer();
    EXPECT_EQ(boxTexts(), QStringList { QStringLiteral("No data selected!") });
    pane.textView()->setSelection(2, 5);
    pane.trimBuffer();
    EXPECT_EQ(QPosSerialBufferView::sharedBuffer(), QByteArray("2345"));
    pane.textView()->setSelection(1, 4);
    pane.trimBuffer();
    EXPECT_EQ(QPosSerialBufferView::sharedBuffer(), QByteArray("345"));
}

TEST_F(PosSerialBuffer, FilesAreImportedWholeUnlessEmptyOrTooLarge)
{
    QTemporaryDir dir;
    const QString sample = dir.filePath("sample.dat");
    QFile f(sample);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("SALE milk\nSALE\x00 bread\n", 22);
    f.close();
    QPosSerialBufferView pane;
    pane.setContext(&hux, manager.get());
    pane.setProtocol(Document);
    chooseFile(sample);
    pane.importDataFromFile();
    EXPECT_EQ(QPosSerialBufferView::sharedBuffer().size(), 22);
    EXPECT_EQ(manager->count<IfPosParseBuffer>(), 1);
    ASSERT_EQ(pane.tree()->topLevelItemCount(), 1);
    EXPECT_EQ(pane.tree()->topLevelItem(0)->text(6), QStringLiteral("milk"));

    const QString empty = dir.filePath("empty.dat");
    QFile e(empty);
    ASSERT_TRUE(e.open(QIODevice::WriteOnly));
    e.close();
    chooseFile(empty);
    pane.importDataFromFile();
    EXPECT_EQ(pane.tree()->topLevelItemCount(), 0);
    EXPECT_EQ(pane.textView()->text(), QString());
    EXPECT_EQ(manager->count<IfPosParseBuffer>(), 1) << "nothing sent for an empty sample";

    const QString huge = dir.filePath("huge.dat");
    QFile h(huge);
    ASSERT_TRUE(h.open(QIODevice::WriteOnly));
    ASSERT_TRUE(h.resize(QPosSerialBufferView::MaxSampleFile + 1));
    h.close();
    chooseFile(huge);
    pane.importDataFromFile();
    chooseFile(dir.filePath("missing.dat"));
    pane.importDataFromFile();
    EXPECT_EQ(boxTexts(), QStringList({ "Can't open the selected file!", "Can't open the selected file!" }));
    EXPECT_EQ(manager->count<IfPosParseBuffer>(), 1);
}

TEST_F(PosSerialBuffer, SerialCaptureOffEmptyOrFailed)
{
    QPosSerialBufferView pane;
    pane.setContext(&hux, manager.get());
    manager->capturePort = -1;
    manager->captureData = "x";
    pane.importDataFromSerial();
    manager->capturePort = 1;
    manager->captureData.clear();
    pane.importDataFromSerial();
    EXPECT_EQ(boxTexts(), QStringList({ "Serial data capturing is off. Go to serial port configuration to set capturing.",
                              "Serial buffer is empty!" }));
    manager->fail<IfSerialGetCaptureBuffer>();
    pane.importDataFromSerial();
    ASSERT_EQ(cmdBoxes.size(), 1);
    EXPECT_TRUE(cmdBoxes[0].contains(QStringLiteral("Unable to get capture buffer!")));
    manager->unfail<IfSerialGetCaptureBuffer>();
    manager->captureData = "SALE tea";
    pane.importDataFromSerial();
    EXPECT_EQ(QPosSerialBufferView::sharedBuffer(), QByteArray("SALE tea"));
}

TEST_F(PosSerialBuffer, PatternSearchFindsNextMatchAndReportsInvalidPatterns)
{
    QPosSerialBufferView pane;
    pane.setBuffer("ab12cd34");
    pane.patternLine()->setText(QStringLiteral("\\d+"));
    pane.findPattern();
    EXPECT_EQ(pane.textView()->selectedText(), QStringLiteral("12"));
    EXPECT_TRUE(pane.infoLine()->text().startsWith(QStringLiteral("Value found: `12` | 0x31")));
    pane.findPattern();
    EXPECT_EQ(pane.textView()->selectedText(), QStringLiteral("34"));
    pane.findPattern();
    EXPECT_FALSE(pane.textView()->hasSelection());
    EXPECT_EQ(pane.infoLine()->text(), QString());
    pane.patternLine()->setText(QStringLiteral("(["));
    pane.findPattern();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Error"));
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
}

TEST_F(PosSerialBuffer, ParserRemarksAndFailuresAreShown)
{
    QPosSerialBufferView pane;
    pane.setContext(&hux, manager.get());
    pane.setProtocol(QStringLiteral("<posConfig><eventTypes><eventType type=\"0\"><eventPattern>([</eventPattern>"
                                    "</eventType></eventTypes></posConfig>"));
    pane.setBuffer("abc");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Error"));
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("eventPattern of type 0")));
    manager->fail<IfPosParseBuffer>();
    pane.setBuffer("abcd");
    EXPECT_EQ(pane.tree()->topLevelItemCount(), 0);
    EXPECT_EQ(pane.textView()->text(), QStringLiteral("abcd"));
    EXPECT_TRUE(pane.nextButton()->isHidden());
    ASSERT_EQ(cmdBoxes.size(), 1);
    EXPECT_TRUE(cmdBoxes[0].contains(QStringLiteral("Error when parsing buffer!")));
}

TEST_F(PosSerialBuffer, ASecondPaneTakesTheFirstPanesPatternAndSample)
{
    {
        QPosSerialBufferView first;
        first.setContext(&hux, manager.get());
        first.setBuffer("SALE bun");
        first.patternLine()->setText(QStringLiteral("bun"));
    }
    QPosSerialBufferView second;
    EXPECT_EQ(second.patternLine()->text(), QString());
    EXPECT_EQ(second.textView()->text(), QString());
    second.setContext(&hux, manager.get());
    second.setProtocol(Document);
    EXPECT_EQ(second.patternLine()->text(), QStringLiteral("bun"));
    EXPECT_EQ(second.textView()->text(), QStringLiteral("SALE bun"));
    EXPECT_EQ(second.tree()->topLevelItemCount(), 1);
    // A failed configuration load keeps the captions loaded before.
    manager->fail<IfPosGetConfig>();
    second.setProtocol(Document);
    EXPECT_EQ(second.tree()->headerItem()->text(18), QStringLiteral("Litres"));
}

TEST_F(PosSerialBuffer, TheUsersSelectionIsDescribedAndANewSampleClearsIt)
{
    QPosSerialBufferView pane;
    pane.setBuffer("AB\r\n");
    QTest::keyClick(pane.textView(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(pane.infoLine()->text(), QStringLiteral("0x41  A | 0x42  B | 0x0d \\r | 0x0a \\n | "));
    EXPECT_EQ(pane.infoLine()->position(), 0);
    pane.setBuffer("CD");
    EXPECT_FALSE(pane.textView()->hasSelection());
    EXPECT_EQ(pane.infoLine()->text(), QString());
}

TEST_F(PosSerialBuffer, TheFormKeepsItsNamesAndTabOrder)
{
    QPosSerialBufferView pane;
    const char* const chain[] = { "importData", "pushButton", "treeWidget", "plainTextEdit", "infoLabel", "pattern",
        "findPattern", "pushButton_2" };
    for (size_t i = 0; i + 1 < std::size(chain); ++i) {
        auto* from = pane.findChild<QWidget*>(QLatin1String(chain[i]));
        ASSERT_NE(from, nullptr) << chain[i];
        EXPECT_TRUE(from->focusPolicy() & Qt::TabFocus) << chain[i];
        // Skipping what Tab skips: splitter handles, scroll bars, headers.
        QWidget* next = from->nextInFocusChain();
        while (next != from && !(next->focusPolicy() & Qt::TabFocus))
            next = next->nextInFocusChain();
        EXPECT_EQ(next->objectName(), QLatin1String(chain[i + 1])) << chain[i];
    }
    EXPECT_EQ(pane.findChild<QWidget*>(QStringLiteral("plainTextEdit")), pane.textView());
    EXPECT_EQ(pane.findChild<QWidget*>(QStringLiteral("infoLabel")), pane.infoLine());
}

// Paging refills the rows of the page before: no cell, selection or scroll of it is left over.
TEST_F(PosSerialBuffer, ALaterPageKeepsNothingOfThePageBefore)
{
    QPosEventTypeInfo full;
    full.isName = full.isCode = full.isCashier = full.isTotalPrice = full.isData[2] = true;
    manager->eventTypes = { full, QPosEventTypeInfo() };
    manager->eventNames = QStringList { QStringLiteral("Sale"), QStringLiteral("Bare") };
    manager->parser = [](const QString&, const QByteArray& buffer) {
        QPosParseBufferResponse res;
        res.text = QString::fromLatin1(buffer);
        // 100 full events, then 50 of a type that carries nothing, then one outside the sample.
        for (int i = 0; i < 151; ++i) {
            QPosParsedEvent e;
            const bool first = i < 100;
            e.event.type = first ? 0 : 1;
            e.event.name = QStringLiteral("N%1").arg(i);
            e.event.code = first ? QStringLiteral("C%1").arg(i) : QString();
            e.event.cashier = first ? 7 : 0;
            e.event.time = first ? 1700000000000 : 0;
            e.event.totalPrice = 2500;
            e.event.data[2] = QStringLiteral("D");
            e.pos = i == 150 ? 999 : i % 3;
            e.size = 1;
            res.events << e;
        }
        return res;
    };
    QPosSerialBufferView pane;
    pane.setContext(&hux, manager.get());
    pane.setProtocol(Document);
    pane.setBuffer("abc");
    QTreeWidget* tree = pane.tree();
    ASSERT_EQ(tree->topLevelItemCount(), 100);
    EXPECT_EQ(tree->topLevelItem(99)->text(9), QStringLiteral("2.5"));
    tree->setFixedHeight(200);
    tree->scrollToBottom();
    tree->setCurrentItem(tree->topLevelItem(99));
    ASSERT_FALSE(tree->selectedItems().isEmpty());
    pane.nextEvents();
    ASSERT_EQ(tree->topLevelItemCount(), 51);
    for (int r = 0; r < 51; ++r) {
        SCOPED_TRACE(r);
        const QTreeWidgetItem* row = tree->topLevelItem(r);
        EXPECT_EQ(row->text(0), QStringLiteral("Bare"));
        for (int c : { 3, 5, 6, 9, 17, 24 })
            EXPECT_EQ(row->text(c), QString()) << "column " << c;
    }
    EXPECT_EQ(tree->topLevelItem(0)->data(0, QPosSerialBufferView::PosRole).toInt(), 100 % 3);
    EXPECT_EQ(tree->topLevelItem(50)->data(0, QPosSerialBufferView::PosRole).toInt(), -1);
    EXPECT_TRUE(tree->selectedItems().isEmpty());
    EXPECT_EQ(tree->currentItem(), nullptr);
    EXPECT_EQ(tree->verticalScrollBar()->value(), 0);
    pane.previousEvents();
    ASSERT_EQ(tree->topLevelItemCount(), 100);
    EXPECT_EQ(tree->topLevelItem(50)->text(6), QStringLiteral("C50"));
    EXPECT_EQ(tree->topLevelItem(50)->text(17), QStringLiteral("7"));
    EXPECT_EQ(tree->topLevelItem(50)->text(24), QStringLiteral("D"));
    pane.itemClicked(tree->topLevelItem(50));
    EXPECT_EQ(pane.textView()->selectedText(), QStringLiteral("c"));
}
