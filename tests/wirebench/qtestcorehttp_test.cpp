// The test window against the real HTTP API server on 127.0.0.1: connect, device and object
// selectors, templates in both forms, a command sent and its reply, the URIs of the edge cases and
// their percent-encoding, the errors before a target, a reply that is not XML, a refused login, the
// busy dialog's Cancel, the notification stream, and hostile server answers.

#include "qtestcorehttp.h"
#include "qwirebenchsoap.h"
#include "recordingwindow.h"

#include "../core_plugin_http/httprequesthandlertestfixture.h"
#include "core_messages/pos/qposmessages.h"
#include "core_messages/test/qtestmessages.h"
#include "dialogs/qmodalloops.h"
#include "fakehux.h"
#include "interfaces/ifdeviceinfo.h"
#include "messagetestkit.h"
#include "widgets/qxmlcombobox.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QTimer>
#include <QtCore/QUrlQuery>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressDialog>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTextEdit>
#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <utility>

// Texts in the failure messages as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

const QString kSchema = QStringLiteral(
    "<device name='Hux'><config><item object='object.test' view='testView' name='Test'/>"
    "<item object='object.plain' view='plainView' name=''/></config>"
    "<types><type id='video' liveMask='1001'><item number='0' name='cam0'/><item number='3' name='cam3'/></type>"
    "</types></device>");

class WirebenchWindow : public HttpApiTest
{
protected:
    void SetUp() override
    {
        HttpApiTest::SetUp();
        registerTestMessages(&io);
        registerPosMessages(&io);
        hux.coreApp = &app;
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(devices->device(QStringLiteral("hux"), &raw) && raw);
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
        ASSERT_TRUE(device->loadSchema(kSchema));
        device->setOnline(true);
    }
    void TearDown() override
    {
        window.reset();
        HttpApiTest::TearDown();
    }
    RecordingWindow& open(quint16 toPort)
    {
        window = std::make_unique<RecordingWindow>(&hux);
        window->form().hostLineEdit->setText(QStringLiteral("127.0.0.1"));
        window->form().portLineEdit->setText(QString::number(toPort));
        return *window;
    }
    void choose(const QString& command)
    {
        QComboBox* box = window->form().cmdComboBox;
        const int index = box->findText(command);
        ASSERT_GE(index, 0) << command.toStdString();
        box->setCurrentIndex(index);
    }
    // Connect, device "hux", the first object.
    void connectToHux()
    {
        window->form().reloadDevicesPushButton->click();
        ASSERT_FALSE(window->boxes.isEmpty());
        EXPECT_EQ(window->boxes.last().text,
            QStringLiteral("Server connected successfully. You can select target device and object."));
        EXPECT_EQ(window->boxes.last().title, QStringLiteral("Http"));
        window->form().deviceComboBox->setSelectedObject(QStringLiteral("hux"));
        ASSERT_EQ(window->form().deviceComboBox->selectedObject(), QStringLiteral("hux"));
        window->form().objectComboBox->setSelectedObject(QStringLiteral("object.test..deviceName"));
    }

    FakeHux hux;
    std::unique_ptr<RecordingWindow> window;
};

} // namespace

TEST_F(WirebenchWindow, TheFormAsBuiltAndTheSortedCommandList)
{
    RecordingWindow& w = open(1);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Http API Test"));
    EXPECT_EQ(w.size(), QSize(879, 588));
    ASSERT_EQ(w.form().tabWidget->count(), 2);
    EXPECT_EQ(w.form().tabWidget->tabText(0), QStringLiteral("Command"));
    EXPECT_EQ(w.form().tabWidget->tabText(1), QStringLiteral("Notifies"));
    EXPECT_EQ(w.form().portLineEdit->text(), QStringLiteral("1"));
    EXPECT_EQ(w.form().passwordLineEdit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w.form().monitorTextEdit->maximumBlockCount(), 500);
    QStringList listed;
    for (int i = 0; i < w.form().cmdComboBox->count(); ++i)
        listed << w.form().cmdComboBox->itemText(i);
    QByteArrayList names = io.names();
    std::sort(names.begin(), names.end());
    QStringList expected;
    for (const QByteArray& n : names)
        expected << QString::fromLatin1(n);
    EXPECT_EQ(listed, expected);
    EXPECT_LT(listed.indexOf("TestAllMsg"), listed.indexOf("TestAudit")) << "byte order: 'l' before 'u'";
    EXPECT_LT(listed.indexOf("PosEventNotify"), listed.indexOf("TestAllMsg"));
    EXPECT_TRUE(w.boxes.isEmpty());
}

