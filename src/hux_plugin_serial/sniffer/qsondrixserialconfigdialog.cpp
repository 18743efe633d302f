#include "qsondrixserialconfigdialog.h"
#include "qobjectviewpoll.h"
#include "widgets/qconfigheaderlabel.h"

#include "ports/qserialviewsupport.h"

#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "qassert.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

QSondrixSerialConfigDialog::QSondrixSerialConfigDialog(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    setWindowTitle(tr("Configuration"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(makeTallConfigHeaderLabel(tr("Vesko Sniffer settings"), QStringLiteral("headerLabel"), this));
    auto* form = new QFormLayout;
    m_sniffer = new QComboBox(this);
    m_deviceIp = new QLineEdit(this);
    m_serverIp = new QLineEdit(this);
    m_gatewayIp = new QLineEdit(this);
    m_gatewayIp->setEnabled(false);
    m_baudRate = new QComboBox(this);
    m_parity = new QComboBox(this);
    form->addRow(tr("Sniffer:"), m_sniffer);
    form->addRow(tr("Device IP:"), m_deviceIp);
    form->addRow(tr("Server IP:"), m_serverIp);
    form->addRow(tr("Gateway IP:"), m_gatewayIp);
    form->addRow(tr("Baud rate:"), m_baudRate);
    form->addRow(tr("Parity:"), m_parity);
    layout->addLayout(form);
    m_terminal = SerialViewSupport::terminalButton(this);
    layout->addWidget(m_terminal, 0, Qt::AlignLeft);
    m_info = new QLabel(this);
    m_info->setWordWrap(true);
    m_info->setTextFormat(Qt::RichText);
    m_info->setText(QStringLiteral("<img src=\":/icons/info.png\"/> ")
        + tr("It is recommended to restart the sniffer after changing the configuration.").toHtmlEscaped());
    layout->addWidget(m_info);
    m_restart = new QPushButton(QIcon(QStringLiteral(":/icons/redo.png")), tr("Restart sniffer"), this);
    layout->addWidget(m_restart, 0, Qt::AlignLeft);
    layout->addStretch(1);
    connect(m_terminal, &QPushButton::clicked, this, &QSondrixSerialConfigDialog::showTerminal);
    connect(m_serverIp, &QLineEdit::textChanged, this, &QSondrixSerialConfigDialog::serverIpChanged);

    delete localSettings;
    delete globalSettings;
    m_add = SerialViewSupport::addFlag(context);
    m_proxyObject = viewObjectName(name);
    m_proxy = SerialViewSupport::lookUp(
        m_app, m_proxyObject, "Q_VERIFY(m_app->core()->objects()->object(m_proxyObject, &m_proxy))");
    bindViewHost(this, parent, SLOT(applyChanges()));

    for (const char* rate : { "1200", "2400", "4800", "9600", "19200" })
        m_baudRate->addItem(QString::fromLatin1(rate));
    m_baudRate->setCurrentText(QStringLiteral("9600"));
    const QString parities[] = { tr("None"), tr("Even"), tr("Odd"), tr("Ignore") };
    for (int i = 0; i < 4; ++i)
        m_parity->addItem(parities[i], i);
    refresh();
    connect(m_restart, &QPushButton::clicked, this, &QSondrixSerialConfigDialog::restartSniffer);
}

QSondrixSerialConfigDialog::~QSondrixSerialConfigDialog()
{
    if (m_proxy)
        m_proxy->release();
}

void QSondrixSerialConfigDialog::refresh()
{
    if (m_add) {
        m_terminal->hide();
        m_info->hide();
        m_restart->hide();
        loadSnifferList();
    } else {
        m_sniffer->setEnabled(false);
        loadSnifferConfig();
    }
    if (!m_sniffers.isEmpty()) {
        m_following = false;
        disconnect(
            m_sniffer, &QComboBox::currentTextChanged, this, &QSondrixSerialConfigDialog::snifferChanged);
        m_sniffer->clear();
        m_sniffer->addItems(m_sniffers.keys());
        m_sniffer->setCurrentIndex(0);
    }
    // With no sniffer known the fields keep their first values.
    if (!m_sniffers.isEmpty())
        snifferChanged(m_sniffer->currentText());
    if (!m_following) {
        connect(m_sniffer, &QComboBox::currentTextChanged, this, &QSondrixSerialConfigDialog::snifferChanged);
        m_following = true;
    }
}

void QSondrixSerialConfigDialog::loadSnifferList()
{
    const auto cmd = SerialViewSupport::create<IfSerialTeleSnifferGetList>(m_app);
    if (!cmd
        || !SerialViewSupport::run(
            cmd.get(), m_proxy, this, m_app, tr("Unable to get list of available sniffers!")))
        return;
    for (const QTeleSnifferConfig& c : cmd->res().sniffers)
        m_sniffers.insert(c.id, c);
}

void QSondrixSerialConfigDialog::loadSnifferConfig()
{
    const auto cmd = SerialViewSupport::create<IfSerialTeleSnifferGetConfig>(m_app);
    if (!cmd
        || !SerialViewSupport::run(
            cmd.get(), m_proxy, this, m_app, tr("Unable to get sniffer configuration!")))
        return;
    m_sniffers.insert(cmd->res().config.id, cmd->res().config);
}

void QSondrixSerialConfigDialog::snifferChanged(const QString& id)
{
    QTeleSnifferConfig c;
    if (Q_ASSERTL(m_sniffers.contains(id)))
        c = m_sniffers.value(id);
    m_deviceIp->setText(c.ip);
    m_serverIp->setText(c.serverIp);
    m_baudRate->setCurrentIndex(m_baudRate->findText(QString::number(c.baudRate)));
    m_parity->setCurrentIndex(c.parity >= 0 && c.parity < 4 ? c.parity : -1);
}

void QSondrixSerialConfigDialog::serverIpChanged(const QString& text) { m_gatewayIp->setText(text); }

QTeleSnifferConfig QSondrixSerialConfigDialog::shownConfig() const
{
    QTeleSnifferConfig c;
    c.id = m_sniffer->currentText();
    c.ip = m_deviceIp->text();
    c.serverIp = m_serverIp->text();
    c.gatewayIp = m_gatewayIp->text();
    c.baudRate = m_baudRate->currentIndex() < 0 ? 0 : m_baudRate->currentText().toInt();
    c.parity = m_parity->currentIndex();
    return c;
}

void QSondrixSerialConfigDialog::applyChanges()
{
    if (m_add) {
        if (m_sniffer->currentText().isEmpty())
            return;
        const auto cmd = SerialViewSupport::create<IfSerialTeleSnifferAddPort>(m_app);
        if (!cmd)
            return;
        cmd->req().id = m_sniffer->currentText();
        cmd->req().config = shownConfig();
        SerialViewSupport::run(cmd.get(), m_proxy, this, m_app, tr("Unable to add port!"));
        return;
    }
    const auto cmd = SerialViewSupport::create<IfSerialTeleSnifferSetConfig>(m_app);
    if (!cmd)
        return;
    cmd->req().config = shownConfig();
    if (SerialViewSupport::run(cmd.get(), m_proxy, this, m_app, tr("Unable to configure sniffer!")))
        refresh();
}

void QSondrixSerialConfigDialog::showTerminal()
{
    SerialViewSupport::showTerminal(m_app, m_proxyObject, this);
}

void QSondrixSerialConfigDialog::restartSniffer()
{
    const auto cmd = SerialViewSupport::create<IfSerialTeleSnifferReboot>(m_app);
    if (!cmd || !SerialViewSupport::run(cmd.get(), m_proxy, this, m_app, QStringLiteral("DEFAULT_MESSAGE")))
        return;
    loadSnifferConfig();
    snifferChanged(m_sniffer->currentText());
}
