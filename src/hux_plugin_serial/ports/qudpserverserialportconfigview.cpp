#include "qudpserverserialportconfigview.h"

#include "serial/qserialmessages.h"

#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>

QUdpServerSerialPortConfigView::QUdpServerSerialPortConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QSerialPortPage(
        app, name, localSettings, globalSettings, context, parent, tr("Form"), tr("UDP port settings"))
{
    m_port = new QSpinBox(this);
    m_port->setRange(1, 65535);
    m_port->setValue(1);
    m_address = new QLineEdit(this);
    m_portLabel = new QLabel(tr("Port:"), this);
    m_addressLabel = new QLabel(tr("Bind to address (optional):"), this);
    form()->addRow(m_portLabel, m_port);
    form()->addRow(m_addressLabel, m_address);
    finish();
}

void QUdpServerSerialPortConfigView::loadConfig()
{
    const auto cmd = create<IfSerialUdpGetConfig>();
    if (cmd && run(cmd.get(), defaultMessage())) {
        m_address->setText(cmd->res().address);
        m_port->setValue(cmd->res().port);
    }
}

void QUdpServerSerialPortConfigView::applyChanges()
{
    if (isAdd()) {
        const auto cmd = create<IfSerialUdpAddPort>();
        if (!cmd)
            return;
        cmd->req().address = m_address->text();
        cmd->req().port = m_port->value();
        run(cmd.get(), tr("Unable to add port!"));
        return;
    }
    const auto cmd = create<IfSerialUdpSetConfig>();
    if (!cmd)
        return;
    cmd->req().address = m_address->text();
    cmd->req().port = m_port->value();
    run(cmd.get(), defaultMessage());
}
