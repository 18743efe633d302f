#include "qtcpserialportconfigdialog.h"

#include "serial/qserialmessages.h"

#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>

QTcpSerialPortConfigDialog::QTcpSerialPortConfigDialog(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QSerialPortPage(app, name, localSettings, globalSettings, context, parent, tr("TCP Server"),
        tr("TCP port settings"))
    , m_server(!name.startsWith(QLatin1String("TcpClientSerialPortConfigView")))
{
    m_port = new QSpinBox(this);
    m_port->setRange(1, 65535);
    m_port->setValue(1);
    m_address = new QLineEdit(this);
    m_portLabel = new QLabel(m_server ? tr("Listening port:") : tr("Port:"), this);
    m_addressLabel = new QLabel(m_server ? tr("Bind to address (optional):") : tr("Address:"), this);
    form()->addRow(m_portLabel, m_port);
    form()->addRow(m_addressLabel, m_address);
    finish();
}

void QTcpSerialPortConfigDialog::loadConfig()
{
    const auto cmd = create<IfSerialTcpGetConfig>();
    if (cmd && run(cmd.get(), defaultMessage())) {
        m_address->setText(cmd->res().address);
        m_port->setValue(cmd->res().port);
    }
}

void QTcpSerialPortConfigDialog::applyChanges()
{
    if (isAdd()) {
        const auto cmd = create<IfSerialTcpAddPort>();
        if (!cmd)
            return;
        cmd->req().isServer = m_server;
        cmd->req().address = m_address->text();
        cmd->req().port = m_port->value();
        run(cmd.get(), tr("Unable to add port!"));
        return;
    }
    const auto cmd = create<IfSerialTcpSetConfig>();
    if (!cmd)
        return;
    cmd->req().address = m_address->text();
    cmd->req().port = m_port->value();
    run(cmd.get(), defaultMessage());
}
