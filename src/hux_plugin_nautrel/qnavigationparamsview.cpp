#include "qnavigationparamsview.h"
#include "dialogs/qmodalloops.h"

#include "callbacks/qcorecallbackqueued.h"
#include "devices/qconfigiteminfo.h"
#include "dialogs/qviewhostdialog.h"
#include "ifapp.h"
#include "interfaces/admininterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "qassert.h"
#include "widgets/qxmlcombobox.h"

#include <QtXml/QDomDocument>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QToolButton>

namespace {

QDoubleSpinBox* valueBox(const char* name, double min, double max, const QString& suffix, QWidget* parent)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setReadOnly(true);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setDecimals(1);
    box->setRange(min, max);
    box->setSuffix(suffix);
    return box;
}

// The fields are fixed-point with four decimals.
double scaled(qint32 value) { return double(value) / 10000.0; }

} // namespace

QNavigationParamsView::QNavigationParamsView(HuxInterface* app, const QString&, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData&, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_callback(new QCoreCallback(app ? app->guiThread() : nullptr))
    , m_objectName(QStringLiteral("object.nautrel.nmea"))
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QNavigationParamsView"));
    resize(266, 146);
    setWindowTitle(tr("Form"));
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    m_deviceLabel = new QLabel(tr("Device"), this);
    m_deviceLabel->setObjectName(QStringLiteral("deviceLabel"));
    grid->addWidget(m_deviceLabel, 0, 0);
    m_devices = new QXmlComboBox(this, app ? app->icons() : nullptr);
    m_devices->setObjectName(QStringLiteral("deviceComboBox"));
    grid->addWidget(m_devices, 0, 1, 1, 2);
    m_configButton = new QToolButton(this);
    m_configButton->setObjectName(QStringLiteral("configButton"));
    m_configButton->setIcon(QIcon(QStringLiteral(":/icons/config.png")));
    m_configButton->setToolTip(tr("Serial port configuration"));
    grid->addWidget(m_configButton, 0, 3);

    auto* depthLabel = new QLabel(tr("Depth"), this);
    depthLabel->setObjectName(QStringLiteral("depthLabel"));
    grid->addWidget(depthLabel, 1, 0);
    m_depth = valueBox("depthSpinBox", 0, 99999, QStringLiteral(" m"), this);
    grid->addWidget(m_depth, 1, 1);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 3);

    auto* trueWindLabel = new QLabel(tr("True Wind"), this);
    trueWindLabel->setObjectName(QStringLiteral("trueWindLabel"));
    grid->addWidget(trueWindLabel, 2, 0);
    m_trueWindAngle = valueBox("trueWindAngleSpinBox", 0, 360, QStringLiteral("\u00b0"), this);
    m_trueWindAngle->setFrame(true);
    grid->addWidget(m_trueWindAngle, 2, 1);
    m_trueWindSpeed = valueBox("trueWindSpeedSpinBox", -1000, 1000, QStringLiteral(" kn"), this);
    grid->addWidget(m_trueWindSpeed, 2, 2);

    auto* relWindLabel = new QLabel(tr("Relative Wind"), this);
    relWindLabel->setObjectName(QStringLiteral("relWindLabel"));
    grid->addWidget(relWindLabel, 3, 0);
    m_relWindAngle = valueBox("relWindAngleSpinBox", 0, 360, QStringLiteral("\u00b0"), this);
    grid->addWidget(m_relWindAngle, 3, 1);
    m_relWindSpeed = valueBox("relWindSpeedSpinBox", -1000, 1000, QStringLiteral(" kn"), this);
    m_relWindSpeed->setValue(0);
    grid->addWidget(m_relWindSpeed, 3, 2);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 4, 0);

    updateDeviceList();
    delete globalSettings;
    m_localSettings = localSettings;
    Q_ASSERTL(m_localSettings);
    const QString listed = m_devices->selectedObject();
    m_deviceId = m_localSettings ? m_localSettings->value(QStringLiteral("deviceId"), listed).toString() : listed;
    connectDevice(m_deviceId);
    // What the operator sees matches what the panel shows, when the stored device is listed.
    if (!m_deviceId.isEmpty() && m_deviceId != listed)
        m_devices->setSelectedObjectNoSignals(m_deviceId);

    connect(m_devices, SIGNAL(activated(int)), this, SLOT(deviceChanged()));
    connect(m_configButton, SIGNAL(clicked(bool)), this, SLOT(showConfigView()));
    AdminManagerInterface* admin = m_app ? m_app->admin() : nullptr;
    if (auto* adminObject = dynamic_cast<QObject*>(admin))
        connect(adminObject, SIGNAL(loginChanged(bool)), this, SLOT(onAdminLogin(bool)));
    const bool loggedIn = admin && admin->isLoggedIn();
    if (loggedIn) {
        updateDeviceList();
        if (!m_deviceId.isEmpty())
            m_devices->setSelectedObjectNoSignals(m_deviceId);
    }
    showAdminRow(loggedIn);
}

