#include "qdevicechannelconfigview.h"
#include "qobjectviewpoll.h"

#include "devices/qdevicechannelsettings.h"
#include "ifapp.h"
#include "interfaces/connectionmanagerinterface.h"
#include "interfaces/gridlayoutmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/personsplugininterface.h"
#include "interfaces/pluginmanagerinterface.h"
#include "interfaces/settingsinterface.h"
#include "qassert.h"
#include "widgets/qconfigheaderlabel.h"
#include "widgets/qpersonssimplelistwidget.h"
#include "widgets/qxmlcombobox.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QSpacerItem>
#include <QtXml/QDomDocument>

namespace {

const QString NoneObject = QStringLiteral("object.none");

QDomElement noneItem(QDomDocument& document, const QString& icon)
{
    QDomElement none = document.createElement(QStringLiteral("item"));
    none.setAttribute(QStringLiteral("object"), NoneObject);
    none.setAttribute(QStringLiteral("text"), QCoreApplication::translate("QDeviceChannelConfigView", "None"));
    none.setAttribute(QStringLiteral("icon"), icon);
    return none;
}

QLabel* fieldLabel(const QString& text, const char* name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setIndent(15);
    return label;
}

} // namespace

QDeviceChannelConfigView::QDeviceChannelConfigView(HuxInterface* app, const QString& viewName,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    buildForm();
    m_channel = QChannelInfo(viewObjectName(viewName));
    m_settings.reset(new QDeviceChannelSettings(app ? app->core() : nullptr, m_channel.name()));
    IconManagerInterface* icons = app ? app->icons() : nullptr;
    m_camera->setIconManager(icons);
    m_layout->setIconManager(icons);
    for (QXmlComboBox* monitor : m_monitors)
        monitor->setIconManager(icons);
    m_persons->hide();
    if (parent) {
        parent->setProperty("applyButton", true);
        if (parent->metaObject()->indexOfSignal("apply()") >= 0)
            connect(parent, SIGNAL(apply()), this, SLOT(applyChanges()));
        if (parent->metaObject()->indexOfSlot("setChanged()") >= 0)
            connect(m_persons, SIGNAL(personListChanged()), parent, SLOT(setChanged()));
    }
    // The view keeps no settings.
    delete localSettings;
    delete globalSettings;
    // A camera links no camera and no layout.
    if (m_channel.type == QLatin1String("video")) {
        m_cameraLabel->hide();
        m_camera->hide();
        m_layoutLabel->hide();
        m_layout->hide();
    }
    PluginManagerInterface* plugins = app ? app->plugins() : nullptr;
    auto* persons = qobject_cast<PersonsPluginInterface*>(plugins ? plugins->object(QStringLiteral("Persons")) : nullptr);
    m_controller = persons ? persons->controller(m_channel.device) : nullptr;
    loadSettings();
}

QDeviceChannelConfigView::~QDeviceChannelConfigView() = default;

void QDeviceChannelConfigView::buildForm()
{
    setObjectName(QStringLiteral("QDeviceChannelConfigView"));
    resize(920, 773);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    const auto combo = [this](const char* name) {
        auto* box = new QXmlComboBox(this);
        box->setObjectName(QLatin1String(name));
        box->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
        return box;
    };
    grid->addWidget(makeConfigHeaderLabel(tr("General information"), QStringLiteral("configLabel_1"), this), 0, 0, 1, 4);
    grid->addWidget(fieldLabel(tr("Detailed description "), "descriptionLabel", this), 1, 0);
    m_description = new QPlainTextEdit(this);
    m_description->setObjectName(QStringLiteral("descriptionTextEdit"));
    grid->addWidget(m_description, 1, 1, 1, 2);
    m_cameraLabel = fieldLabel(tr("Linked camera"), "cameraLabel", this);
    grid->addWidget(m_cameraLabel, 2, 0);
    m_camera = combo("cameraComboBox");
    grid->addWidget(m_camera, 2, 1);
    m_layoutLabel = fieldLabel(tr("Linked layout"), "layoutLabel", this);
    grid->addWidget(m_layoutLabel, 3, 0);
    m_layout = combo("layoutComboBox");
    grid->addWidget(m_layout, 3, 1);
    grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed), 4, 0);
    grid->addWidget(makeConfigHeaderLabel(tr("Linked layouts for individual monitors"), QStringLiteral("configLabel_2"),
                        this),
        5, 0, 1, 4);
    static const char* const labels[MonitorCount] = { "monitorLabel_1", "monitorLabel_2", "monitorLabel_3",
        "monitorLabel_4" };
    static const char* const combos[MonitorCount] = { "monitorComboBox_1", "monitorComboBox_2", "monitorComboBox_3",
        "monitorComboBox_4" };
    for (int i = 0; i < MonitorCount; ++i) {
        grid->addWidget(fieldLabel(tr("Monitor %1").arg(i + 1), labels[i], this), 6 + i, 0);
        m_monitors[i] = combo(combos[i]);
        grid->addWidget(m_monitors[i], 6 + i, 1);
    }
    grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed), 10, 0);
    m_persons = new QPersonsSimpleListWidget(this);
    m_persons->setObjectName(QStringLiteral("personsWidget"));
    grid->addWidget(m_persons, 13, 1, 1, 2);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 14, 0);
    auto* desc = new QLabel(this);
    desc->setObjectName(QStringLiteral("descLabel"));
    desc->setWordWrap(true);
    desc->setTextFormat(Qt::RichText);
    desc->setText(tr("<p><span style=\"font-weight:600;\">Additional information</span> for this item. It is "
                     "available in the camera panel on a video layout, or through "
                     "<span style=\"font-weight:600;\">Show information</span> in the context menu of the "
                     "<span style=\"font-weight:600;\">E-map</span> view.</p>"
                     "<p>Linked layouts are used by the <span style=\"font-weight:600;\">Alarm module</span> to "
                     "show video on individual monitors when an alarm linked to this item occurs.</p>"));
    grid->addWidget(desc, 15, 0, 1, 4);
    setTabOrder(m_description, m_camera);
    setTabOrder(m_camera, m_layout);
    setTabOrder(m_layout, m_monitors[0]);
    for (int i = 1; i < MonitorCount; ++i)
        setTabOrder(m_monitors[i - 1], m_monitors[i]);
}

