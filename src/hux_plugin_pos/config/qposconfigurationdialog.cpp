#include "config/qposconfigurationdialog.h"

#include "config/qposconfighooks.h"
#include "config/qposmanagerview.h"
#include "dialogs/qviewhostdialog.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/viewmanagerinterface.h"
#include "qassert.h"
#include "widgets/qxmlcombobox.h"
#include "widgets/qxmltreewidget.h"

#include <QtGui/QIntValidator>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>
#include <QtXml/QDomDocument>

#include <algorithm>

namespace {

const QString ChannelView = QStringLiteral("DeviceChannelConfigView");

} // namespace

QPosConfigurationDialog::QPosConfigurationDialog(
    HuxInterface* app, const QString& hardwareView, IfDeviceInfo* device, QPosManagerView* parent)
    : QDialog(parent)
    , m_view(parent)
    , m_hardwareView(hardwareView)
    , m_app(app)
    , m_device(device)
{
    if (m_device)
        m_device->addRef();
    buildForm();

    m_lpr->clear();
    m_lpr->addItem(tr("No LPR integration"), -1);
    const QStringList lpr = m_view ? m_view->lprChannelNames() : QStringList();
    for (int i = 0; i < lpr.size(); ++i)
        if (!lpr[i].isEmpty())
            m_lpr->addItem(lpr[i], i);
    m_lpr->setEnabled(m_lpr->count() > 1);

    loadSerialPorts();

    m_protocol->clear();
    m_protocols = m_view ? m_view->protocolList() : QList<QPosProtocolInfo>();
    QStringList names;
    for (const QPosProtocolInfo& p : m_protocols)
        names << p.name;
    std::sort(names.begin(), names.end());
    connect(m_protocol, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        [this](int index) { currentProtocolChanged(m_protocol->itemText(index)); });
    m_protocol->addItems(names);

    ViewManagerInterface* views = m_app ? m_app->views() : nullptr;
    if (views && views->hasFactory(ChannelView))
        connect(m_additionalSettings, &QPushButton::clicked, this, &QPosConfigurationDialog::setAdditionalInfo);
    else
        m_additionalSettings->hide();
}

QPosConfigurationDialog::~QPosConfigurationDialog()
{
    if (m_device)
        m_device->release();
}

void QPosConfigurationDialog::buildForm()
{
    setObjectName(QStringLiteral("QPosConfigurationDialog"));
    setWindowTitle(tr("POS Configuration"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(429, 546);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto* form = new QFormLayout;
    form->setObjectName(QStringLiteral("formLayout"));
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        return l;
    };

    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("numberLineEdit"));
    m_number->setValidator(new QIntValidator(1, 1000, m_number));
    form->addRow(label("numberLabel", tr("POS number:")), m_number);
    m_protocol = new QComboBox(this);
    m_protocol->setObjectName(QStringLiteral("protocolComboBox"));
    form->addRow(label("protocolLabel", tr("Protocol:")), m_protocol);
    m_protocolInfo = label("protocolInfoLabel", QString());
    m_protocolInfo->setWordWrap(true);
    form->addRow(m_protocolInfo);
    m_additionalLabel = label("additionalPosIdLabel", tr("Optional POS ID (*):"));
    m_additional = new QLineEdit(this);
    m_additional->setObjectName(QStringLiteral("additionalPosIdLineEdit"));
    form->addRow(m_additionalLabel, m_additional);
    m_serialLabel = label("serialPortLabel", tr("Serial port:"));
    auto* serialRow = new QHBoxLayout;
    serialRow->setObjectName(QStringLiteral("horizontalLayout"));
    m_serial = new QXmlComboBox(this, m_app ? m_app->icons() : nullptr);
    m_serial->setObjectName(QStringLiteral("serialPortComboBox"));
    m_serialEdit = new QPushButton(this);
    m_serialEdit->setObjectName(QStringLiteral("serialPortEditButton"));
    m_serialEdit->setIcon(QIcon(QStringLiteral(":/icons/edit.png")));
    serialRow->addWidget(m_serial, 1);
    serialRow->addWidget(m_serialEdit);
    form->addRow(m_serialLabel, serialRow);
    m_description = new QPlainTextEdit(this);
    m_description->setObjectName(QStringLiteral("descriptionEdit"));
    m_description->setMaximumHeight(60);
    form->addRow(label("descriptionLabel", tr("Description:")), m_description);
    m_additionalSettings = new QPushButton(QIcon(QStringLiteral(":/icons/info.png")), tr("Additional information"), this);
    m_additionalSettings->setObjectName(QStringLiteral("additionalSettingsButton"));
    form->addRow(QString(), m_additionalSettings);
    form->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));
    m_explanation = label("additionalPosIdExplanationLabel", tr("(*) This may be ID of a cash register, a fuel pump, e.t.c."));
    form->addRow(m_explanation);
    auto* config = label("configLabel", tr("Advanced options"));
    QFont bold = config->font();
    bold.setPointSize(10);
    bold.setBold(true);
    config->setFont(bold);
    config->setMargin(5);
    form->addRow(config);
    m_lpr = new QComboBox(this);
    m_lpr->setObjectName(QStringLiteral("lprChannelComboBox"));
    form->addRow(label("label_2", tr("Optional LPR channel:")), m_lpr);
    form->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));
    auto* note = label("label", tr("This option will add a corresponding licence plate number to each POS transaction for easy browsing."));
    note->setWordWrap(true);
    form->addRow(note);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttons);
    setTabOrder(m_number, m_protocol);
    setTabOrder(m_protocol, m_serial);
    setTabOrder(m_serial, m_serialEdit);
    setTabOrder(m_serialEdit, m_description);
    connect(buttons, &QDialogButtonBox::accepted, this, &QPosConfigurationDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_serialEdit, &QPushButton::clicked, this, &QPosConfigurationDialog::editSerialPorts);
}

