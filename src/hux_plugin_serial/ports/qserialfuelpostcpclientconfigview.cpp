#include "qserialfuelpostcpclientconfigview.h"

#include "qserialviewsupport.h"

#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "serial/qserialmessages.h"

#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

QSerialFuelPosTcpClientConfigView::QSerialFuelPosTcpClientConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    setWindowTitle(tr("Fuel-Pos client configuration"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SerialViewSupport::header(tr("Fuel-Pos TCP client settings"), this));
    auto* form = new QFormLayout;
    m_address = new QLineEdit(this);
    m_port = new QSpinBox(this);
    m_port->setRange(1, 65535);
    m_port->setValue(7500);
    m_user = new QLineEdit(this);
    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(tr("Address:"), m_address);
    form->addRow(tr("Port:"), m_port);
    form->addRow(tr("User:"), m_user);
    form->addRow(tr("Password:"), m_password);
    layout->addLayout(form);
    m_terminal = SerialViewSupport::terminalButton(this);
    layout->addWidget(m_terminal, 0, Qt::AlignLeft);
    layout->addStretch(1);

    delete localSettings;
    delete globalSettings;
    m_add = SerialViewSupport::addFlag(context);
    m_proxyObject = SerialViewSupport::objectName(name);
    m_proxy = SerialViewSupport::lookUp(
        m_app, m_proxyObject, "Q_VERIFY(m_app->core()->objects()->object(m_proxyObject, &m_proxy))");
    SerialViewSupport::bindHost(this, parent, SLOT(applyChanges()));
    connect(m_terminal, &QPushButton::clicked, this, &QSerialFuelPosTcpClientConfigView::showTerminal);
    if (m_add)
        m_terminal->hide();
    else
        loadConfig();
}

QSerialFuelPosTcpClientConfigView::~QSerialFuelPosTcpClientConfigView()
{
    if (m_proxy)
        m_proxy->release();
}

void QSerialFuelPosTcpClientConfigView::loadConfig()
{
    const auto cmd = SerialViewSupport::create<IfSerialGetFuelPosClientConfig>(m_app);
    if (cmd && SerialViewSupport::run(cmd.get(), m_proxy, this, m_app, QStringLiteral("DEFAULT_MESSAGE"))) {
        const QFuelPosClientConfig& c = cmd->res().config;
        m_address->setText(c.address);
        m_port->setValue(c.port);
        m_user->setText(c.user);
        m_password->setText(c.password);
    }
}

void QSerialFuelPosTcpClientConfigView::applyChanges()
{
    QFuelPosClientConfig c;
    c.address = m_address->text();
    c.port = m_port->value();
    c.user = m_user->text();
    c.password = m_password->text();
    if (m_add) {
        const auto cmd = SerialViewSupport::create<IfSerialAddFuelPosClient>(m_app);
        if (!cmd)
            return;
        cmd->req().config = c;
        SerialViewSupport::run(cmd.get(), m_proxy, this, m_app, tr("Unable to add port!"));
        return;
    }
    const auto cmd = SerialViewSupport::create<IfSerialSetFuelPosClientConfig>(m_app);
    if (!cmd)
        return;
    cmd->req().config = c;
    SerialViewSupport::run(cmd.get(), m_proxy, this, m_app, QStringLiteral("DEFAULT_MESSAGE"));
}

void QSerialFuelPosTcpClientConfigView::showTerminal()
{
    SerialViewSupport::showTerminal(m_app, m_proxyObject, this);
}
