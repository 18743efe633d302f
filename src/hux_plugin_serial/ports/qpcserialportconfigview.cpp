#include "qpcserialportconfigview.h"

#include "qserialviewsupport.h"

#include "dialogs/qcmddialog.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "serial/qserialmessages.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// The item whose value equals value exactly, else the first ("Unknown").
void selectValue(QComboBox* combo, int value)
{
    const int index = combo->findData(value, Qt::UserRole);
    combo->setCurrentIndex(index < 0 ? 0 : index);
}

} // namespace

QPCSerialPortConfigView::QPCSerialPortConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    setWindowTitle(tr("Configuration"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SerialViewSupport::header(tr("COM port settings"), this));
    auto* form = new QFormLayout;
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
    form->addRow(tr("Baud rate:"), m_baudRate);
    form->addRow(tr("Data bits:"), m_dataBits);
    form->addRow(tr("Parity:"), m_parity);
    form->addRow(tr("Stop bits:"), m_stopBits);
    layout->addLayout(form);
    m_terminal = SerialViewSupport::terminalButton(this);
    layout->addWidget(m_terminal, 0, Qt::AlignLeft);
    layout->addStretch(1);

    delete localSettings;
    delete globalSettings;
    m_object = SerialViewSupport::objectName(name);
    m_proxy = SerialViewSupport::lookUp(
        m_app, m_object, "Q_VERIFY(m_app->core()->objects()->object(m_object, &m_proxy))");
    SerialViewSupport::bindHost(this, parent, SLOT(applyChanges()));
    connect(m_terminal, &QPushButton::clicked, this, &QPCSerialPortConfigView::showTerminal);
    loadConfig();
}

QPCSerialPortConfigView::~QPCSerialPortConfigView()
{
    if (m_proxy)
        m_proxy->release();
}

void QPCSerialPortConfigView::loadConfig()
{
    const auto cmd = SerialViewSupport::create<IfSerialGetConfig>(m_app);
    if (!cmd || !m_proxy)
        return;
    if (!SerialViewSupport::run(cmd.get(), m_proxy, this, m_app, tr("Unable to get configuration!")))
        return;
    const QSerialPortSettings& c = cmd->res().config;
    selectValue(m_baudRate, c.baudRate);
    selectValue(m_dataBits, c.dataBits);
    selectValue(m_parity, c.parity);
    selectValue(m_stopBits, c.stopBits);
}

void QPCSerialPortConfigView::applyChanges()
{
    const auto cmd = SerialViewSupport::create<IfSerialSetConfig>(m_app);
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
    SerialViewSupport::run(cmd.get(), m_proxy, this, m_app, tr("Unable to configure port!"));
}

void QPCSerialPortConfigView::showTerminal() { SerialViewSupport::showTerminal(m_app, m_object, this); }