void QPosConfigurationDialog::loadSerialPorts()
{
    QDomDocument doc;
    const QString xml = m_view ? m_view->serialPortsXml() : QString();
    // A list the server sent broken leaves the combo empty; entities are never expanded.
    if (!qParseItemXml(xml, &doc))
        qWarning("POS configuration: the serial port list is not item XML");
    m_serial->setContent(doc.documentElement(), true, false);
    m_serial->setSelectedObject(m_config.serialPort);
}

void QPosConfigurationDialog::setConfig(const QPosTerminalInfo& config)
{
    m_config = config;
    m_number->setText(QString::number(qint64(config.id) + 1));
    m_number->setReadOnly(true);
    m_serial->setSelectedObject(config.serialPort);
    m_description->setPlainText(config.description);
    const int protocol = m_protocol->findText(config.protocol, Qt::MatchExactly | Qt::MatchCaseSensitive);
    m_protocol->setCurrentIndex(protocol >= 0 ? protocol : 0);
    m_additional->setText(config.additionalPosId);
    m_lpr->setCurrentIndex(0);
    const int lpr = m_lpr->findData(config.lprCamera);
    if (lpr >= 0)
        m_lpr->setCurrentIndex(lpr);
}

void QPosConfigurationDialog::currentProtocolChanged(const QString& protocol)
{
    m_protocolInfo->clear();
    m_protocolInfo->hide();
    m_explanation->hide();
    bool additional = true;
    if (protocol == QLatin1String("Quorsa")) {
        m_additionalLabel->setText(tr("Cash register:"));
    } else if (protocol == QLatin1String("Tokheim_Fuel-Pos")) {
        m_additionalLabel->setText(tr("Fuel pump:"));
    } else if (protocol.contains(QLatin1Char('*'))) {
        m_additionalLabel->setText(tr("Optional POS ID (*):"));
        m_explanation->show();
    } else {
        additional = false;
    }
    m_additionalLabel->setVisible(additional);
    m_additional->setVisible(additional);
    bool serial = true;
    for (const QPosProtocolInfo& p : m_protocols) {
        if (p.name == protocol) {
            serial = !p.hasInternalDataSource;
            break;
        }
    }
    m_serial->setVisible(serial);
    m_serialEdit->setVisible(serial);
    m_serialLabel->setVisible(serial);
}

void QPosConfigurationDialog::accept()
{
    bool ok = false;
    const int number = m_number->text().toInt(&ok);
    // Only what the validator takes as complete is a terminal number: 0 or a cleared field is
    // refused like an empty one, so no id outside 0 to 999 reaches the server.
    int pos = 0;
    QString text = m_number->text();
    if (!ok || m_number->validator()->validate(text, pos) != QValidator::Acceptable) {
        QPosConfigHooks::message(QMessageBox::Critical, this, tr("POS Configuration"), tr("POS number is empty!"));
        m_number->setFocus();
        return;
    }
    QPosTerminalInfo config = m_config;
    config.id = number - 1;
    config.protocol = m_protocol->currentText();
    config.serialPort = m_serial->currentIndex() >= 0 ? m_serial->selectedObject() : QString();
    config.description = m_description->toPlainText();
    config.additionalPosId = !m_additional->isHidden() ? m_additional->text() : QString();
    if (!m_serial->isHidden() && config.serialPort.isEmpty()) {
        QPosConfigHooks::message(QMessageBox::Critical, this, tr("POS Configuration"), tr("Serial port not selected!"));
        m_serial->setFocus();
        return;
    }
    if (m_lpr->currentIndex() >= 0)
        config.lprCamera = m_lpr->currentData().toInt();
    m_config = config;
    QDialog::accept();
}

bool QPosConfigurationDialog::hostView(const QString& viewName, const QString& title)
{
    ViewManagerInterface* views = m_app ? m_app->views() : nullptr;
    if (!views || !views->hasFactory(viewName.section(QLatin1Char('.'), 0, 0))) {
        QPosConfigHooks::message(QMessageBox::Warning, this, tr("POS Configuration"),
            tr("The view \"%1\" is not available.").arg(viewName.section(QLatin1Char('.'), 0, 0)));
        return false;
    }
    QViewHostDialog dialog(viewName, title, m_app, this, QContextData(), true);
    QPosConfigHooks::runDialog(&dialog);
    return true;
}

void QPosConfigurationDialog::editSerialPorts()
{
    if (hostView(m_hardwareView, tr("Serial ports")))
        loadSerialPorts();
}

void QPosConfigurationDialog::setAdditionalInfo()
{
    const int n = m_number->text().toInt();
    if (n < 1)
        return;
    const QString channel = m_device ? m_device->channelObject(QStringLiteral("pos"), n - 1, -1) : QString();
    ViewManagerInterface* views = m_app ? m_app->views() : nullptr;
    hostView(ChannelView + QLatin1Char('.') + channel, views ? views->viewText(ChannelView) : QString());
}
