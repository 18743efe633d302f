#include "qserialfuelpostcpclientconfigview.h"

#include "serial/qserialmessages.h"

#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>

QSerialFuelPosTcpClientConfigView::QSerialFuelPosTcpClientConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QSerialPortPage(app, name, localSettings, globalSettings, context, parent,
        tr("Fuel-Pos client configuration"), tr("Fuel-Pos TCP client settings"))
{
    m_address = new QLineEdit(this);
    m_port = new QSpinBox(this);
    m_port->setRange(1, 65535);
    m_port->setValue(7500);
    m_user = new QLineEdit(this);
    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    form()->addRow(tr("Address:"), m_address);
    form()->addRow(tr("Port:"), m_port);
    form()->addRow(tr("User:"), m_user);
    form()->addRow(tr("Password:"), m_password);
    finish();
}

void QSerialFuelPosTcpClientConfigView::loadConfig()
{
    const auto cmd = create<IfSerialGetFuelPosClientConfig>();
    if (cmd && run(cmd.get(), defaultMessage())) {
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
    if (isAdd()) {
        const auto cmd = create<IfSerialAddFuelPosClient>();
        if (!cmd)
            return;
        cmd->req().config = c;
        run(cmd.get(), tr("Unable to add port!"));
        return;
    }
    const auto cmd = create<IfSerialSetFuelPosClientConfig>();
    if (!cmd)
        return;
    cmd->req().config = c;
    run(cmd.get(), defaultMessage());
}
