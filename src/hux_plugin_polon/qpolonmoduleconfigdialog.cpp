#include "qpolonmoduleconfigdialog.h"
#include "dialogs/qmodalloops.h"

#include "dialogs/qviewhostdialog.h"
#include "ifapp.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "qassert.h"
#include "qhuxutils.h"
#include "widgets/qformwidgets.h"
#include "widgets/qxmlcombobox.h"

#include <QtCore/QBitArray>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>
#include <QtXml/QDomDocument>

QPolonModuleConfigDialog::QPolonModuleConfigDialog(HuxInterface* app, IfDeviceInfo* device, QWidget* parent)
    : QDialog(parent)
    , m_app(app)
    , m_device(device)
{
    if (m_device)
        m_device->addRef();
    setObjectName(QStringLiteral("QPolonModuleConfigDialog"));
    setWindowTitle(tr("POLON control panel configuration"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(380, 162);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto* form = new QFormLayout();
    form->setObjectName(QStringLiteral("formLayout"));
    const auto label
        = [this](const QString& text, const char* name) { return makeNamedLabel(text, name, this); };
    m_name = makeNamedLineEdit("nameLineEdit", this);
    form->addRow(label(tr("Name:"), "nameLabel"), m_name);
    m_typeBox = new QComboBox(this);
    m_typeBox->setObjectName(QStringLiteral("typeComboBox"));
    m_typeBox->addItems({ tr("POLON 6000"), tr("POLON 4000") });
    form->addRow(label(tr("Type:"), "typeLabel"), m_typeBox);
    m_addressLabel = label(tr("Address:"), "addressLabel");
    m_address = makeNamedLineEdit("addressLineEdit", this);
    form->addRow(m_addressLabel, m_address);
    m_portLabel = label(tr("Port:"), "portLabel");
    m_port = makePortSpinBox("portSpinBox", 502, this);
    form->addRow(m_portLabel, m_port);
    m_serialLabel = label(tr("Serial port:"), "serialPortLabel");
    m_serialLabel->setWordWrap(true);
    m_choosePort = new QWidget(this);
    m_choosePort->setObjectName(QStringLiteral("choosePortWidget"));
    auto* row = new QHBoxLayout(m_choosePort);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setContentsMargins(0, 0, 0, 0);
    m_serial = new QXmlComboBox(m_choosePort, app ? app->icons() : nullptr);
    m_serial->setObjectName(QStringLiteral("serialComboBox"));
    m_serial->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    row->addWidget(m_serial, 1);
    auto* edit = new QToolButton(m_choosePort);
    edit->setObjectName(QStringLiteral("serialPortEditButton"));
    edit->setIcon(QIcon(QStringLiteral(":/icons/add.png")));
    edit->setToolTip(tr("Edit serial ports"));
    row->addWidget(edit);
    auto* config = new QToolButton(m_choosePort);
    config->setObjectName(QStringLiteral("serialPortConfigButton"));
    config->setIcon(QIcon(QStringLiteral(":/icons/config.png")));
    row->addWidget(config);
    form->addRow(m_serialLabel, m_choosePort);
    layout->addLayout(form);
    addOkCancelButtons(this, layout);
    setTabOrder(m_name, m_typeBox);
    setTabOrder(m_typeBox, m_address);
    setTabOrder(m_address, m_port);
    setTabOrder(m_port, m_serial);
    setTabOrder(m_serial, edit);
    setTabOrder(edit, config);

    m_module4000 = QPolonModule4000 { QString(), 0 };
    m_module6000 = QPolonModule6000 { QString(), QString(), 502 };
    fillSerialPorts();
    connect(edit, &QToolButton::clicked, this, &QPolonModuleConfigDialog::editSerialPorts);
    connect(config, &QToolButton::clicked, this, &QPolonModuleConfigDialog::configSerialPort);
    connect(m_typeBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &QPolonModuleConfigDialog::typeChanged);
    m_type = m_typeBox->currentIndex();
    typeChanged(m_type);
}

QPolonModuleConfigDialog::~QPolonModuleConfigDialog()
{
    if (m_device)
        m_device->release();
}

QString QPolonModuleConfigDialog::serialObject(int port) const
{
    return m_device ? m_device->channelObject(QStringLiteral("serial"), port) : QString();
}

int QPolonModuleConfigDialog::serialNumber(const QString& object) const
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (core && core->devices())
        return core->devices()->channelInfo(object).number;
    return -1;
}

void QPolonModuleConfigDialog::fillSerialPorts()
{
    if (!m_device)
        qAssertL(false, "Q_ASSERTL(m_device) failed at qpolonmoduleconfigdialog:134");
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("item"));
    doc.appendChild(root);
    root.setAttribute(QStringLiteral("text"), tr("Serial ports"));
    root.setAttribute(QStringLiteral("icon"), QStringLiteral("serial"));
    if (m_device) {
        IfApp* core = m_app ? m_app->core() : nullptr;
        IfDeviceManager* devices = core ? core->devices() : nullptr;
        const QBitArray ports = m_device->mask(QStringLiteral("serial"));
        for (int n = 0; n < ports.size(); ++n) {
            if (!ports.testBit(n))
                continue;
            const QString object = serialObject(n);
            QString text = devices ? devices->channelName(m_device->id(), QStringLiteral("serial"), n) : QString();
            if (text.isEmpty())
                text = object;
            QDomElement item = doc.createElement(QStringLiteral("item"));
            item.setAttribute(QStringLiteral("object"), object);
            item.setAttribute(QStringLiteral("text"), text);
            item.setAttribute(QStringLiteral("icon"), QStringLiteral("serial"));
            root.appendChild(item);
        }
    }
    m_serial->setContent(root, true, false);
    m_serial->setSelectedObject(serialObject(m_module4000.serialPort));
}

