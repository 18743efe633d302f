#include "qrogerconfigview.h"
#include "qobjectviewpoll.h"

#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "qassert.h"
#include "roger/qrogermessages.h"
#include "widgets/qconfigheaderlabel.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>

QRogerConfigView::QRogerConfigView(HuxInterface* app, const QString& viewName,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    buildForm();
    // The view keeps no settings.
    delete localSettings;
    delete globalSettings;
    const QString proxyName = viewObjectName(viewName);
    IfApp* core = app ? app->core() : nullptr;
    if (!(core && core->objects() && !proxyName.isEmpty() && core->objects()->object(proxyName, &m_proxy)))
        qAssertL(false, "Q_VERIFYL(m_app->core()->objects()->object(proxyName, &m_proxy)) failed at qrogerconfigview:25");
    if (parent) {
        parent->setProperty("applyButton", true);
        if (parent->metaObject()->indexOfSignal("apply()") >= 0)
            connect(parent, SIGNAL(apply()), this, SLOT(setConfiguration()));
    }
    if (m_proxy)
        load();
    else
        setEnabled(false);
}

QRogerConfigView::~QRogerConfigView()
{
    if (m_proxy)
        m_proxy->release();
}

QWidget* QRogerConfigView::control(const QString& name) const { return findChild<QWidget*>(name); }

void QRogerConfigView::buildForm()
{
    setObjectName(QStringLiteral("QRogerConfigView"));
    resize(565, 388);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    QLabel* header = makeTallConfigHeaderLabel(tr("RACS Integration Server"), QStringLiteral("configLabel_1"), this);
    header->setToolTip(QString());
    grid->addWidget(header, 0, 0, 1, 2);
    auto* form = new QFormLayout();
    form->setObjectName(QStringLiteral("formLayout"));
    const auto label = [this](const QString& text, const char* name) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    m_address = new QLineEdit(QStringLiteral("127.0.0.1"), this);
    m_address->setObjectName(QStringLiteral("addressLineEdit"));
    form->addRow(label(tr("Address:"), "addressLabel"), m_address);
    m_port = new QSpinBox(this);
    m_port->setObjectName(QStringLiteral("portSpinBox"));
    m_port->setRange(1, 65535);
    m_port->setValue(8892);
    form->addRow(label(tr("Port:"), "portLabel"), m_port);
    m_login = new QLineEdit(this);
    m_login->setObjectName(QStringLiteral("loginLineEdit"));
    form->addRow(label(tr("Login:"), "loginLabel"), m_login);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("passwordLineEdit"));
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(label(tr("Password:"), "passwordLabel"), m_password);
    m_trace = new QCheckBox(this);
    m_trace->setObjectName(QStringLiteral("traceCheckBox"));
    form->addRow(label(tr("Debug trace:"), "traceLabel"), m_trace);
    grid->addLayout(form, 1, 0);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 1);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 0);
}

void QRogerConfigView::load()
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfIoManager* io = core ? core->ioManager() : nullptr;
    IfRogerGetIntegrationConfig* cmd = nullptr;
    if (!io || !io->create(&cmd) || !cmd)
        return;
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, m_app->log())) {
        const QRogerGetIntegrationConfigRes& res = cmd->res();
        m_address->setText(res.info.address);
        // A port outside the box's range shows (and is sent back as) its nearest bound.
        m_port->setValue(res.info.port);
        m_login->setText(res.info.login);
        m_password->setText(res.info.password);
        m_trace->setChecked(res.trace);
    }
    cmd->release();
}

void QRogerConfigView::setConfiguration()
{
    if (!m_proxy)
        return;
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfIoManager* io = core ? core->ioManager() : nullptr;
    IfRogerSetIntegrationConfig* cmd = nullptr;
    if (!io || !io->create(&cmd) || !cmd)
        return;
    QRogerSetIntegrationConfigReq& req = cmd->req();
    req.info.address = m_address->text();
    req.info.port = m_port->value();
    req.info.login = m_login->text();
    req.info.password = m_password->text();
    req.trace = m_trace->isChecked();
    m_proxy->send(cmd);
    executeCmd(cmd, this, m_app->log());
    cmd->release();
}
