#include "serialkit.h"

#include "scheduler/qserialportreadeventconfigview.h"
#include "scheduler/qserialportwriteactionconfigview.h"

#include "assertcapture.h"
#include "qserialpercent.h"
#include "widgets/qxmlcombobox.h"

#include <QtCore/QJsonArray>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>

namespace {

const QString kScheduler = QStringLiteral("object.scheduler..srv1");
const QString kPorts = QStringLiteral(
    "<item text=\"srv1\"><item text=\"COM1\" icon=\"serial\" object=\"object.serial.com1..srv1\"/>"
    "<item text=\"TCP 9100\" icon=\"serial\" object=\"object.serial.tcp.1..srv1\"/></item>");

class SerialSchedulerTest : public SerialViewTest
{
protected:
    void SetUp() override
    {
        SerialViewTest::SetUp();
        ASSERT_TRUE(scheduler.bind(&kit.objects, kScheduler));
    }
    template <class View>
    std::unique_ptr<View> openItem(const char* name, const QString& scheduler = kScheduler)
    {
        QWidget* w
            = kit.views.createView(nullptr, QString::fromLatin1(name), nullptr, nullptr, QContextData());
        std::unique_ptr<View> view(qobject_cast<View*>(w));
        EXPECT_TRUE(view);
        if (!view)
            return view;
        view->setTaskId(QStringLiteral("task1"));
        view->setItemId(QStringLiteral("item7"));
        view->setSchedulerName(scheduler);
        view->load();
        return view;
    }
    FakeSerialDevice scheduler { &kit.main };
};

} // namespace

TEST(SerialPercent, TheEncodingTable)
{
    struct Row
    {
        QByteArray bytes;
        QString text;
    };
    const Row rows[] = {
        { QByteArray("A\r\n"), QStringLiteral("A%0D%0A") },
        { QByteArray("%"), QStringLiteral("%25") },
        { QByteArray(" #?/"), QStringLiteral(" #?/") },
        { QByteArray("\xB9"), QString(QChar(0xB9)) }, // "¹" in Latin-1, a Polish letter in Windows-1250
        { QByteArray("\x7F\x80\xFF", 3), QStringLiteral("%7F%80%FF") },
        { QByteArray("^ab:()\\+"), QStringLiteral("^ab:()\\+") },
        { QByteArray("\0\x01", 2), QStringLiteral("%00%01") },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        EXPECT_EQ(QSerialPercent::encodeBytes(row.bytes), row.text);
        EXPECT_EQ(QSerialPercent::decodeBytes(row.text), row.bytes);
    }
    EXPECT_EQ(QSerialPercent::decodeBytes(QStringLiteral("A%0d%0a")), QByteArray("A\r\n"));
    EXPECT_EQ(QSerialPercent::decodeBytes(QStringLiteral("ab%")), QByteArray("ab%"));
    EXPECT_EQ(QSerialPercent::decodeBytes(QStringLiteral("ab%4")), QByteArray("ab%4"));
    // Every byte survives the way to text and back, whatever the locale.
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    EXPECT_EQ(QSerialPercent::decodeBytes(QSerialPercent::encodeBytes(all)), all);
    EXPECT_EQ(QSerialPercent::decodeBytes(QString(QChar(0xE9))), QByteArray("\xE9"));
    // Patterns as UTF-8 text.
    const QString pattern = QStringLiteral("^ab:(x)\\d+");
    EXPECT_EQ(QSerialPercent::encodeText(pattern), pattern);
    EXPECT_EQ(QSerialPercent::decodeText(QStringLiteral("a%0D")), QStringLiteral("a\r"));
    const QString accented = QString::fromUtf8("caf\xc3\xa9");
    EXPECT_EQ(QSerialPercent::decodeText(QSerialPercent::encodeText(accented)), accented);
}

