// The SMTP settings view against the fake mail object: the form's mapping both ways, the stored
// connection type kept unless the entry changes, empty counts as 0, the validators, the test mail
// and its checks, an unbound object, and the password kept out of the log.

#include "qhuxpluginsmtp.h"
#include "qsmtpconfigview.h"

#include "smtptestkit.h"

#include "services/qviewmanager.h"

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

namespace {

const QString MailObject = QStringLiteral("object.smtp..centralServer");

QLineEdit* edit(QSmtpConfigView& view, const char* name) { return qobject_cast<QLineEdit*>(view.control(name)); }
QComboBox* combo(QSmtpConfigView& view) { return qobject_cast<QComboBox*>(view.control("comboBox")); }

QSmtpConfiguration sample(const QString& type)
{
    QSmtpConfiguration c;
    c.host = "mail.example.org";
    c.port = 587;
    c.userName = "alarms";
    c.password = "s3cret-pw";
    c.connectionType = type;
    c.senderName = "Site";
    c.senderMailAddress = "site@example.org";
    c.recipientName = "Guard";
    c.recipientMailAddress = "guard@example.org";
    c.retryCount = 3;
    c.timer1 = 2;
    c.timer2 = 20;
    c.timer3 = 90;
    return c;
}

} // namespace

TEST(SmtpConfigView, PluginRegistersTheFamilyAndBothViews)
{
    SmtpEngine engine;
    QViewManager views;
    views.init();
    engine.hux.viewManager = &views;
    FakeApp app;
    QIoManager io;
    io.init(&app);
    app.setIoManager(&io);
    SmtpHux hux;
    hux.coreApp = &app;
    hux.viewManager = &views;
    QHuxPluginSmtp plugin;
    EXPECT_EQ(plugin.objectName(), "Smtp");
    EXPECT_EQ(plugin.qt_metacast("com.vesko.Hux.HuxPluginInterface/1.0"), static_cast<HuxPluginInterface*>(&plugin));
    EXPECT_EQ(plugin.qt_metacast("HuxPluginInterface"), static_cast<HuxPluginInterface*>(&plugin));
    ASSERT_TRUE(plugin.initialize(QString(), &hux));
    EXPECT_EQ(io.names().size(), 5);
    EXPECT_TRUE(views.hasFactory("SmtpConfigView"));
    EXPECT_TRUE(views.hasFactory("SmtpSchedulerConfig"));
    io.exit();
}

