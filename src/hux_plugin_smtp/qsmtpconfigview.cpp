#include "qsmtpconfigview.h"
#include "qobjectviewpoll.h"
#include "qhuxutils.h"

#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "qassert.h"
#include "smtp/qsmtpmessages.h"
#include "widgets/qconfigheaderlabel.h"
#include "widgets/qformwidgets.h"

#include <QtCore/QRegExp>
#include <QtGui/QRegExpValidator>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

namespace {

const char* const MailPattern
    = "^[a-zA-Z0-9_\\+-]+(\\.[a-zA-Z0-9_\\+-]+)*@[a-zA-Z0-9-]+(\\.[a-zA-Z0-9-]+)*\\.([a-zA-Z]{2,4})$";
const int UnencryptedIndex = 2;

} // namespace

QSmtpConfigView::QSmtpConfigView(HuxInterface* app, const QString& viewName, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData&, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    buildForm();
    const QString objectName = viewObjectName(viewName);
    IfApp* core = app ? app->core() : nullptr;
    if (core && core->objects() && !objectName.isEmpty())
        Q_VERIFY(core->objects()->object(objectName, &m_proxy));
    if (m_proxy && m_proxy->isConnected())
        load();
    if (parent) {
        parent->setProperty("applyButton", true);
        if (parent->metaObject()->indexOfSignal("apply()") >= 0)
            connect(parent, SIGNAL(apply()), this, SLOT(applyChanges()));
    }
    // The view keeps no settings.
    delete localSettings;
    delete globalSettings;
}

QSmtpConfigView::~QSmtpConfigView()
{
    if (m_proxy)
        m_proxy->release();
}

QWidget* QSmtpConfigView::control(const QString& name) const { return findChild<QWidget*>(name); }