void QPolonModuleConfigDialog::setName(const QString& name) { m_name->setText(name); }

void QPolonModuleConfigDialog::setModule4000(const QPolonModule4000& module, bool lockType)
{
    m_module4000 = module;
    m_type = 1;
    m_typeBox->setCurrentIndex(1);
    m_typeBox->setEnabled(!lockType);
    m_name->setText(module.name);
    m_serial->setSelectedObject(serialObject(module.serialPort));
}

void QPolonModuleConfigDialog::setModule6000(const QPolonModule6000& module, bool lockType)
{
    m_module6000 = module;
    m_type = 0;
    m_typeBox->setCurrentIndex(0);
    m_typeBox->setEnabled(!lockType);
    m_name->setText(module.name);
    m_address->setText(module.address);
    m_port->setValue(module.port);
}

void QPolonModuleConfigDialog::typeChanged(int type)
{
    m_serialLabel->setVisible(type == 1);
    m_choosePort->setVisible(type == 1);
    m_addressLabel->setVisible(type == 0);
    m_address->setVisible(type == 0);
    m_portLabel->setVisible(type == 0);
    m_port->setVisible(type == 0);
}

void QPolonModuleConfigDialog::warn(const QString& text)
{
    QHuxUtils::showMessage(QMessageBox::Information, this, tr("Warning"), text, QMessageBox::Ok);
}

void QPolonModuleConfigDialog::accept()
{
    m_type = m_typeBox->currentIndex();
    if (m_type == 0) {
        m_module4000 = QPolonModule4000 { QString(), -1 };
        m_module6000.address = m_address->text();
        if (m_module6000.address.isEmpty()) {
            warn(tr("Address is empty!"));
            return;
        }
        m_module6000.name = m_name->text();
        m_module6000.port = m_port->value();
        QDialog::accept();
    } else if (m_type == 1) {
        m_module6000 = QPolonModule6000 { QString(), QString(), 502 };
        const QString object = m_serial->selectedObject();
        if (object.isEmpty()) {
            warn(tr("No serial port selected!"));
            return;
        }
        const int number = serialNumber(object);
        if (number == m_module4000.serialPort || !m_usedPorts.contains(number)) {
            m_module4000 = QPolonModule4000 { m_name->text(), number };
            QDialog::accept();
        } else {
            warn(tr("Another fire alarm control panel is connected to this serial port!"));
        }
    }
}

void QPolonModuleConfigDialog::editSerialPorts()
{
    const QString hardware = m_device ? m_device->configItemObject(QStringLiteral("object.hardware")) : QString();
    QViewHostDialog dialog(QStringLiteral("HardwareManagerConfigView.") + hardware, tr("Serial ports"), m_app, this);
    QModalLoops::execDialog(&dialog);
    fillSerialPorts();
}

void QPolonModuleConfigDialog::configSerialPort()
{
    const QString object = m_serial->selectedObject();
    if (object.isEmpty() || !m_device)
        return;
    const int number = serialNumber(object);
    const QString view = m_device->itemConfigViews(QStringLiteral("serial"), number).value(0);
    QViewHostDialog dialog(view + QLatin1Char('.') + object, tr("Configuration"), m_app, this);
    QModalLoops::execDialog(&dialog);
}