TEST_F(WirebenchWindow, ConnectPickAndSendACommandInXmlThenInJson)
{
    setAllowAnonymous(true);
    HttpTestService* service = addService(QStringLiteral("object.test"));
    startServer();
    open(port);
    connectToHux();
    // The objects of the schema; an empty title shows the object's own name.
    QXmlComboBox* objects = window->form().objectComboBox;
    ASSERT_GE(objects->count(), 4) << window->texts().join('|').toStdString();
    EXPECT_EQ(objects->itemText(0), QStringLiteral("object.plain"));
    EXPECT_EQ(objects->itemText(1), QStringLiteral("Test"));

    choose(QStringLiteral("TestPing"));
    EXPECT_EQ(window->form().cmdReplyLabel->text(), QStringLiteral("Reply"));
    EXPECT_EQ(window->form().cmdUriLineEdit->text(), QStringLiteral("/api/TestPing?device=hux&object=object.test"));
    EXPECT_EQ(window->form().msgUriLineEdit->text(), QStringLiteral("/api/monitor?device=hux&object=object.test"));
    QDomDocument templ;
    ASSERT_TRUE(templ.setContent(window->form().cmdRequestTextEdit->toPlainText()));
    EXPECT_EQ(templ.documentElement().tagName(), QStringLiteral("TestPingReq"));
    window->form().cmdRequestTextEdit->setPlainText(
        QStringLiteral("<TestPingReq><value>21</value><text>x</text></TestPingReq>"));
    window->form().sendCmdPushButton->click();
    EXPECT_EQ(window->form().cmdReplyCodeLineEdit->text(), QStringLiteral("200"));
    QDomDocument reply;
    ASSERT_TRUE(reply.setContent(window->form().cmdReplyTextEdit->toPlainText()))
        << window->form().cmdReplyTextEdit->toPlainText().toStdString();
    EXPECT_EQ(reply.documentElement().firstChildElement(QStringLiteral("echoed")).text(), QStringLiteral("42"));
    EXPECT_TRUE(window->form().cmdReplyTextEdit->toPlainText().contains(QStringLiteral("\n <echoed>")));

    window->form().jsonCheckBox->setChecked(true);
    EXPECT_TRUE(window->jsonMode());
    const QString jsonTemplate = window->form().cmdRequestTextEdit->toPlainText();
    EXPECT_TRUE(jsonTemplate.startsWith(QStringLiteral("{\n    \""))) << jsonTemplate.toStdString();
    EXPECT_TRUE(QJsonDocument::fromJson(jsonTemplate.toUtf8()).isObject());
    window->form().cmdRequestTextEdit->setPlainText(QStringLiteral("{\"value\": 5, \"text\": \"j\"}"));
    window->form().sendCmdPushButton->click();
    EXPECT_EQ(window->form().cmdReplyCodeLineEdit->text(), QStringLiteral("200"));
    const QJsonDocument json = QJsonDocument::fromJson(window->form().cmdReplyTextEdit->toPlainText().toUtf8());
    EXPECT_EQ(json.object().value(QStringLiteral("echoed")).toInt(), 10);
    EXPECT_EQ(service->senders.size(), 2);

    // A channel object: the type and the number go into both URIs.
    objects->setSelectedObject(QStringLiteral("video..live..0..deviceName..3"));
    EXPECT_EQ(window->form().cmdUriLineEdit->text(),
        QStringLiteral("/api/TestPing?device=hux&object=video&number=3"));
    EXPECT_EQ(window->form().msgUriLineEdit->text(),
        QStringLiteral("/api/monitor?device=hux&object=video&number=3"));
    EXPECT_EQ(window->boxes.size(), 1) << window->texts().join('|').toStdString();

    // The Clear button empties the three fields.
    window->form().clearCmdPushButton->click();
    EXPECT_TRUE(window->form().cmdRequestTextEdit->toPlainText().isEmpty());
    EXPECT_TRUE(window->form().cmdReplyTextEdit->toPlainText().isEmpty());
    EXPECT_TRUE(window->form().cmdReplyCodeLineEdit->text().isEmpty());
}

// "JSON" ticked before connecting: the device list and the schema are still asked for in XML, which
// they are read as; commands go in JSON. A reconnect clears what the old connection showed.
TEST_F(WirebenchWindow, ConnectingWithJsonTickedAndAReconnectThatClearsTheOldConnection)
{
    setAllowAnonymous(true);
    addService(QStringLiteral("object.test"));
    startServer();
    open(port);
    window->form().jsonCheckBox->setChecked(true);
    ASSERT_NO_FATAL_FAILURE(connectToHux());
    EXPECT_FALSE(window->texts().join('|').contains(QStringLiteral("is not valid XML")))
        << window->texts().join('|').toStdString();
    ASSERT_GE(window->form().objectComboBox->count(), 4) << "the schema was read";
    EXPECT_FALSE(window->texts().join('|').contains(QStringLiteral("The schema of hux is not valid XML")));
    choose(QStringLiteral("TestPing"));
    window->form().cmdRequestTextEdit->setPlainText(QStringLiteral("{\"value\": 5, \"text\": \"j\"}"));
    window->form().sendCmdPushButton->click();
    EXPECT_EQ(window->form().cmdReplyCodeLineEdit->text(), QStringLiteral("200"));
    EXPECT_EQ(QJsonDocument::fromJson(window->form().cmdReplyTextEdit->toPlainText().toUtf8())
                  .object()
                  .value(QStringLiteral("echoed"))
                  .toInt(),
        10);
    ASSERT_FALSE(window->form().cmdUriLineEdit->text().isEmpty());

    window->form().reloadDevicesPushButton->click();
    EXPECT_EQ(window->boxes.last().text,
        QStringLiteral("Server connected successfully. You can select target device and object."));
    EXPECT_TRUE(window->form().deviceComboBox->selectedObject().isEmpty());
    EXPECT_TRUE(window->form().cmdUriLineEdit->text().isEmpty());
    EXPECT_TRUE(window->form().msgUriLineEdit->text().isEmpty());
    EXPECT_TRUE(window->form().cmdReplyTextEdit->toPlainText().isEmpty());
    EXPECT_TRUE(window->form().cmdReplyCodeLineEdit->text().isEmpty());
    EXPECT_TRUE(window->jsonMode()) << "the mode stays as the user set it";
}

