#include "qnmeaconfigview.h"
#include "qobjectviewpoll.h"
#include "dialogs/qmodalloops.h"

#include "qnautrelbanner.h"

#include "devices/qconfigiteminfo.h"
#include "dialogs/qcmddialog.h"
#include "dialogs/qviewhostdialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "nautrel/qnautrelmessages.h"
#include "qassert.h"
#include "widgets/qxmlcombobox.h"

#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QToolButton>

QNmeaConfigView::QNmeaConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData&, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QNmeaConfigView"));
    resize(400, 300);
    setWindowTitle(tr("Form"));
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto* banner = new QLabel(tr("Navigation data receiving port"), this);
    banner->setObjectName(QStringLiteral("configLabel_1"));
    styleNautrelBanner(banner);
    grid->addWidget(banner, 0, 0, 1, 3);
    auto* form = new QFormLayout;
    form->setObjectName(QStringLiteral("formLayout"));
    auto* label = new QLabel(tr("Serial port:"), this);
    label->setObjectName(QStringLiteral("serialPortLabel"));
    label->setIndent(10);
    m_ports = new QXmlComboBox(this, app ? app->icons() : nullptr);
    m_ports->setObjectName(QStringLiteral("serialPortComboBox"));
    form->addRow(label, m_ports);
    grid->addLayout(form, 1, 0);
    m_configButton = new QToolButton(this);
    m_configButton->setObjectName(QStringLiteral("configButton"));
    m_configButton->setIcon(QIcon(QStringLiteral(":/icons/config.png")));
    m_configButton->setToolTip(tr("Serial ports configuration"));
    grid->addWidget(m_configButton, 1, 1);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2);
    grid->addItem(new QSpacerItem(20, 220, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 0);

    // The page keeps no settings.
    delete localSettings;
    delete globalSettings;

    const QString proxyName = viewObjectName(name);
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (core && core->objects())
        Q_VERIFYL(m_app->core()->objects()->object(proxyName, &m_proxy));
    QConfigItemInfo info;
    if (info.parse(proxyName))
        m_deviceId = info.device;

    if (parent) {
        parent->setProperty("applyButton", true);
        if (parent->metaObject()->indexOfSignal("apply()") >= 0)
            connect(parent, SIGNAL(apply()), this, SLOT(setConfiguration()));
    }
    connect(m_configButton, SIGNAL(clicked()), this, SLOT(serialPortsConfiguration()));
    loadConfiguration();
}

QNmeaConfigView::~QNmeaConfigView()
{
    if (m_proxy)
        m_proxy->release();
}

void QNmeaConfigView::loadConfiguration()
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfIoManager* io = core ? core->ioManager() : nullptr;
    IfNautrelNavigationGetConfig* cmd = nullptr;
    // Without the object nothing would answer; the failed lookup is logged already.
    if (!m_proxy || !io || !io->create(&cmd) || !cmd)
        return;
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, m_app->log(), QStringLiteral("DEFAULT_MESSAGE"))) {
        m_ports->setContent(cmd->res().availablePorts, false, false);
        m_ports->setSelectedObject(cmd->res().serialPort);
    }
    cmd->release();
}

void QNmeaConfigView::setConfiguration()
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfIoManager* io = core ? core->ioManager() : nullptr;
    IfNautrelNavigationSetConfig* cmd = nullptr;
    if (!m_proxy || !io || !io->create(&cmd) || !cmd)
        return;
    cmd->req().serialPort = m_ports->selectedObject();
    m_proxy->send(cmd);
    executeCmd(cmd, this, m_app->log(), QStringLiteral("DEFAULT_MESSAGE"));
    cmd->release();
}

void QNmeaConfigView::serialPortsConfiguration()
{
    if (!m_app)
        return;
    IfApp* core = m_app->core();
    IfDeviceManager* devices = core ? core->devices() : nullptr;
    const QString view = QStringLiteral("HardwareManagerConfigView.")
        + QConfigItemInfo(QStringLiteral("object.hardware"), m_deviceId).name();
    const QString deviceName = devices ? devices->deviceText(m_deviceId) : QString();
    {
        QViewHostDialog dialog(view, tr("%1 - serial ports").arg(deviceName), m_app, this, QContextData(), true);
        QModalLoops::execDialog(&dialog);
    }
    // Ports added or removed there show up in the list, whatever the dialog's answer.
    loadConfiguration();
}
