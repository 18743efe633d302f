#include "qpcserialportconfigview.h"

#include "dialogs/qcmddialog.h"
#include "interfaces/ifobjectproxy.h"
#include "serial/qserialmessages.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>

namespace {

// The item whose value equals value exactly, else the first ("Unknown").
void selectValue(QComboBox* combo, int value)
{
    const int index = combo->findData(value, Qt::UserRole);
    combo->setCurrentIndex(index < 0 ? 0 : index);
}

} // namespace

// A COM port is never added here, so the page ignores the add flag.
QPCSerialPortConfigView::QPCSerialPortConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QSerialPortPage(app, name, localSettings, globalSettings, QContextData(), parent, tr("Configuration"),
        tr("COM port settings"), "Q_VERIFY(m_app->core()->objects()->object(m_object, &m_proxy))")
{
    m_baudRate = new QComboBox(this);
    m_baudRate->addItem(tr("Unknown"), QVariant());
    for (int rate : { 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200 })
        m_baudRate->addItem(QString::number(rate), rate);
    m_dataBits = new QComboBox(this);
    m_dataBits->addItem(QStringLiteral("Unknown"), -1);
    for (int bits : { 5, 6, 7, 8 })
        m_dataBits->addItem(tr("%1 bits").arg(bits), bits);
    m_parity = new QComboBox(this);
    m_parity->addItem(tr("Unknown"), -1);
    m_parity->addItem(tr("No parity"), 0);
    m_parity->addItem(tr("Odd parity"), 2);
    m_parity->addItem(tr("Even parity"), 3);
    m_parity->addItem(tr("Space parity"), 4);
    m_parity->addItem(tr("Mark parity"), 5);
    m_stopBits = new QComboBox(this);
    m_stopBits->addItem(tr("Unknown"), -1);
    m_stopBits->addItem(tr("1 bit"), 1);
    m_stopBits->addItem(tr("1.5 bits"), 3);
    m_stopBits->addItem(tr("2 bits"), 2);
    form()->addRow(tr("Baud rate:"), m_baudRate);
    form()->addRow(tr("Data bits:"), m_dataBits);
    form()->addRow(tr("Parity:"), m_parity);
    form()->addRow(tr("Stop bits:"), m_stopBits);
    finish();
}

void QPCSerialPortConfigView::loadConfig()
{
    const auto cmd = create<IfSerialGetConfig>();
    if (!cmd || !m_proxy)
        return;
    if (!run(cmd.get(), tr("Unable to get configuration!")))
        return;
    const QSerialPortSettings& c = cmd->res().config;
    selectValue(m_baudRate, c.baudRate);
    selectValue(m_dataBits, c.dataBits);
    selectValue(m_parity, c.parity);
    selectValue(m_stopBits, c.stopBits);
}

void QPCSerialPortConfigView::applyChanges()
{
    const auto cmd = create<IfSerialSetConfig>();
    if (!cmd || !m_proxy)
        return;
    // Saying nothing here would let OK close the host as if the settings were stored.
    if (!m_proxy->isConnected()) {
        cmd->setError(10);
        showCmdError(cmd.get(), this, tr("Unable to configure port!"));
        return;
    }
    QSerialPortSettings& c = cmd->req().config;
    c.baudRate = m_baudRate->currentData().toInt();
    c.dataBits = m_dataBits->currentData().toInt();
    c.parity = m_parity->currentData().toInt();
    c.stopBits = m_stopBits->currentData().toInt();
    run(cmd.get(), tr("Unable to configure port!"));
}