// A Connect that fails (nothing listens, or a list that is not XML) empties the device and object
// lists the last one filled and the command chosen over them: Send then refuses a window that shows
// no target, not one that seems to hold it.
TEST_F(WirebenchWindow, AFailedConnectEmptiesTheListsItFilled)
{
    setAllowAnonymous(true);
    HttpTestService* service = addService(QStringLiteral("object.test"));
    startServer();
    RecordingWindow& w = open(port);
    ASSERT_NO_FATAL_FAILURE(connectToHux());
    choose(QStringLiteral("TestPing"));
    ASSERT_GT(w.form().deviceComboBox->count(), 0);
    ASSERT_GT(w.form().objectComboBox->count(), 0);
    ASSERT_FALSE(w.form().cmdUriLineEdit->text().isEmpty());

    quint16 closed = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closed = probe.serverPort();
    }
    w.form().portLineEdit->setText(QString::number(closed));
    w.boxes.clear();
    w.form().reloadDevicesPushButton->click();
    EXPECT_FALSE(w.texts().contains(QStringLiteral("Server connected successfully. You can select target device and object.")));
    EXPECT_EQ(w.form().deviceComboBox->count(), 0);
    EXPECT_TRUE(w.form().deviceComboBox->selectedObject().isEmpty());
    EXPECT_EQ(w.form().objectComboBox->count(), 0);
    EXPECT_TRUE(w.form().objectComboBox->selectedObject().isEmpty());
    EXPECT_EQ(w.form().cmdComboBox->currentIndex(), -1);
    EXPECT_TRUE(w.form().cmdComboBox->currentText().isEmpty());
    EXPECT_TRUE(w.form().cmdUriLineEdit->text().isEmpty());
    EXPECT_TRUE(w.form().cmdRequestTextEdit->toPlainText().isEmpty());
    EXPECT_FALSE(w.texts().contains(QStringLiteral("Can't create this command !")));
    w.boxes.clear();
    w.form().sendCmdPushButton->click();
    EXPECT_EQ(w.texts(), QStringList { QStringLiteral("URI can not be empty ! Select correct device, object and command.") });
    EXPECT_TRUE(service->senders.isEmpty());

    // Connected again, then a device list that is not XML: the same.
    w.form().portLineEdit->setText(QString::number(port));
    w.boxes.clear();
    ASSERT_NO_FATAL_FAILURE(connectToHux());
    choose(QStringLiteral("TestPing"));
    ASSERT_GT(w.form().objectComboBox->count(), 0);
    QTcpServer notXml;
    ASSERT_TRUE(notXml.listen(QHostAddress::LocalHost));
    QObject::connect(&notXml, &QTcpServer::newConnection, [&notXml] {
        while (QTcpSocket* socket = notXml.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                if (socket->readAll().contains("\r\n\r\n"))
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nContent-Length: 7\r\n\r\nnot xml");
            });
        }
    });
    w.form().portLineEdit->setText(QString::number(notXml.serverPort()));
    w.boxes.clear();
    w.form().reloadDevicesPushButton->click();
    EXPECT_EQ(w.texts(),
        QStringList { QStringLiteral("The server's device list is not valid XML (Start tag expected. at line 1, column 1).") });
    EXPECT_EQ(w.form().deviceComboBox->count(), 0);
    EXPECT_EQ(w.form().objectComboBox->count(), 0);
    EXPECT_EQ(w.form().cmdComboBox->currentIndex(), -1);
}

// Ticking JSON before any command only sets the mode; the first command then comes as JSON.
TEST_F(WirebenchWindow, JsonBeforeAnyCommandOnlySetsTheMode)
{
    RecordingWindow& w = open(1);
    w.form().jsonCheckBox->setChecked(true);
    EXPECT_TRUE(w.boxes.isEmpty()) << w.texts().join('|').toStdString();
    EXPECT_TRUE(w.jsonMode());
    EXPECT_TRUE(w.form().cmdRequestTextEdit->toPlainText().isEmpty());
    w.form().jsonCheckBox->setChecked(false);
    EXPECT_TRUE(w.boxes.isEmpty()) << w.texts().join('|').toStdString();
    w.form().jsonCheckBox->setChecked(true);
    choose(QStringLiteral("TestMsg"));
    EXPECT_EQ(w.form().cmdRequestTextEdit->toPlainText(), QStringLiteral("{\n    \"data\": \"\"\n}\n"));
    EXPECT_TRUE(w.boxes.isEmpty()) << w.texts().join('|').toStdString();
}

