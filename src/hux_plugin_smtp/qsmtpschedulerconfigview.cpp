#include "qsmtpschedulerconfigview.h"
#include "qhuxutils.h"
#include "dialogs/qmodalloops.h"

#include "dialogs/qcmddialog.h"
#include "dialogs/qschedulereventparamdialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectproxy.h"
#include "qassert.h"
#include "smtp/qsmtpmessages.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

QSmtpSchedulerConfigView::ParamChooser g_chooser = nullptr;

} // namespace

void QSmtpSchedulerConfigView::setParamChooser(ParamChooser chooser) { g_chooser = chooser; }

QSmtpSchedulerConfigView::QSmtpSchedulerConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData& context,
    QWidget* parent)
    : QSchedulerItemConfigView(app, name, localSettings, globalSettings, context, parent)
{
    setObjectName(QStringLiteral("QSmtpSchedulerConfigView"));
    setWindowTitle(tr("Configure action"));
    resize(445, 334);
    auto* column = new QVBoxLayout(this);
    column->setObjectName(QStringLiteral("verticalLayout"));
    auto* grid = new QGridLayout();
    grid->setObjectName(QStringLiteral("gridLayout"));
    column->addLayout(grid);
    m_default = new QCheckBox(tr("Default recipient "), this);
    m_default->setObjectName(QStringLiteral("checkBoxDefaultRecipient"));
    grid->addWidget(m_default, 0, 0, 1, 2);
    m_nameLabel = new QLabel(tr("Recipient name"), this);
    m_nameLabel->setObjectName(QStringLiteral("recipientNameLabel"));
    grid->addWidget(m_nameLabel, 1, 0);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("lineEditRecipientName"));
    grid->addWidget(m_name, 1, 1);
    m_addressLabel = new QLabel(tr("Recipient address"), this);
    m_addressLabel->setObjectName(QStringLiteral("recipientAddressLabel"));
    grid->addWidget(m_addressLabel, 2, 0);
    m_address = new QLineEdit(this);
    m_address->setObjectName(QStringLiteral("lineEditRecipientAddress"));
    grid->addWidget(m_address, 2, 1);
    auto* subjectLabel = new QLabel(tr("Subject"), this);
    subjectLabel->setObjectName(QStringLiteral("subjectLabel"));
    grid->addWidget(subjectLabel, 3, 0);
    m_subject = new QLineEdit(this);
    m_subject->setObjectName(QStringLiteral("lineEditSubject"));
    grid->addWidget(m_subject, 3, 1);
    m_subjectParam = new QToolButton(this);
    m_subjectParam->setObjectName(QStringLiteral("subjectParamButton"));
    m_subjectParam->setText(QStringLiteral("%"));
    m_subjectParam->setAutoRaise(true);
    grid->addWidget(m_subjectParam, 3, 2);
    auto* messageLabel = new QLabel(tr("Message"), this);
    messageLabel->setObjectName(QStringLiteral("messageLabel"));
    grid->addWidget(messageLabel, 4, 0);
    m_message = new QPlainTextEdit(this);
    m_message->setObjectName(QStringLiteral("textEditMessage"));
    grid->addWidget(m_message, 4, 1, 2, 1);
    m_messageParam = new QToolButton(this);
    m_messageParam->setObjectName(QStringLiteral("messageParamButton"));
    m_messageParam->setText(QStringLiteral("%"));
    m_messageParam->setAutoRaise(true);
    grid->addWidget(m_messageParam, 4, 2);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 5, 2);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    column->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QSmtpSchedulerConfigView::configureEvent);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_default, &QCheckBox::stateChanged, this, &QSmtpSchedulerConfigView::defaultRecipientStateChanged);
    connect(m_subjectParam, &QToolButton::clicked, this, &QSmtpSchedulerConfigView::insertSubjectParam);
    connect(m_messageParam, &QToolButton::clicked, this, &QSmtpSchedulerConfigView::insertMessageParam);
}

void QSmtpSchedulerConfigView::load()
{
    if (!m_proxy)
        return;
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfIoManager* io = core ? core->ioManager() : nullptr;
    IfSmtpGetSchedulerMail* cmd = nullptr;
    if (!Q_VERIFY(io && io->create(&cmd) && cmd))
        return;
    cmd->req().taskId = m_taskId;
    cmd->req().actionId = m_itemId;
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, m_app->log(), QStringLiteral("DEFAULT_MESSAGE"))) {
        const QSmtpMail& mail = cmd->res().smtpMail;
        m_name->setText(mail.smtpRecipientName);
        m_address->setText(mail.smtpRecipientMailAddress);
        m_subject->setText(mail.smtpMessageSubject);
        m_message->setPlainText(mail.smtpMessageText);
        // The name is never required: an address alone is a recipient of its own.
        const bool useDefault = mail.smtpRecipientName.isEmpty() && mail.smtpRecipientMailAddress.isEmpty();
        m_name->setEnabled(!useDefault);
        m_address->setEnabled(!useDefault);
        m_default->setChecked(useDefault);
    }
    cmd->release();
}

void QSmtpSchedulerConfigView::defaultRecipientStateChanged()
{
    const bool useDefault = m_default->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*> { m_name, m_address, m_nameLabel, m_addressLabel })
        w->setEnabled(!useDefault);
    if (useDefault) {
        m_name->clear();
        m_address->clear();
    }
}

QString QSmtpSchedulerConfigView::chooseParam()
{
    if (g_chooser)
        return g_chooser(this);
    QSchedulerEventParamDialog dialog(m_app, m_schedulerName, m_taskId, this);
    return QModalLoops::execDialog(&dialog) == QDialog::Accepted ? dialog.result() : QString();
}

void QSmtpSchedulerConfigView::insertSubjectParam()
{
    const QString text = chooseParam();
    if (!text.isEmpty())
        m_subject->insert(text);
}

void QSmtpSchedulerConfigView::insertMessageParam()
{
    const QString text = chooseParam();
    if (!text.isEmpty())
        m_message->insertPlainText(text);
}

void QSmtpSchedulerConfigView::configureEvent()
{
    if (m_subject->text().isEmpty() || (!m_default->isChecked() && m_address->text().isEmpty())) {
        QHuxUtils::showMessage(QMessageBox::Information, this, tr("SMTP"), tr("Recipient mail address and subject can't be empty."));
        return;
    }
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfIoManager* io = core ? core->ioManager() : nullptr;
    IfSmtpSetSchedulerMail* cmd = nullptr;
    if (m_proxy && Q_VERIFY(io && io->create(&cmd) && cmd)) {
        cmd->req().taskId = m_taskId;
        cmd->req().actionId = m_itemId;
        QSmtpMail& mail = cmd->req().smtpMail;
        mail.smtpRecipientName = m_name->text();
        mail.smtpRecipientMailAddress = m_address->text();
        mail.smtpMessageSubject = m_subject->text();
        mail.smtpMessageText = m_message->toPlainText();
        m_proxy->send(cmd);
        executeCmd(cmd, this, m_app->log(), QStringLiteral("DEFAULT_MESSAGE"));
        cmd->release();
    }
    accept();
}
