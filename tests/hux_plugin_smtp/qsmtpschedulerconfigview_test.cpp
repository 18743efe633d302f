// The mail of a scheduler's e-mail action against the fake object standing in for the scheduler:
// the recipient mode as loaded (also an address without a name), the checks of OK, parameters at
// the cursor, a failed store that still closes, and a scheduler that cannot be found.

#include "qsmtpschedulerconfigview.h"

#include "smtptestkit.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

namespace {

const QString Scheduler = QStringLiteral("object.scheduler..centralServer");

QSmtpMail mailTo(const QString& name, const QString& address)
{
    QSmtpMail mail;
    mail.smtpRecipientName = name;
    mail.smtpRecipientMailAddress = address;
    mail.smtpMessageSubject = "Alarm %eventName%";
    mail.smtpMessageText = "At %time%";
    return mail;
}

struct Dialog
{
    explicit Dialog(SmtpEngine& engine)
        : view(&engine.hux, "SmtpSchedulerConfig", nullptr, nullptr, QContextData(), nullptr)
    {
        view.setTaskId("task1");
        view.setItemId("action7");
        view.setSchedulerName(Scheduler);
        view.load();
    }
    QSmtpSchedulerConfigView view;
};

} // namespace

TEST(SmtpSchedulerConfigView, RecipientModeAsLoaded)
{
    const struct
    {
        const char* what;
        bool stored;
        QString name, address;
        bool useDefault;
        QString shownName, shownAddress;
    } rows[] = {
        { "a new action", false, "", "", true, "", "" },
        { "name and address", true, "Guard", "guard@example.org", false, "Guard", "guard@example.org" },
        { "an address without a name", true, "", "guard@example.org", false, "", "guard@example.org" },
        { "the default recipient", true, "", "", true, "", "" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SmtpEngine engine;
        if (row.stored)
            engine.mail.setSchedulerMail("task1", "action7", mailTo(row.name, row.address));
        ASSERT_TRUE(engine.mail.bind(&engine.registry, Scheduler));
        Dialog d(engine);
        EXPECT_EQ(d.view.defaultRecipientBox()->isChecked(), row.useDefault);
        EXPECT_EQ(d.view.recipientNameEdit()->isEnabled(), !row.useDefault);
        EXPECT_EQ(d.view.recipientAddressEdit()->isEnabled(), !row.useDefault);
        EXPECT_EQ(d.view.recipientNameEdit()->text(), row.shownName);
        EXPECT_EQ(d.view.recipientAddressEdit()->text(), row.shownAddress);

        // OK stores what the form shows, the address alone included.
        if (d.view.subjectEdit()->text().isEmpty())
            d.view.subjectEdit()->setText("s");
        d.view.configureEvent();
        EXPECT_EQ(d.view.result(), QDialog::Accepted);
        const QSmtpMail stored = engine.mail.schedulerMail("task1", "action7");
        EXPECT_EQ(stored.smtpRecipientName, row.shownName);
        EXPECT_EQ(stored.smtpRecipientMailAddress, row.shownAddress);
        EXPECT_TRUE(stored.smtpSenderName.isEmpty());
        EXPECT_TRUE(stored.smtpServerAddress.isEmpty());
        EXPECT_EQ(stored.smtpType, 0);
    }
}

TEST(SmtpSchedulerConfigView, OkChecksAndUncheckingRestoresNothing)
{
    SmtpEngine engine;
    ASSERT_TRUE(engine.mail.bind(&engine.registry, Scheduler));
    ModalScript script;
    Dialog d(engine);
    ASSERT_TRUE(d.view.defaultRecipientBox()->isChecked());
    d.view.configureEvent();
    EXPECT_EQ(script.boxes, QStringList { "SMTP: Recipient mail address and subject can't be empty." });
    EXPECT_FALSE(engine.mail.received().contains("SmtpSetSchedulerMail"));
    EXPECT_NE(d.view.result(), QDialog::Accepted);

    // Unchecked: the fields are enabled and stay empty; an address is now required.
    d.view.recipientNameEdit()->setEnabled(true);
    d.view.defaultRecipientBox()->setChecked(false);
    EXPECT_TRUE(d.view.recipientNameEdit()->isEnabled());
    EXPECT_TRUE(d.view.recipientAddressEdit()->text().isEmpty());
    d.view.subjectEdit()->setText("Alarm");
    d.view.configureEvent();
    EXPECT_EQ(script.boxes.size(), 2);
    d.view.recipientAddressEdit()->setText("guard@example.org");
    d.view.defaultRecipientBox()->setChecked(true);
    EXPECT_TRUE(d.view.recipientAddressEdit()->text().isEmpty()) << "checking clears both fields";
    EXPECT_FALSE(d.view.recipientAddressEdit()->isEnabled());
}

TEST(SmtpSchedulerConfigView, ParametersAreInsertedAtTheCursorTwice)
{
    SmtpEngine engine;
    ASSERT_TRUE(engine.mail.bind(&engine.registry, Scheduler));
    Dialog d(engine);
    QSmtpSchedulerConfigView::setParamChooser([](QSmtpSchedulerConfigView*) { return QStringLiteral("%camera%"); });
    d.view.subjectEdit()->setText("Alarm  now");
    d.view.subjectEdit()->setCursorPosition(6);
    d.view.subjectParamButton()->click();
    d.view.subjectParamButton()->click();
    EXPECT_EQ(d.view.subjectEdit()->text(), "Alarm %camera%%camera% now");
    d.view.messageEdit()->setPlainText("ab");
    QTextCursor cursor = d.view.messageEdit()->textCursor();
    cursor.setPosition(1);
    d.view.messageEdit()->setTextCursor(cursor);
    d.view.messageParamButton()->click();
    d.view.messageParamButton()->click();
    EXPECT_EQ(d.view.messageEdit()->toPlainText(), "a%camera%%camera%b");
    QSmtpSchedulerConfigView::setParamChooser([](QSmtpSchedulerConfigView*) { return QString(); });
    d.view.messageParamButton()->click();
    EXPECT_EQ(d.view.messageEdit()->toPlainText(), "a%camera%%camera%b") << "cancelled: nothing inserted";
    QSmtpSchedulerConfigView::setParamChooser(nullptr);
}

TEST(SmtpSchedulerConfigView, AFailedStoreStillClosesAndAMissingSchedulerSendsNothing)
{
    SmtpEngine engine;
    engine.mail.setSchedulerMail("task1", "action7", mailTo("Guard", "guard@example.org"));
    ASSERT_TRUE(engine.mail.bind(&engine.registry, Scheduler));
    engine.mail.failCommand("SmtpSetSchedulerMail", 4);
    ModalScript script;
    {
        Dialog d(engine);
        d.view.configureEvent();
        EXPECT_EQ(d.view.result(), QDialog::Accepted);
        ASSERT_EQ(script.boxes.size(), 1);
        EXPECT_TRUE(script.boxes[0].startsWith("SmtpSetSchedulerMail: ")) << script.boxes[0].toStdString();
    }

    // A failed load leaves the form empty with the default recipient unchecked.
    engine.mail.failCommand("SmtpGetSchedulerMail", 2);
    script.boxes.clear();
    {
        Dialog d(engine);
        EXPECT_FALSE(d.view.defaultRecipientBox()->isChecked());
        EXPECT_TRUE(d.view.subjectEdit()->text().isEmpty());
        EXPECT_EQ(script.boxes.size(), 1);
    }

    // No scheduler object of that name: the form works, nothing is sent, OK still closes.
    const int before = engine.mail.received().size();
    QSmtpSchedulerConfigView lost(&engine.hux, "SmtpSchedulerConfig", nullptr, nullptr, QContextData(), nullptr);
    lost.setTaskId("task1");
    lost.setItemId("action7");
    lost.setSchedulerName(QString());
    lost.load();
    lost.subjectEdit()->setText("s");
    lost.defaultRecipientBox()->setChecked(true);
    lost.configureEvent();
    EXPECT_EQ(lost.result(), QDialog::Accepted);
    EXPECT_EQ(engine.mail.received().size(), before);
}