TEST_F(WirebenchWindow, UrisOfTheEdgeCasesAndIdentifiersThatCannotAddQueryKeys)
{
    RecordingWindow& w = open(1);
    struct Case
    {
        const char* device;
        const char* object;
        const char* command;
        const char* cmdUri;
        const char* msgUri;
    };
    const Case cases[] = {
        { "server1", "object.pos..deviceName", "PosGetConfig", "/api/PosGetConfig?device=server1&object=object.pos",
            "/api/monitor?device=server1&object=object.pos" },
        { "server1", "video..live..0..deviceName..3", "PosGetConfig",
            "/api/PosGetConfig?device=server1&object=video&number=3",
            "/api/monitor?device=server1&object=video&number=3" },
        { "a&object=x#y", "object.p&number=9..deviceName", "PosGetConfig",
            "/api/PosGetConfig?device=a%26object%3Dx%23y&object=object.p%26number%3D9",
            "/api/monitor?device=a%26object%3Dx%23y&object=object.p%26number%3D9" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        w.form().deviceComboBox->setContent(
            QStringLiteral("<items><item object='%1' text='d'/></items>").arg(QString::fromUtf8(c.device).toHtmlEscaped()));
        w.form().deviceComboBox->setSelectedObjectNoSignals(QString::fromUtf8(c.device));
        w.form().objectComboBox->setContent(QStringLiteral("<items><item object='%1' text='o'/></items>")
                                                .arg(QString::fromUtf8(c.object).toHtmlEscaped()));
        w.form().objectComboBox->setSelectedObjectNoSignals(QString::fromUtf8(c.object));
        {
            const QSignalBlocker blocker(w.form().cmdComboBox);
            w.form().cmdComboBox->setCurrentIndex(w.form().cmdComboBox->findText(QString::fromUtf8(c.command)));
        }
        w.refreshUri();
        EXPECT_EQ(w.form().cmdUriLineEdit->text(), QString::fromUtf8(c.cmdUri));
        EXPECT_EQ(w.form().msgUriLineEdit->text(), QString::fromUtf8(c.msgUri));
        // The server's own reading of the query gives the identifiers back whole.
        const QUrlQuery query(QUrl(w.form().cmdUriLineEdit->text()));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("device"), QUrl::FullyDecoded), QString::fromUtf8(c.device));
        EXPECT_EQ(query.allQueryItemValues(QStringLiteral("object")).size(), 1);
    }
    EXPECT_TRUE(w.boxes.isEmpty());

    // Neither form of object: the error names it, the URIs stay.
    w.form().objectComboBox->setContent(QStringLiteral("<items><item object='justaname' text='o'/></items>"));
    w.form().objectComboBox->setSelectedObjectNoSignals(QStringLiteral("justaname"));
    w.refreshUri();
    ASSERT_EQ(w.boxes.size(), 1);
    EXPECT_EQ(w.boxes[0].text, QStringLiteral("Invalid object justaname"));
    EXPECT_EQ(w.boxes[0].icon, QMessageBox::Critical);

    // No command chosen: the command URI keeps its text.
    {
        const QSignalBlocker blocker(w.form().cmdComboBox);
        w.form().cmdComboBox->setCurrentIndex(-1);
    }
    w.form().objectComboBox->setContent(QStringLiteral("<items><item object='object.q..deviceName' text='o'/></items>"));
    w.form().objectComboBox->setSelectedObjectNoSignals(QStringLiteral("object.q..deviceName"));
    w.refreshUri();
    EXPECT_EQ(w.form().cmdUriLineEdit->text(), QString::fromUtf8(cases[2].cmdUri));
    EXPECT_EQ(w.form().msgUriLineEdit->text(), QStringLiteral("/api/monitor?device=a%26object%3Dx%23y&object=object.q"));
}

TEST_F(WirebenchWindow, NotificationTemplatesAndCommandsThatCannotBeMade)
{
    RecordingWindow& w = open(1);
    choose(QStringLiteral("TestMsg"));
    EXPECT_EQ(w.form().cmdReplyLabel->text(), QStringLiteral("This is message, no reply expected"));
    EXPECT_EQ(w.form().cmdRequestTextEdit->toPlainText().trimmed(), QStringLiteral("<TestMsgData>\n    <data></data>\n</TestMsgData>"));
    w.form().jsonCheckBox->setChecked(true);
    EXPECT_EQ(w.form().cmdRequestTextEdit->toPlainText(), QStringLiteral("{\n    \"data\": \"\"\n}\n"));
    choose(QStringLiteral("TestAllMsg"));
    const QJsonObject all = QJsonDocument::fromJson(w.form().cmdRequestTextEdit->toPlainText().toUtf8()).object();
    EXPECT_EQ(all.value(QStringLiteral("arrray")).toArray().size(), 1024);
    EXPECT_TRUE(w.boxes.isEmpty());

    w.currentCmdChanged(QStringLiteral("TestNetSchemaMsgOld"));
    ASSERT_EQ(w.boxes.size(), 1);
    EXPECT_EQ(w.boxes[0].text, QStringLiteral("Can't create this command !"));
    EXPECT_TRUE(w.form().cmdRequestTextEdit->toPlainText().isEmpty());
}