void QDeviceChannelConfigView::fillCameraCombo()
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("item"));
    document.appendChild(root);
    root.setAttribute(QStringLiteral("text"), QCoreApplication::translate("QObject", "Cameras"));
    root.setAttribute(QStringLiteral("icon"), QStringLiteral("folder"));
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (core && core->devices()) {
        // Every server's cameras through a server manager, else the channel's own device only.
        ConnectionManagerInterface* connection = m_app->connection();
        const bool all = connection && connection->isServerConnection();
        if (all || !m_channel.device.isEmpty())
            core->devices()->objectTree(all ? QString() : m_channel.device, QStringLiteral("video"), root, 3);
    }
    root.insertBefore(noneItem(document, QStringLiteral("video")), root.firstChild());
    m_camera->setContent(root, false, false);
}

void QDeviceChannelConfigView::fillLayoutCombos()
{
    QDomDocument document;
    QDomElement root;
    GridLayoutManagerInterface* layouts = m_app ? m_app->layouts() : nullptr;
    if (QDomElement* tree = layouts ? layouts->layoutTree() : nullptr)
        root = document.importNode(*tree, true).toElement();
    if (root.isNull())
        root = document.createElement(QStringLiteral("item"));
    document.appendChild(root);
    root.insertBefore(noneItem(document, QStringLiteral("layout")), root.firstChild());
    m_layout->setContent(root, false, false);
    for (QXmlComboBox* monitor : m_monitors)
        monitor->setContent(root, false, false, m_layout);
}

QString QDeviceChannelConfigView::selectedObject(QXmlComboBox* comboBox)
{
    if (!Q_ASSERTL(comboBox))
        return QString();
    const QString object = comboBox->selectedObject();
    return object == NoneObject ? QString() : object;
}

void QDeviceChannelConfigView::selectObject(QXmlComboBox* comboBox, const QString& object)
{
    if (!Q_ASSERTL(comboBox))
        return;
    comboBox->setSelectedObjectNoSignals(object.isEmpty() ? NoneObject : object);
}

void QDeviceChannelConfigView::loadSettings()
{
    fillCameraCombo();
    fillLayoutCombos();
    const QDeviceSettingsChannelData data = m_settings->channelData();
    m_description->setPlainText(data.description);
    selectObject(m_camera, data.camera);
    selectObject(m_layout, data.layout);
    for (int i = 0; i < MonitorCount; ++i)
        selectObject(m_monitors[i], data.layoutsForMontior.value(i));
    m_loadedPersons = data.persons;
    if (m_controller)
        m_persons->initialize(m_controller, data.persons, 3);
}

void QDeviceChannelConfigView::applyChanges()
{
    // A name that does not parse, or a device without settings: nothing to store.
    if (!m_channel.isValid() || !m_settings->hasSettings())
        return;
    QDeviceSettingsChannelData data = m_settings->channelData();
    data.description = m_description->toPlainText();
    data.camera = selectedObject(m_camera);
    data.layout = selectedObject(m_layout);
    data.layoutsForMontior.clear();
    for (QXmlComboBox* monitor : m_monitors)
        data.layoutsForMontior << selectedObject(monitor);
    // Without a persons controller the hidden list holds nothing: the persons loaded go back as they were.
    data.persons = m_controller ? m_persons->personIds() : m_loadedPersons;
    m_settings->setChannelData(data);
}