void QSmtpConfigView::buildForm()
{
    setObjectName(QStringLiteral("QSmtpConfigView"));
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(22, 1);
    const auto header = [this, grid](int row, const QString& text, const char* name) {
        QLabel* label = makeTallConfigHeaderLabel(text, QString::fromLatin1(name), this);
        grid->addWidget(label, row, 0, 1, 4);
    };
    const auto label = [this, grid](int row, const QString& text, const char* name) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        grid->addWidget(l, row, 0);
    };
    const auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    const auto unit = [this, grid](int row, const QString& text, const char* name) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        grid->addWidget(l, row, 3);
    };
    header(0, tr("SMTP server configuration"), "configLabel_1");
    label(1, tr("Server address"), "label");
    m_host = edit("lineEdit_host");
    grid->addWidget(m_host, 1, 2);
    label(3, tr("Server port"), "label_6");
    auto* portRow = new QHBoxLayout();
    portRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_port = edit("lineEdit_port");
    portRow->addWidget(m_port);
    auto* typeLabel = new QLabel(tr("Connection type :"), this);
    typeLabel->setObjectName(QStringLiteral("label_13"));
    portRow->addWidget(typeLabel);
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("comboBox"));
    m_type->addItems({ QStringLiteral("SSL"), QStringLiteral("TLS"), tr("Unencrypted") });
    portRow->addWidget(m_type);
    grid->addLayout(portRow, 3, 2);
    label(4, tr("Account name"), "label_7");
    m_userName = edit("lineEdit_userName");
    grid->addWidget(m_userName, 4, 2);
    label(5, tr("Password"), "label_8");
    m_password = edit("lineEdit_password");
    m_password->setEchoMode(QLineEdit::Password);
    grid->addWidget(m_password, 5, 2);
    header(6, tr("Sender"), "configLabel_5");
    label(7, tr("Sender name"), "label_10");
    m_senderName = edit("lineEdit_senderName");
    grid->addWidget(m_senderName, 7, 2);
    label(8, tr("Sender mail address"), "label_14");
    m_senderAddress = edit("lineEdit_senderMailAdress");
    grid->addWidget(m_senderAddress, 8, 2);
    header(10, tr("Default recipient ( optional )"), "configLabel_4");
    label(11, tr("Default recipient name"), "label_12");
    m_recipientName = edit("lineEdit_recipientName");
    grid->addWidget(m_recipientName, 11, 2);
    label(12, tr("Default recipient mail address"), "label_11");
    m_recipientAddress = edit("lineEdit_recipientMailAdress");
    grid->addWidget(m_recipientAddress, 12, 2);
    header(13, tr("Mail queue configuration"), "configLabel_2");
    label(14, tr("When network error occurs:"), "label_21");
    label(15, tr("Try to send mail "), "label_16");
    m_tryCount = edit("lineEdit_maxTryCount");
    grid->addWidget(m_tryCount, 15, 2);
    unit(15, tr("times"), "label_22");
    label(16, tr("First retry after"), "label_17");
    m_timer1 = edit("lineEdit_timer1");
    grid->addWidget(m_timer1, 16, 2);
    unit(16, tr("min."), "label_2");
    label(17, tr("Second retry after"), "label_18");
    m_timer2 = edit("lineEdit_timer2");
    grid->addWidget(m_timer2, 17, 2);
    unit(17, tr("min."), "label_3");
    label(18, tr("Next retries after"), "label_19");
    m_timer3 = edit("lineEdit_timer3");
    grid->addWidget(m_timer3, 18, 2);
    unit(18, tr("min."), "label_4");
    header(19, tr("Test SMTP configuration"), "configLabel_3");
    auto* empty = new QLabel(this);
    empty->setObjectName(QStringLiteral("label_20"));
    grid->addWidget(empty, 20, 2);
    m_test = new QPushButton(tr("Send example mail to default recipient address"), this);
    m_test->setObjectName(QStringLiteral("pushButton"));
    grid->addWidget(m_test, 21, 2);
    auto* desc = new QLabel(this);
    desc->setObjectName(QStringLiteral("descLabel"));
    desc->setWordWrap(true);
    desc->setTextFormat(Qt::RichText);
    desc->setText(tr("<b>SMTP server</b> configuration. SMTP server must be configured for <b>Task scheduler</b> "
                     "action <b>Send e-mail</b> to work correctly."));
    grid->addWidget(desc, 23, 0, 1, 4);

    const QRegExp digits(QStringLiteral("\\d+"));
    for (QLineEdit* e : { m_port, m_tryCount, m_timer1, m_timer2, m_timer3 })
        e->setValidator(new QRegExpValidator(digits, e));
    const QRegExp mail(QString::fromLatin1(MailPattern), Qt::CaseSensitive, QRegExp::RegExp);
    for (QLineEdit* e : { m_senderAddress, m_recipientAddress })
        e->setValidator(new QRegExpValidator(mail, e));

    QWidget* order[] = { m_host, m_userName, m_password, m_senderName, m_senderAddress, m_type, m_recipientName,
        m_recipientAddress, m_tryCount, m_timer1, m_timer2, m_timer3, m_test };
    for (std::size_t i = 1; i < sizeof(order) / sizeof(order[0]); ++i)
        setTabOrder(order[i - 1], order[i]);
    connect(m_test, &QPushButton::clicked, this, &QSmtpConfigView::sendTestMessage);
}

void QSmtpConfigView::load()
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfIoManager* io = core ? core->ioManager() : nullptr;
    IfSmtpGetConfiguration* cmd = nullptr;
    if (!Q_VERIFY(io && io->create(&cmd) && cmd))
        return;
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, m_app->log(), tr("Can't get SMTP configuration !"))) {
        const QSmtpConfiguration& c = cmd->res().smtpConfiguration;
        m_host->setText(c.host);
        m_port->setText(QString::number(c.port));
        m_userName->setText(c.userName);
        m_password->setText(c.password);
        m_loadedIndex = c.connectionType == QLatin1String("SSL") ? 0
            : c.connectionType == QLatin1String("TLS")           ? 1
                                                                 : UnencryptedIndex;
        m_loadedType = c.connectionType;
        m_type->setCurrentIndex(m_loadedIndex);
        m_senderName->setText(c.senderName);
        m_senderAddress->setText(c.senderMailAddress);
        m_recipientName->setText(c.recipientName);
        m_recipientAddress->setText(c.recipientMailAddress);
        m_tryCount->setText(QString::number(c.retryCount));
        m_timer1->setText(QString::number(c.timer1));
        m_timer2->setText(QString::number(c.timer2));
        m_timer3->setText(QString::number(c.timer3));
    }
    cmd->release();
}