TEST_F(WirebenchWindow, SendBeforeATargetIsAnErrorAndSendsNothing)
{
    setAllowAnonymous(true);
    HttpTestService* service = addService(QStringLiteral("object.test"));
    startServer();
    RecordingWindow& w = open(port);
    choose(QStringLiteral("TestPing"));
    w.form().sendCmdPushButton->click();
    ASSERT_EQ(w.boxes.size(), 1);
    EXPECT_EQ(w.boxes[0].text, QStringLiteral("URI can not be empty ! Select correct device, object and command."));
    EXPECT_TRUE(service->senders.isEmpty());
    // Without Connect a URI typed in sends nothing either, and the code is 0.
    w.form().cmdUriLineEdit->setText(QStringLiteral("/api/TestPing?device=hux&object=object.test"));
    w.form().sendCmdPushButton->click();
    EXPECT_EQ(w.form().cmdReplyCodeLineEdit->text(), QStringLiteral("0"));
    EXPECT_TRUE(service->senders.isEmpty());
    EXPECT_EQ(w.boxes.size(), 1);
}

TEST_F(WirebenchWindow, AReplyThatIsNotXmlIsShownAsItsTextWithTheCode)
{
    setAllowAnonymous(true);
    addService(QStringLiteral("object.test"));
    startServer();
    open(port);
    connectToHux();
    choose(QStringLiteral("TestPing"));
    // A body that is not the request: the server answers 400 with its reason as text.
    window->form().cmdRequestTextEdit->setPlainText(QStringLiteral("not xml"));
    window->form().sendCmdPushButton->click();
    EXPECT_EQ(window->form().cmdReplyCodeLineEdit->text(), QStringLiteral("400"));
    EXPECT_EQ(window->form().cmdReplyTextEdit->toPlainText().trimmed(),
        QStringLiteral("Malformed XML body at line 1, column 1 (offset 1): Start tag expected."));
    // An object the server does not know: 404.
    window->form().cmdUriLineEdit->setText(QStringLiteral("/api/TestPing?device=hux&object=object.none"));
    window->form().sendCmdPushButton->click();
    EXPECT_EQ(window->form().cmdReplyCodeLineEdit->text(), QStringLiteral("404"));
}

TEST_F(WirebenchWindow, AWrongPasswordEndsInAuthorizationFailedAndCode401)
{
    addUserManager();
    const QIfPtr<FakeAccountUser> alice(new FakeAccountUser(QStringLiteral("alice")));
    alice->allowDevice(QStringLiteral("hux"));
    users->addAccount(QStringLiteral("alice"), QStringLiteral("pw"), alice);
    setAllowAnonymous(false);
    startServer();
    RecordingWindow& w = open(port);
    w.form().loginLineEdit->setText(QStringLiteral("alice"));
    w.form().passwordLineEdit->setText(QStringLiteral("wrong"));
    w.form().reloadDevicesPushButton->click();
    EXPECT_EQ(w.texts().count(QStringLiteral("authorization failed !")), 1) << w.texts().join('|').toStdString();
    EXPECT_EQ(w.form().deviceComboBox->count(), 0);
    EXPECT_EQ(w.boxes.size(), 1) << w.texts().join('|').toStdString();
    w.boxes.clear();
    w.form().cmdUriLineEdit->setText(QStringLiteral("/api/TestPing?device=hux&object=object.test"));
    w.form().sendCmdPushButton->click();
    EXPECT_EQ(w.form().cmdReplyCodeLineEdit->text(), QStringLiteral("401"));
    EXPECT_EQ(w.texts().count(QStringLiteral("authorization failed !")), 1);

    // The right password is taken on the first offer.
    w.form().passwordLineEdit->setText(QStringLiteral("pw"));
    w.boxes.clear();
    w.form().reloadDevicesPushButton->click();
    EXPECT_EQ(w.texts(), QStringList { QStringLiteral("Server connected successfully. You can select target device and object.") });
}

TEST_F(WirebenchWindow, CancelInTheBusyDialogAbortsARequestTheServerNeverAnswers)
{
    setAllowAnonymous(true);
    HttpTestService* service = addService(QStringLiteral("object.test"));
    service->hold = true;
    startServer();
    open(port);
    connectToHux();
    choose(QStringLiteral("TestPing"));
    window->form().cmdRequestTextEdit->setPlainText(
        QStringLiteral("<TestPingReq><value>1</value><text>x</text></TestPingReq>"));
    bool cancelled = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QProgressDialog* busy = window->findChild<QProgressDialog*>();
        if (busy && !cancelled) {
            EXPECT_EQ(busy->labelText(), QStringLiteral("Please wait ..."));
            QPushButton* cancel = busy->findChild<QPushButton*>();
            ASSERT_TRUE(cancel);
            EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
            cancelled = true;
            cancel->click();
        }
    });
    poll.start(10);
    window->form().sendCmdPushButton->click();
    poll.stop();
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(window->form().cmdReplyCodeLineEdit->text(), QStringLiteral("0"));
    ASSERT_FALSE(window->boxes.isEmpty());
    EXPECT_EQ(window->boxes.last().title, QStringLiteral("Error"));
    EXPECT_EQ(window->boxes.last().text, QStringLiteral("Operation canceled"));
}