TEST(SmtpConfigView, LoadsEveryFieldAndStoresThemBack)
{
    SmtpEngine engine;
    engine.mail.setConfiguration(sample("TLS"));
    ASSERT_TRUE(engine.mail.bind(&engine.registry, MailObject));
    ModalScript script;
    QWidget host;
    QSmtpConfigView view(&engine.hux, "SmtpConfigView." + MailObject, nullptr, nullptr, QContextData(), &host);
    EXPECT_TRUE(host.property("applyButton").toBool());
    EXPECT_EQ(edit(view, "lineEdit_host")->text(), "mail.example.org");
    EXPECT_EQ(edit(view, "lineEdit_port")->text(), "587");
    EXPECT_EQ(combo(view)->currentText(), "TLS");
    EXPECT_EQ(edit(view, "lineEdit_password")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(edit(view, "lineEdit_timer3")->text(), "90");
    EXPECT_EQ(combo(view)->count(), 3);
    EXPECT_EQ(combo(view)->itemText(2), "Unencrypted");

    // Empty counts are stored as 0.
    edit(view, "lineEdit_maxTryCount")->clear();
    edit(view, "lineEdit_timer2")->clear();
    view.applyChanges();
    EXPECT_EQ(script.boxes, QStringList { "SMTP: Configuration saved." });
    QSmtpConfiguration expected = sample("TLS");
    expected.retryCount = 0;
    expected.timer2 = 0;
    EXPECT_EQ(toJson(engine.mail.configuration()), toJson(expected));
    for (const QString& line : engine.log.lines)
        EXPECT_FALSE(line.contains("s3cret-pw")) << line.toStdString();
}

// A port the server cannot be reached on (none, 0, past 65535) is refused with the reason and
// nothing is sent; the test mail then goes neither.
TEST(SmtpConfigView, APortOutsideOneTo65535IsRefusedWithTheReasonAndNothingIsSent)
{
    SmtpEngine engine;
    engine.mail.setConfiguration(sample("TLS"));
    ASSERT_TRUE(engine.mail.bind(&engine.registry, MailObject));
    ModalScript script;
    QSmtpConfigView view(
        &engine.hux, "SmtpConfigView." + MailObject, nullptr, nullptr, QContextData(), nullptr);
    const struct
    {
        const char* typed;
        const char* box;
    } cases[] = {
        { "", "SMTP: The port \"\" is not a number from 1 to 65535: enter the port the server listens on." },
        { "0", "SMTP: The port 0 is not a number from 1 to 65535: enter the port the server listens on." },
        { "65536",
            "SMTP: The port 65536 is not a number from 1 to 65535: enter the port the server listens on." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        script.boxes.clear();
        edit(view, "lineEdit_port")->setText(QLatin1String(c.typed));
        view.applyChanges();
        EXPECT_EQ(script.boxes, QStringList { QLatin1String(c.box) });
        EXPECT_FALSE(engine.mail.received().contains("SmtpSetConfiguration"));
        qobject_cast<QPushButton*>(view.control("pushButton"))->click();
        EXPECT_TRUE(engine.mail.queuedMails().isEmpty());
        EXPECT_EQ(engine.mail.configuration().port, 587);
    }
    script.boxes.clear();
    edit(view, "lineEdit_port")->setText("65535");
    view.applyChanges();
    EXPECT_EQ(script.boxes, QStringList { "SMTP: Configuration saved." });
    EXPECT_EQ(engine.mail.configuration().port, 65535);
}

TEST(SmtpConfigView, StoredConnectionTypeIsKeptUnlessTheEntryChanges)
{
    const struct
    {
        QString stored;
        int choose; // -1: leave the entry
        QString sent;
    } rows[] = {
        { "TCP", -1, "TCP" },
        { "", -1, "" },
        { "Plain", -1, "Plain" },
        { "TCP", 0, "SSL" },
        { "SSL", 2, "Unencrypted" },
        { "TCP", 1, "TLS" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored.toStdString() + " -> " + std::to_string(row.choose));
        SmtpEngine engine;
        engine.mail.setConfiguration(sample(row.stored));
        ASSERT_TRUE(engine.mail.bind(&engine.registry, MailObject));
        ModalScript script;
        QSmtpConfigView view(&engine.hux, "SmtpConfigView." + MailObject, nullptr, nullptr, QContextData(), nullptr);
        if (row.stored != "SSL" && row.stored != "TLS") {
            EXPECT_EQ(combo(view)->currentText(), "Unencrypted");
        }
        if (row.choose >= 0)
            combo(view)->setCurrentIndex(row.choose);
        view.applyChanges();
        EXPECT_EQ(engine.mail.configuration().connectionType, row.sent);
    }
}

TEST(SmtpConfigView, ValidatorsTakeDigitsAndUnfinishedAddresses)
{
    SmtpEngine engine;
    QSmtpConfigView view(&engine.hux, "SmtpConfigView." + MailObject, nullptr, nullptr, QContextData(), nullptr);
    QLineEdit* port = edit(view, "lineEdit_port");
    QTest::keyClicks(port, "12a3");
    EXPECT_EQ(port->text(), "123");
    QLineEdit* sender = edit(view, "lineEdit_senderMailAdress");
    QTest::keyClicks(sender, "site@example");
    EXPECT_EQ(sender->text(), "site@example") << "unfinished, still accepted";
    QTest::keyClicks(sender, " @"); // neither can ever complete an address
    EXPECT_EQ(sender->text(), "site@example");
}

TEST(SmtpConfigView, TestMailChecksAndTwoBoxesInARow)
{
    SmtpEngine engine;
    engine.mail.setConfiguration(sample("SSL"));
    ASSERT_TRUE(engine.mail.bind(&engine.registry, MailObject));
    ModalScript script;
    QSmtpConfigView view(&engine.hux, "SmtpConfigView." + MailObject, nullptr, nullptr, QContextData(), nullptr);
    qobject_cast<QPushButton*>(view.control("pushButton"))->click();
    EXPECT_EQ(script.boxes,
        (QStringList { "SMTP: Configuration saved.",
            "SMTP: Mail added to queue. Please check server logs to find out if it was sent. " }));
    ASSERT_EQ(engine.mail.queuedMails().size(), 1);
    const QSmtpMail mail = engine.mail.queuedMails().first();
    EXPECT_EQ(mail.smtpRecipientMailAddress, "guard@example.org");
    EXPECT_EQ(mail.smtpRecipientName, "Guard");
    EXPECT_EQ(mail.smtpSenderName, "Site");
    EXPECT_EQ(mail.smtpMessageSubject, "Vantor Test Mail");
    EXPECT_EQ(mail.smtpMessageText, "Hi,\nThis is a SMTP test email message sent from Vantor.\n");
    EXPECT_TRUE(mail.smtpServerAddress.isEmpty());
    EXPECT_EQ(mail.smtpServerPort, 0);

    // An empty sender name: stored first, then the check's box, and no mail.
    script.boxes.clear();
    edit(view, "lineEdit_senderName")->clear();
    qobject_cast<QPushButton*>(view.control("pushButton"))->click();
    EXPECT_EQ(script.boxes,
        (QStringList { "SMTP: Configuration saved.",
            "SMTP: Recipient mail address and recipient mail name can't be empty. " }));
    EXPECT_EQ(engine.mail.queuedMails().size(), 1);
    EXPECT_EQ(engine.mail.configuration().senderName, "");

    // The server refuses: neither success box.
    script.boxes.clear();
    edit(view, "lineEdit_senderName")->setText("Site");
    engine.mail.failCommand("SmtpSetConfiguration", 4);
    engine.mail.failCommand("SmtpSendMail", 10);
    qobject_cast<QPushButton*>(view.control("pushButton"))->click();
    ASSERT_EQ(script.boxes.size(), 2);
    EXPECT_TRUE(script.boxes[0].startsWith("SmtpSetConfiguration: Can't set SMTP configuration !\r\n"));
    EXPECT_TRUE(script.boxes[1].startsWith("SmtpSendMail: Can't set SMTP configuration !\r\n"));
}

TEST(SmtpConfigView, NothingLoadedStoredOrSentWhileTheObjectIsUnbound)
{
    SmtpEngine engine;
    ModalScript script;
    QSmtpConfigView view(&engine.hux, "SmtpConfigView." + MailObject, nullptr, nullptr, QContextData(), nullptr);
    ASSERT_NE(view.proxy(), nullptr);
    EXPECT_EQ(edit(view, "lineEdit_host")->text(), "");
    EXPECT_EQ(combo(view)->currentText(), "SSL");
    edit(view, "lineEdit_host")->setText("typed");
    view.applyChanges();
    edit(view, "lineEdit_senderName")->setText("a");
    edit(view, "lineEdit_senderMailAdress")->setText("a@b.cd");
    edit(view, "lineEdit_recipientName")->setText("b");
    edit(view, "lineEdit_recipientMailAdress")->setText("b@c.de");
    view.sendTestMessage();
    EXPECT_TRUE(script.boxes.isEmpty());
    EXPECT_TRUE(engine.mail.received().isEmpty());
    EXPECT_EQ(edit(view, "lineEdit_host")->text(), "typed");

    QSmtpConfigView bare(&engine.hux, "SmtpConfigView", nullptr, nullptr, QContextData(), nullptr);
    EXPECT_EQ(bare.proxy(), nullptr);
}
