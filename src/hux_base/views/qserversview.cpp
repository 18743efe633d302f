#include "views/qserversview.h"
#include "dialogs/qmodalloops.h"

#include "interfaces/actionmanagerinterface.h"
#include "interfaces/actionshortcutmanagerinterface.h"
#include "interfaces/admininterface.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "ifapp.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/pluginmanagerinterface.h"
#include "callbacks/qcorecallbackqueued.h"
#include "widgets/qdevicetreewidget.h"
#include "qgenericviewfactory.h"
#include "dialogs/qgeticondialog.h"
#include "widgets/qxmlcombobox.h"

#include <QtGui/QCursor>
#include <QtWidgets/QMenu>
#include <QtWidgets/QVBoxLayout>
#include <QtXml/QDomDocument>

namespace {

// Flags of the device registry's notifications.
constexpr int OnlineChanged = 0x01;
constexpr int DeviceAdded = 0x04;
constexpr int DescriptionChanged = 0x10;
constexpr int ItemsChanged = 0x20;

IfDeviceManager* devicesOf(HuxInterface* app) { return app && app->core() ? app->core()->devices() : nullptr; }

} // namespace

QServersView::QServersView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent)
    : QViewWidget(app, name, localSettings, globalSettings, context, parent)
    , m_callback(new QCoreCallback(app ? app->guiThread() : nullptr))
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QServersView"));
    resize(299, 479);
    setWindowTitle(tr("Form"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_devicesBox = new QXmlComboBox(this);
    m_devicesBox->setObjectName(QStringLiteral("devicesBox"));
    layout->addWidget(m_devicesBox);
    m_devicesWidget = new QDeviceTreeWidget(this, nullptr, QContextData());
    m_devicesWidget->setObjectName(QStringLiteral("devicesWidget"));
    m_devicesWidget->setHeaderLabel(QStringLiteral("1"));
    m_devicesWidget->setHeaderHidden(true);
    layout->addWidget(m_devicesWidget);

    m_devicesWidget->initialize(app, m_context.data(), true);
    m_devicesWidget->setColumnCount(2);
    m_devicesBox->setIconManager(app ? app->icons() : nullptr);
    m_devicesWidget->setProperty("flatPanel", true);

    refreshDeviceList();
    // Filled at once, not only at the next change of the selection.
    selectedDeviceChanged(m_devicesBox->selectedObject());

    connect(m_devicesBox, &QXmlComboBox::currentItemChanged, this, &QServersView::selectedDeviceChanged);
    connect(m_devicesWidget, &QXmlTreeWidget::contextMenuRequested, this, &QServersView::contextMenuForItem);
    if (auto* current = app ? dynamic_cast<QObject*>(app->current()) : nullptr)
        connect(current, SIGNAL(deviceChanged()), this, SLOT(currentDeviceChanged()));
    if (IfDeviceManager* devices = devicesOf(app))
        m_callback->connect(devices->notifier(), this, &QServersView::onDevicesChanged);
    m_devicesWidget->setDragEnabled(true);
}

QServersView::~QServersView() { m_callback.reset(); }

ViewFactoryInterface* QServersView::factory(HuxInterface* root, int flags) { return new QGenericViewFactory<QServersView>(root, flags); }

void QServersView::refreshDeviceList()
{
    QString selected = m_devicesBox->selectedObject();
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("item"));
    document.appendChild(root);
    if (IfDeviceManager* devices = devicesOf(m_app))
        devices->deviceList(QString(), root);
    m_devicesBox->setContent(root, true, false);
    if (selected.isEmpty() && m_app && m_app->current())
        selected = m_app->current()->device();
    m_devicesBox->setSelectedObject(selected);
}

void QServersView::rebuildTree(IfDeviceInfo* device) { m_devicesWidget->refreshDevices(device, m_context.archNumber()); }

void QServersView::selectedDeviceChanged(const QString& device)
{
    if (device.isEmpty()) {
        m_devicesWidget->clear();
        return;
    }
    IfDeviceManager* devices = devicesOf(m_app);
    IfDeviceInfo* raw = nullptr;
    if (!devices || !devices->device(device, &raw) || !raw)
        return;
    const QIfPtr<IfDeviceInfo> info = QIfPtr<IfDeviceInfo>::adopt(raw);
    rebuildTree(info.get());
    if (m_app->current())
        m_app->current()->setDevice(device);
}

void QServersView::currentDeviceChanged()
{
    if (m_app && m_app->current() && m_devicesBox->selectedObject() != m_app->current()->device())
        m_devicesBox->setSelectedObject(m_app->current()->device());
}

void QServersView::onDevicesChanged(IfDeviceInfo* device, int flags)
{
    if (flags & (DescriptionChanged | DeviceAdded | OnlineChanged)) {
        refreshDeviceList();
        return;
    }
    if ((flags & ItemsChanged) && device && device->id() == m_devicesBox->selectedObject())
        rebuildTree(device);
}

QStringList QServersView::menuEntries(const QString& object) const
{
    AdminManagerInterface* admin = m_app ? m_app->admin() : nullptr;
    if (!admin || !admin->isLoggedIn())
        return {};
    QStringList entries { tr("Change icon...") };
    ActionManagerInterface* actions = m_app->actions();
    if (actions && actions->hasFactory(object))
        entries << tr("Assign shortcut ...");
    return entries;
}

void QServersView::contextMenuForItem(const QString& object)
{
    const QStringList entries = menuEntries(object);
    if (entries.isEmpty())
        return;
    IconManagerInterface* icons = m_app->icons();
    QMenu menu(this);
    QAction* icon = menu.addAction(icons ? icons->icon(QStringLiteral("icon"), 0, 0) : QIcon(), entries.at(0));
    QAction* shortcut = nullptr;
    if (entries.size() > 1)
        shortcut = menu.addAction(icons ? icons->icon(QStringLiteral("keyboard"), 0, 0) : QIcon(), entries.at(1));
    QAction* chosen = QModalLoops::execMenu(&menu, QCursor::pos());
    if (!chosen)
        return;
    if (chosen == icon)
        setItemIcon(object);
    else if (chosen == shortcut)
        setItemShortcut(object);
}

void QServersView::setItemIcon(const QString& object)
{
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    if (!icons)
        return;
    QGetIconDialog dialog(icons, this, object);
    if (QModalLoops::execDialog(&dialog) == QDialog::Accepted)
        icons->setIconAlias(object, dialog.iconName());
}

void QServersView::setItemShortcut(const QString& object)
{
    PluginManagerInterface* plugins = m_app ? m_app->plugins() : nullptr;
    QObject* plugin = plugins ? plugins->object(QStringLiteral("ShortcutsKeyboard")) : nullptr;
    auto* shortcuts = qobject_cast<ActionShortcutManagerInterface*>(plugin);
    if (!shortcuts)
        return;
    ActionManagerInterface* actions = m_app->actions();
    if (actions && actions->hasFactory(object))
        shortcuts->assignShortcut(object, this);
}