// The closing's ending of the loops ends the busy wait of a request the server never answers as its
// Cancel does, and goes on only once the wait has returned.
TEST_F(WirebenchWindow, EndingTheLoopsEndsTheBusyWaitAndGoesOnOnceItReturned)
{
    setAllowAnonymous(true);
    HttpTestService* service = addService(QStringLiteral("object.test"));
    service->hold = true;
    startServer();
    open(port);
    connectToHux();
    choose(QStringLiteral("TestPing"));
    window->form().cmdRequestTextEdit->setPlainText(
        QStringLiteral("<TestPingReq><value>1</value><text>x</text></TestPingReq>"));
    bool ending = false;
    bool returned = false;
    int endedWhileWaiting = -1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!ending && window->findChild<QProgressDialog*>()) {
            ending = true;
            // The wait counts as a loop of the seam while it runs.
            EXPECT_TRUE(QModalLoops::running());
            QModalLoops::endAll(window.get(), 10, [&] { endedWhileWaiting = returned ? 0 : 1; });
        }
    });
    poll.start(10);
    window->form().sendCmdPushButton->click();
    returned = true;
    poll.stop();
    ASSERT_TRUE(ending);
    // The ending calls on from a later turn of the event loop.
    for (QDeadlineTimer deadline(10000); endedWhileWaiting < 0 && !deadline.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_GE(endedWhileWaiting, 0) << "the ending never went on";
    EXPECT_EQ(endedWhileWaiting, 0) << "the ending went on before the wait returned";
    EXPECT_EQ(window->form().cmdReplyCodeLineEdit->text(), QStringLiteral("0"));
    ASSERT_FALSE(window->boxes.isEmpty());
    EXPECT_EQ(window->boxes.last().text, QStringLiteral("Operation canceled"));
}

TEST_F(WirebenchWindow, TheMonitorShowsTheStreamAsReceivedAndFollowsTheHttpsBox)
{
    setAllowAnonymous(true);
    addService(QStringLiteral("object.test"));
    startServer();
    open(port);
    connectToHux();
    window->form().monitorButton->click();
    ASSERT_TRUE(window->monitorReply());
    EXPECT_EQ(window->monitorReply()->url().toString(),
        QStringLiteral("http://127.0.0.1:%1/api/monitor?device=hux&object=object.test").arg(port));
    const QIfPtr<IfObjectProxy> object = proxy(QStringLiteral("object.test..hux"));
    ASSERT_TRUE(object);
    auto notification = createTestMessage<QTestNotify>(&app);
    notification->data().code = 7;
    notification->data().text = QStringLiteral("n");
    // Posted once the stream's head arrived, when the server has subscribed it.
    ASSERT_TRUE(waitFor([&] {
        return window->monitorReply()->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    }));
    object->post(notification.get());
    ASSERT_TRUE(waitFor([&] { return window->form().monitorTextEdit->toPlainText().contains("<code>7</code>"); })) << window->form().monitorTextEdit->toPlainText().toStdString() ;
    EXPECT_TRUE(window->form().monitorTextEdit->toPlainText().contains(QStringLiteral("--msgBoundary")));
    const QString shown = window->form().monitorTextEdit->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("Content-type: application/xml; charset=utf-8"))) << shown.toStdString();

    // A second Monitor closes the first stream; with HTTPS on the stream asks for https.
    QPointer<QNetworkReply> first = window->monitorReply();
    window->form().httpsCheckBox->setChecked(true);
    window->form().monitorButton->click();
    EXPECT_NE(window->monitorReply(), first.data());
    EXPECT_EQ(window->monitorReply()->url().scheme(), QStringLiteral("https"));
    // Connect again ends the stream.
    window->form().httpsCheckBox->setChecked(false);
    window->form().reloadDevicesPushButton->click();
    EXPECT_EQ(window->monitorReply(), nullptr);
}