QString QSmtpConfigView::connectionType() const
{
    const int index = m_type->currentIndex();
    // The combo box shows a translated word; the server knows only the untranslated ones.
    if (index == UnencryptedIndex && m_loadedIndex == UnencryptedIndex)
        return m_loadedType;
    if (index == 0)
        return QStringLiteral("SSL");
    if (index == 1)
        return QStringLiteral("TLS");
    return QStringLiteral("Unencrypted");
}

void QSmtpConfigView::applyChanges()
{
    if (!m_proxy || !m_proxy->isConnected())
        return;
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfIoManager* io = core ? core->ioManager() : nullptr;
    // A port the server cannot be reached on is refused here with the reason; nothing is sent.
    const QString why = takePort(m_port);
    if (!why.isEmpty()) {
        QHuxUtils::showMessage(QMessageBox::Warning, this, tr("SMTP"), why);
        return;
    }
    IfSmtpSetConfiguration* cmd = nullptr;
    if (!Q_VERIFY(io && io->create(&cmd) && cmd))
        return;
    QSmtpConfiguration& c = cmd->req().smtpConfiguration;
    c.host = m_host->text();
    c.port = m_port->text().toInt();
    c.userName = m_userName->text();
    c.password = m_password->text();
    c.connectionType = connectionType();
    c.senderName = m_senderName->text();
    c.senderMailAddress = m_senderAddress->text();
    c.recipientName = m_recipientName->text();
    c.recipientMailAddress = m_recipientAddress->text();
    c.retryCount = m_tryCount->text().toInt();
    c.timer1 = m_timer1->text().toInt();
    c.timer2 = m_timer2->text().toInt();
    c.timer3 = m_timer3->text().toInt();
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, m_app->log(), tr("Can't set SMTP configuration !")))
        QHuxUtils::showMessage(QMessageBox::Information, this, tr("SMTP"), tr("Configuration saved."));
    cmd->release();
}

void QSmtpConfigView::sendTestMessage()
{
    applyChanges();
    // A refused port was said by the apply; the mail would go with the settings stored before.
    if (!portRefusal(m_port->text()).isEmpty())
        return;
    if (m_recipientAddress->text().isEmpty() || m_recipientName->text().isEmpty()
        || m_senderAddress->text().isEmpty() || m_senderName->text().isEmpty()) {
        QHuxUtils::showMessage(QMessageBox::Information,
            this, tr("SMTP"), tr("Recipient mail address and recipient mail name can't be empty. "));
        return;
    }
    if (!m_proxy || !m_proxy->isConnected())
        return;
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfIoManager* io = core ? core->ioManager() : nullptr;
    IfSmtpSendMail* cmd = nullptr;
    if (!Q_VERIFY(io && io->create(&cmd) && cmd))
        return;
    QSmtpMail& mail = cmd->req().smtpMail;
    mail.smtpRecipientMailAddress = m_recipientAddress->text();
    mail.smtpRecipientName = m_recipientName->text();
    mail.smtpSenderMailAddress = m_senderAddress->text();
    mail.smtpSenderName = m_senderName->text();
    mail.smtpMessageSubject = QStringLiteral("Vantor Test Mail");
    mail.smtpMessageText = QStringLiteral("Hi,\nThis is a SMTP test email message sent from Vantor.\n");
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, m_app->log(), tr("Can't set SMTP configuration !")))
        QHuxUtils::showMessage(QMessageBox::Information,
            this, tr("SMTP"), tr("Mail added to queue. Please check server logs to find out if it was sent. "));
    cmd->release();
}