QNavigationParamsView::~QNavigationParamsView()
{
    delete m_localSettings;
    m_callback->disconnectAll();
    if (m_proxy)
        m_proxy->release();
}

void QNavigationParamsView::updateDeviceList()
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfDeviceManager* devices = core ? core->devices() : nullptr;
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("item"));
    document.appendChild(root);
    if (devices)
        devices->deviceTree(m_objectName, root);
    m_devices->setContent(root, false, false);
}

void QNavigationParamsView::connectDevice(const QString& deviceId)
{
    m_callback->disconnectAll();
    if (m_proxy) {
        m_proxy->release();
        m_proxy = nullptr;
    }
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (deviceId.isEmpty() || !core || !core->objects())
        return;
    const QConfigItemInfo info(m_objectName, deviceId);
    if (!Q_VERIFYL(m_app->core()->objects()->object(info.name(), &m_proxy)) || !m_proxy) {
        m_proxy = nullptr;
        return;
    }
    // Queued: each navigation notification becomes one task on the GUI thread; others are not delivered.
    m_callback->connect(m_proxy->messageNotify(), this, &QNavigationParamsView::onNavigationData);
}

void QNavigationParamsView::onNavigationData(IfNautrelNavigationNotify* notify)
{
    if (!notify)
        return;
    const QNautrelNavigationData& data = notify->data();
    // The spin boxes clamp to their ranges.
    m_depth->setValue(scaled(data.depth));
    m_trueWindAngle->setValue(scaled(data.wind1.directionTrue));
    m_trueWindSpeed->setValue(scaled(data.wind1.speedKnots));
    if (data.wind2.isRelative) {
        m_relWindAngle->setValue(scaled(data.wind2.angle));
        m_relWindSpeed->setValue(scaled(data.wind2.speed));
        m_relWindSpeed->setSuffix(QLatin1Char(' ') + data.wind2.speedUnit);
    }
}

void QNavigationParamsView::clearValues()
{
    for (QDoubleSpinBox* box : { m_depth, m_trueWindAngle, m_trueWindSpeed, m_relWindAngle, m_relWindSpeed })
        box->setValue(0);
}

void QNavigationParamsView::deviceChanged()
{
    const QString selected = m_devices->selectedObject();
    if (selected == m_deviceId)
        return;
    m_deviceId = selected;
    clearValues();
    connectDevice(m_deviceId);
    if (m_localSettings)
        m_localSettings->setValue(QStringLiteral("deviceId"), m_deviceId);
}

void QNavigationParamsView::showConfigView()
{
    if (m_deviceId.isEmpty() || !m_app)
        return;
    IfApp* core = m_app->core();
    IfDeviceManager* devices = core ? core->devices() : nullptr;
    const QString view = QStringLiteral("NmeaConfigView.") + QConfigItemInfo(m_objectName, m_deviceId).name();
    const QString deviceName = devices ? devices->deviceText(m_deviceId) : QString();
    QViewHostDialog dialog(view, tr("%1 - communication configuration").arg(deviceName), m_app, this,
        QContextData(), true);
    QModalLoops::execDialog(&dialog);
}

void QNavigationParamsView::onAdminLogin(bool loggedIn)
{
    if (loggedIn) {
        updateDeviceList();
        if (!m_deviceId.isEmpty())
            m_devices->setSelectedObjectNoSignals(m_deviceId);
    }
    showAdminRow(loggedIn);
}

void QNavigationParamsView::showAdminRow(bool visible)
{
    m_deviceLabel->setVisible(visible);
    m_devices->setVisible(visible);
    m_configButton->setVisible(visible);
}