TEST_F(WirebenchWindow, HostileAnswersOfAServerGiveClearResults)
{
    // A server of our own that answers every request with the next canned body.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QList<QByteArray> answers;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, &answers] {
                const QByteArray request = socket->readAll();
                if (!request.contains("\r\n\r\n") || answers.isEmpty())
                    return;
                const QByteArray body = answers.takeFirst();
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nContent-Length: "
                    + QByteArray::number(body.size()) + "\r\n\r\n" + body);
            });
        }
    });
    RecordingWindow& w = open(server.serverPort());

    answers << QByteArray("this is no XML <");
    w.form().reloadDevicesPushButton->click();
    EXPECT_EQ(w.form().deviceComboBox->count(), 0);
    ASSERT_EQ(w.boxes.size(), 1);
    EXPECT_EQ(w.boxes[0].icon, QMessageBox::Critical);

    // An XML bomb of nested entities: Qt's reader refuses to expand them.
    QByteArray bomb = "<?xml version='1.0'?><!DOCTYPE d [<!ENTITY a0 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa'>";
    for (int i = 1; i < 12; ++i)
        bomb += QStringLiteral("<!ENTITY a%1 '&a%2;&a%2;&a%2;&a%2;&a%2;&a%2;&a%2;&a%2;&a%2;&a%2;'>").arg(i).arg(i - 1).toLatin1();
    bomb += "]><items><item object='hux' text='&a11;'/></items>";
    w.boxes.clear();
    answers << bomb;
    w.form().reloadDevicesPushButton->click();
    ASSERT_EQ(w.boxes.size(), 1);
    EXPECT_EQ(w.boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(w.form().deviceComboBox->count(), 0);

    // 100,000 devices, then a schema that is not XML: the window answers and the objects stay empty.
    QByteArray many = "<items>";
    for (int i = 0; i < 100000; ++i)
        many += "<item object='d" + QByteArray::number(i) + "' text='D'/>";
    many += "</items>";
    w.boxes.clear();
    answers << many;
    w.form().reloadDevicesPushButton->click();
    EXPECT_EQ(w.boxes.size(), 1);
    EXPECT_GT(w.form().deviceComboBox->count(), 0);
    answers << QByteArray("<device");
    w.form().deviceComboBox->setSelectedObject(QStringLiteral("d5"));
    EXPECT_EQ(w.form().objectComboBox->count(), 0);
    EXPECT_EQ(w.boxes.size(), 2);
    EXPECT_TRUE(w.form().cmdUriLineEdit->text().isEmpty());
}

namespace {

// An HTTP server of the test's own on 127.0.0.1 that answers every request with the next canned
// status, type and body; a large body is written a part at a time as the socket takes it.
class CannedHttpServer
{
public:
    struct Answer
    {
        int status;
        QByteArray type;
        QByteArray body;
    };
    CannedHttpServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    QList<Answer> answers;

private:
    void serve(QTcpSocket* socket)
    {
        auto request = std::make_shared<QByteArray>();
        auto rest = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket, rest] {
            if (!rest->isEmpty() && socket->bytesToWrite() < 1024 * 1024) {
                socket->write(rest->left(1024 * 1024));
                rest->remove(0, 1024 * 1024);
            }
        });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request, rest] {
            *request += socket->readAll();
            const int end = request->indexOf("\r\n\r\n");
            if (end < 0 || answers.isEmpty())
                return;
            const int length = request->mid(request->toLower().indexOf("content-length:") + 15).split('\r').first().trimmed().toInt();
            if (request->size() < end + 4 + length)
                return;
            request->clear();
            const Answer answer = answers.takeFirst();
            socket->write("HTTP/1.1 " + QByteArray::number(answer.status) + " Canned\r\nContent-Type: " + answer.type
                + "\r\nContent-Length: " + QByteArray::number(answer.body.size()) + "\r\n\r\n");
            *rest = answer.body;
            socket->write(rest->left(1024 * 1024));
            rest->remove(0, 1024 * 1024);
        });
    }
    QTcpServer m_server;
};

} // namespace

