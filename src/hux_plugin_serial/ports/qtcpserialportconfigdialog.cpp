#include "qtcpserialportconfigdialog.h"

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

QTcpSerialPortConfigDialog::QTcpSerialPortConfigDialog(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_server(!name.startsWith(QLatin1String("TcpClientSerialPortConfigView")))
{
    setWindowTitle(tr("TCP Server"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SerialViewSupport::header(tr("TCP port settings"), this));
    auto* form = new QFormLayout;
    m_port = new QSpinBox(this);
    m_port->setRange(1, 65535);
    m_port->setValue(1);
    m_address = new QLineEdit(this);
    m_portLabel = new QLabel(m_server ? tr("Listening port:") : tr("Port:"), this);
    m_addressLabel = new QLabel(m_server ? tr("Bind to address (optional):") : tr("Address:"), this);
    form->addRow(m_portLabel, m_port);
    form->addRow(m_addressLabel, m_address);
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
    connect(m_terminal, &QPushButton::clicked, this, &QTcpSerialPortConfigDialog::showTerminal);
    if (m_add)
        m_terminal->hide();
    else
        loadConfig();
}

QTcpSerialPortConfigDialog::~QTcpSerialPortConfigDialog()
{
    if (m_proxy)
        m_proxy->release();
}

void QTcpSerialPortConfigDialog::loadConfig()
{
    const auto cmd = SerialViewSupport::create<IfSerialTcpGetConfig>(m_app);
    if (cmd && SerialViewSupport::run(cmd.get(), m_proxy, this, m_app, QStringLiteral("DEFAULT_MESSAGE"))) {
        m_address->setText(cmd->res().address);
        m_port->setValue(cmd->res().port);
    }
}

void QTcpSerialPortConfigDialog::applyChanges()
{
    if (m_add) {
        const auto cmd = SerialViewSupport::create<IfSerialTcpAddPort>(m_app);
        if (!cmd)
            return;
        cmd->req().isServer = m_server;
        cmd->req().address = m_address->text();
        cmd->req().port = m_port->value();
        SerialViewSupport::run(cmd.get(), m_proxy, this, m_app, tr("Unable to add port!"));
        return;
    }
    const auto cmd = SerialViewSupport::create<IfSerialTcpSetConfig>(m_app);
    if (!cmd)
        return;
    cmd->req().address = m_address->text();
    cmd->req().port = m_port->value();
    SerialViewSupport::run(cmd.get(), m_proxy, this, m_app, QStringLiteral("DEFAULT_MESSAGE"));
}

void QTcpSerialPortConfigDialog::showTerminal()
{
    SerialViewSupport::showTerminal(m_app, m_proxyObject, this);
}
