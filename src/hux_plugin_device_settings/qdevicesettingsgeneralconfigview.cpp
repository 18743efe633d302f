#include "qdevicesettingsgeneralconfigview.h"
#include "qobjectviewpoll.h"

#include "devices/qconfigiteminfo.h"
#include "devicesettings/qdevicesettingsmessages.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdevicesettings.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/personsplugininterface.h"
#include "interfaces/pluginmanagerinterface.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qassert.h"
#include "widgets/qconfigheaderlabel.h"
#include "widgets/qpersonssimplelistwidget.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QVBoxLayout>

namespace {

// The persons controller of a device, when the "Persons" plugin is there.
PersonControllerInterface* personsController(HuxInterface* app, const QString& device)
{
    PluginManagerInterface* plugins = app ? app->plugins() : nullptr;
    QObject* plugin = plugins ? plugins->object(QStringLiteral("Persons")) : nullptr;
    auto* persons = qobject_cast<PersonsPluginInterface*>(plugin);
    return persons ? persons->controller(device) : nullptr;
}

} // namespace

QDeviceSettingsGeneralConfigView::QDeviceSettingsGeneralConfigView(HuxInterface* app, const QString& viewName,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    buildForm();
    if (parent) {
        parent->setProperty("applyButton", true);
        if (parent->metaObject()->indexOfSignal("apply()") >= 0)
            connect(parent, SIGNAL(apply()), this, SLOT(applyChanges()));
        if (parent->metaObject()->indexOfSlot("setChanged()") >= 0)
            connect(m_persons, SIGNAL(personListChanged()), parent, SLOT(setChanged()));
    }
    m_persons->hide();
    // The view keeps no settings.
    delete localSettings;
    delete globalSettings;
    loadSettings(viewObjectName(viewName));
}

QDeviceSettingsGeneralConfigView::~QDeviceSettingsGeneralConfigView()
{
    if (m_generalSettings)
        m_generalSettings->release();
    if (m_deviceSettings)
        m_deviceSettings->release();
}

void QDeviceSettingsGeneralConfigView::buildForm()
{
    setObjectName(QStringLiteral("QDeviceSettingsGeneralConfigView"));
    resize(964, 779);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->addWidget(makeConfigHeaderLabel(tr("Information"), QStringLiteral("configLabel_1"), this), 0, 0, 1, 3);
    m_info = new QVBoxLayout();
    m_info->setObjectName(QStringLiteral("infoLayout"));
    grid->addLayout(m_info, 1, 1);
    grid->addWidget(makeConfigHeaderLabel(tr("Detailed description"), QStringLiteral("configLabel_3"), this), 2, 0, 1, 3);
    m_description = new QPlainTextEdit(this);
    m_description->setObjectName(QStringLiteral("descriptionTextEdit"));
    m_description->setMaximumHeight(150);
    grid->addWidget(m_description, 3, 1);
    m_persons = new QPersonsSimpleListWidget(this);
    m_persons->setObjectName(QStringLiteral("personsWidget"));
    m_persons->setMaximumSize(450, 150);
    grid->addWidget(m_persons, 4, 1);
    grid->setRowStretch(5, 1);
}

void QDeviceSettingsGeneralConfigView::loadSettings(const QString& itemName)
{
    const QConfigItemInfo settingsInfo(itemName);
    m_controller = personsController(m_app, settingsInfo.device);
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (!core || !core->objects() || settingsInfo.name().isEmpty()
        || !Q_VERIFY(m_app->core()->objects()->object(settingsInfo.name(), &m_deviceSettings)))
        m_deviceSettings = nullptr;
    if (m_deviceSettings
        && !Q_VERIFY(m_deviceSettings->data(QStringLiteral("settings"), &m_generalSettings) && m_generalSettings))
        m_generalSettings = nullptr;
    if (m_generalSettings) {
        const QDeviceSettingsGeneralData& data = m_generalSettings->data();
        m_description->setPlainText(data.description);
        m_loadedPersons = data.persons;
        if (m_controller)
            m_persons->initialize(m_controller, data.persons, 3);
    }
    // The device's events status, when the plugin that makes it is there.
    ViewManagerInterface* views = m_app ? m_app->views() : nullptr;
    if (views) {
        const QString status
            = QStringLiteral("DvrEventsStatusView.") + QConfigItemInfo(QStringLiteral("app"), settingsInfo.device).name();
        m_status = views->createView(this, status, nullptr, nullptr, QContextData());
        if (m_status)
            m_info->addWidget(m_status);
    }
}

void QDeviceSettingsGeneralConfigView::applyChanges()
{
    if (!m_deviceSettings || !m_generalSettings)
        return;
    // The loaded value is the settings object's cached one, shared with every reader: the change
    // goes into a message of its own.
    IfIoManager* io = m_app && m_app->core() ? m_app->core()->ioManager() : nullptr;
    IfDeviceSettingsGeneral* general = nullptr;
    if (!Q_VERIFY(io && io->create(&general) && general))
        return;
    QDeviceSettingsGeneralData data = m_generalSettings->data();
    data.description = m_description->toPlainText();
    // Without a persons controller the hidden list holds nothing: the persons loaded go back as they were.
    data.persons = m_controller ? m_persons->personIds() : m_loadedPersons;
    general->data() = data;
    m_deviceSettings->setData(QStringLiteral("settings"), general);
    general->release();
}