TEST_F(SerialSchedulerTest, WriteActionLoadsEncodedDataAndStoresTheDecodedBytes)
{
    QSerialGetPortWriteRes stored { kPorts, QStringLiteral("object.serial.tcp.1..srv1"),
        QByteArray("A\r\n\xB9", 4) };
    scheduler.setResponse("SerialGetPortWriteAction", toJson(stored));
    auto view = openItem<QSerialPortWriteActionConfigView>("SerialPortWriteSchedulerConfig");
    ASSERT_TRUE(view);
    EXPECT_EQ(view->windowTitle(), "Write data to serial port");
    EXPECT_EQ(scheduler.requests("SerialGetPortWriteAction").value(0),
        (QJsonObject { { "taskId", "task1" }, { "actionId", "item7" } }));
    EXPECT_EQ(view->portCombo()->selectedObject(), "object.serial.tcp.1..srv1");
    EXPECT_EQ(view->dataEdit()->toPlainText(), QStringLiteral("A%0D%0A") + QChar(0xB9));
    view->dataEdit()->setPlainText(QStringLiteral("A%0d%0a%"));
    view->accept();
    EXPECT_EQ(view->result(), QDialog::Accepted);
    const auto sent = scheduler.requests("SerialSetPortWriteAction");
    ASSERT_EQ(sent.size(), 1);
    QSerialSetPortWriteReq req;
    ASSERT_TRUE(fromJson(sent[0], req));
    EXPECT_EQ(req.data, QByteArray("A\r\n%"));
    EXPECT_EQ(req.portObject, "object.serial.tcp.1..srv1");
    EXPECT_EQ(req.portName, "TCP 9100");
    EXPECT_EQ(req.taskId, "task1");
    EXPECT_EQ(req.actionId, "item7");

    // Reopened: what was stored comes back.
    auto again = openItem<QSerialPortWriteActionConfigView>("SerialPortWriteSchedulerConfig");
    EXPECT_EQ(again->dataEdit()->toPlainText(), "A%0D%0A%25");
}

TEST_F(SerialSchedulerTest, ReadEventPatternAndMaximumLength)
{
    QSerialGetPortReadRes stored { kPorts, QStringLiteral("object.serial.com1..srv1"),
        QStringLiteral("^ab:(c)\\d+"), 40 };
    scheduler.setResponse("SerialGetPortReadEvent", toJson(stored));
    auto view = openItem<QSerialPortReadEventConfigView>("SerialPortReadSchedulerConfig");
    ASSERT_TRUE(view);
    EXPECT_EQ(view->patternEdit()->text(), "^ab:(c)\\d+");
    EXPECT_EQ(view->maxLengthEdit()->text(), "40");
    EXPECT_EQ(view->portCombo()->currentText(), "COM1");
    view->maxLengthEdit()->setText(QString());
    view->accept();
    view->maxLengthEdit()->setText("-5");
    EXPECT_TRUE(view->maxLengthEdit()->hasAcceptableInput());
    view->accept();
    const auto sent = scheduler.requests("SerialSetPortReadEvent");
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].value("maxLength").toInt(), 0);
    EXPECT_EQ(sent[1].value("maxLength").toInt(), -5);
    EXPECT_EQ(sent[1].value("pattern").toString(), "^ab:(c)\\d+");
    EXPECT_EQ(sent[1].value("eventId").toString(), "item7");
}

TEST_F(SerialSchedulerTest, AFailedStoreShowsTheBoxAndStillClosesAcceptedWithoutAProxyNothingIsSent)
{
    scheduler.failCommand("SerialSetPortWriteAction", 5);
    auto view = openItem<QSerialPortWriteActionConfigView>("SerialPortWriteSchedulerConfig");
    QString box;
    expectBox(&box);
    view->accept();
    ASSERT_TRUE(HardwareGuiKit::until([&] { return !box.isEmpty(); }));
    EXPECT_TRUE(box.startsWith("SerialSetPortWriteAction|Unable to set configuration!")) << box.toStdString();
    EXPECT_EQ(view->result(), QDialog::Accepted);

    // A scheduler name the registry refuses: logged, nothing is loaded or sent; OK still closes.
    QAssertCapture asserts;
    auto orphan = openItem<QSerialPortReadEventConfigView>("SerialPortReadSchedulerConfig", QString());
    ASSERT_TRUE(orphan);
    EXPECT_EQ(orphan->proxy(), nullptr);
    EXPECT_TRUE(asserts.contains("Q_ASSERTL(m_proxy)")) << asserts.texts().join("\n").toStdString();
    orphan->accept();
    EXPECT_EQ(orphan->result(), QDialog::Accepted);
    EXPECT_TRUE(scheduler.requests("SerialGetPortReadEvent").isEmpty());
    EXPECT_TRUE(scheduler.requests("SerialSetPortReadEvent").isEmpty());
}