// The reply box says what it cannot show: a body past the read bound with its size and its start, a
// 200 that is not JSON or not XML with the parser's reason and its start; an error status's body is
// shown as it came, or pretty-printed when it parses; an empty body shows nothing.
TEST_F(WirebenchWindow, RepliesThatCannotBeShownAreSaidToBeSoAndErrorBodiesAreShown)
{
    CannedHttpServer server;
    ASSERT_NE(server.port(), 0);
    RecordingWindow& w = open(server.port());
    server.answers << CannedHttpServer::Answer { 200, "application/xml", "<items><item object='hux' text='H'/></items>" };
    w.form().reloadDevicesPushButton->click();
    ASSERT_EQ(w.texts(), QStringList { QStringLiteral("Server connected successfully. You can select target device and object.") });

    const QByteArray huge = "{\"a\":\"" + QByteArray(100 * 1024 * 1024, 'x') + "\"}";
    const struct
    {
        const char* name;
        bool json;
        CannedHttpServer::Answer answer;
        QString first; // the box's first line
        QString start; // what follows it
    } cases[] = {
        { "a JSON reply of 100 MiB", true, { 200, "application/json", huge },
            QStringLiteral("The reply of 104857608 bytes is too large to be shown (at most 16777216 bytes are read). Its start:"),
            QStringLiteral("{\"a\":\"") + QString(16 * 1024 - 6, 'x') + QStringLiteral("\n... (104841224 bytes more)") },
        { "a 200 that is no JSON", true, { 200, "text/html", "<html>busy</html>" },
            QStringLiteral("The reply of 17 bytes is not JSON (illegal value at offset 1). Its start:"),
            QStringLiteral("<html>busy</html>") },
        { "a 200 that is no XML", false, { 200, "application/json", "{\"a\": 1}" },
            QStringLiteral("The reply of 8 bytes is not XML (Start tag expected. at line 1, column 1). Its start:"),
            QStringLiteral("{\"a\": 1}") },
        { "a 500 with a text body", false, { 500, "text/plain", "disk full\nwhile writing" },
            QStringLiteral("disk full"), QStringLiteral("while writing") },
        { "a 404 with a JSON body", true, { 404, "application/json", "{\"error\":\"no object\"}" },
            QStringLiteral("{"), QStringLiteral("    \"error\": \"no object\"\n}\n") },
        { "an empty 200", false, { 200, "application/xml", QByteArray() }, QString(), QString() },
    };
    w.form().cmdUriLineEdit->setText(QStringLiteral("/api/TestPing?device=hux&object=object.test"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w.form().jsonCheckBox->setChecked(c.json);
        server.answers << c.answer;
        w.boxes.clear();
        w.form().sendCmdPushButton->click();
        EXPECT_EQ(w.form().cmdReplyCodeLineEdit->text(), QString::number(c.answer.status));
        const QString shown = w.form().cmdReplyTextEdit->toPlainText();
        const int newline = shown.indexOf('\n');
        EXPECT_EQ(shown.left(newline), c.first);
        EXPECT_EQ(newline < 0 ? QString() : shown.mid(newline + 1), c.start);
        // An error status is also the box of a failed request, as before.
        if (c.answer.status == 200) {
            EXPECT_TRUE(w.boxes.isEmpty()) << w.texts().join('|').toStdString();
        } else {
            ASSERT_EQ(w.boxes.size(), 1);
            EXPECT_TRUE(w.boxes[0].text.endsWith(QStringLiteral("server replied: Canned"))) << w.boxes[0].text.toStdString();
        }
    }

    // A device list past the bound is refused with its size, not read as XML that is cut.
    QByteArray list = "<items>";
    while (list.size() <= 16 * 1024 * 1024)
        list += "<item object='d' text='D'/>";
    list += "</items>";
    server.answers << CannedHttpServer::Answer { 200, "application/xml", list };
    w.form().reloadDevicesPushButton->click();
    EXPECT_EQ(w.boxes.last().text,
        QStringLiteral("The server's device list is too large: %1 bytes (at most 16777216 are read).").arg(list.size()));
    EXPECT_EQ(w.form().deviceComboBox->count(), 0);
}

TEST(WirebenchSoap, TheUsernameTokenAndTheEnvelope)
{
    const QByteArray nonce = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
    const QString created = QStringLiteral("2026-01-02T03:04:05Z");
    const QString token = WirebenchSoap::usernameToken(QStringLiteral("a<b"), QStringLiteral("pw"), nonce, created);
    const QStringList lines = token.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 8) << token.toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("<wsse:Username>a&lt;b</wsse:Username>"));
    EXPECT_EQ(lines[4], QStringLiteral("<wsse:Nonce>AAECAwQFBgcICQoLDA0ODw==</wsse:Nonce>"));
    EXPECT_EQ(lines[5], QStringLiteral("<wsu:Created>2026-01-02T03:04:05Z</wsu:Created>"));
    // The digest as the Username Token Profile computes it, by the outside tool.
    const MessageTestKit::ToolResult digest = MessageTestKit::runTool(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"),
            QStringLiteral("import base64,hashlib;print(base64.b64encode(hashlib.sha1(bytes(range(16))+b'%1'+b'pw')"
                           ".digest()).decode())")
                .arg(created) });
    ASSERT_EQ(digest.exitCode, 0) << digest.errors.constData();
    EXPECT_TRUE(lines[3].contains(QString::fromLatin1(digest.output.trimmed()) + QStringLiteral("</wsse:Password>")))
        << lines[3].toStdString();
    EXPECT_TRUE(lines[3].contains(QStringLiteral("#PasswordDigest\"")));

    const QByteArray envelope = WirebenchSoap::envelope(token, QStringLiteral("<tdc:GetDoorList/>"));
    EXPECT_TRUE(envelope.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<SOAP-ENV:Envelope "));
    QDomDocument document;
    ASSERT_TRUE(document.setContent(envelope, true)) << envelope.constData();
    const QDomElement root = document.documentElement();
    EXPECT_EQ(root.namespaceURI(), QStringLiteral("http://www.w3.org/2003/05/soap-envelope"));
    EXPECT_EQ(root.firstChildElement().localName(), QStringLiteral("Header"));
    EXPECT_EQ(root.firstChildElement().nextSiblingElement().firstChildElement().namespaceURI(),
        QStringLiteral("http://www.onvif.org/ver10/doorcontrol/wsdl"));
    QSet<QString> prefixes;
    for (const auto& ns : WirebenchSoap::namespaces())
        prefixes.insert(ns.first);
    EXPECT_EQ(prefixes.size(), WirebenchSoap::namespaces().size());
}
