#include "views/qtoolboxview.h"
#include "dialogs/qmodalloops.h"

#include "interfaces/actionmanagerinterface.h"
#include "interfaces/admininterface.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/emapmanagerinterface.h"
#include "interfaces/gridlayoutmanagerinterface.h"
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
#include "layouts/qgridlayoutmanagerview.h"
#include "app/qhux.h"
#include "dialogs/qviewhostdialog.h"
#include "widgets/qxmlcombobox.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "interfaces/windowmanagerinterface.h"

#include <QtGui/QCursor>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QVBoxLayout>
#include <QtXml/QDomDocument>

namespace {

// Flags of the device registry's notifications.
constexpr int OnlineChanged = 0x01;
constexpr int DeviceAdded = 0x04;
constexpr int DescriptionChanged = 0x10;
constexpr int ItemsChanged = 0x20;

// Views and actions whose factories carry this flag are offered for dragging.
constexpr unsigned ToolboxFlag = 2;

IfDeviceManager* devicesOf(HuxInterface* app) { return app && app->core() ? app->core()->devices() : nullptr; }

QXmlTreeWidget* makeTree(QWidget* parent, const char* name)
{
    auto* tree = new QXmlTreeWidget(parent);
    tree->setObjectName(QLatin1String(name));
    tree->setHeaderLabel(QStringLiteral("1"));
    tree->setHeaderHidden(true);
    return tree;
}

} // namespace

QToolboxView::QToolboxView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent)
    : QViewWidget(app, name, localSettings, globalSettings, context, parent)
    , m_callback(new QCoreCallback(app ? app->guiThread() : nullptr))
{
    if (!parent)
        setWindowFlags(windowFlags() | Qt::Tool | Qt::WindowStaysOnTopHint);
    buildForm();
    IconManagerInterface* icons = app ? app->icons() : nullptr;
    m_viewsWidget->setIconManager(icons);
    m_emapsWidget->setIconManager(icons);
    m_actionsWidget->setIconManager(icons);
    m_devicesWidget->initialize(app, m_context.data(), true);
    m_devicesBox->setIconManager(icons);

    if (m_localSettings && isWindow()) {
        const QByteArray geometry = m_localSettings->value(QStringLiteral("geometry"), QVariant()).toByteArray();
        if (!geometry.isEmpty())
            restoreGeometry(geometry);
    }

    initLayouts();
    refreshActionList();
    PluginManagerInterface* plugins = app ? app->plugins() : nullptr;
    if (QObject* scripts = plugins ? plugins->object(QStringLiteral("ScriptCore")) : nullptr)
        connect(scripts, SIGNAL(scriptListChanged()), this, SLOT(refreshActionList()));
    refreshEmapList();
    refreshViewList();
    refreshDeviceList();
    // Filled at once, not only at the next change of the selection.
    setDeviceInfo(m_devicesBox->selectedObject());

    connect(m_devicesBox, &QXmlComboBox::currentItemChanged, this, &QToolboxView::setDeviceInfo);
    connect(m_devicesWidget, &QXmlTreeWidget::contextMenuRequested, this, &QToolboxView::contextMenuForItem);
    connect(m_actionsWidget, &QTreeWidget::itemDoubleClicked, this, &QToolboxView::runActionItem);
    if (auto* windows = app ? dynamic_cast<QObject*>(app->windows()) : nullptr)
        connect(windows, SIGNAL(currentViewChanged(QString, QString)), this, SLOT(onViewChanged()));
    if (auto* admin = app ? dynamic_cast<QObject*>(app->admin()) : nullptr)
        connect(admin, SIGNAL(loginChanged(bool)), this, SLOT(onLoginChanged(bool)));
    if (auto* emaps = app ? dynamic_cast<QObject*>(app->emaps()) : nullptr)
        connect(emaps, SIGNAL(emapTreeChanged()), this, SLOT(refreshEmapList()));

    if (IfDeviceManager* devices = devicesOf(app))
        m_callback->connect(devices->notifier(), this, &QToolboxView::onDevicesChanged);
    setDragEnabled(isAdministrator());
    onViewChanged();
}

QToolboxView::~QToolboxView()
{
    m_callback.reset();
    if (m_localSettings && isWindow())
        m_localSettings->setValue(QStringLiteral("geometry"), saveGeometry());
}

ViewFactoryInterface* QToolboxView::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QToolboxView>(root, flags);
}

void QToolboxView::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QToolboxView"));
    resize(524, 576);
    setWindowTitle(tr("User Interface Toolbox"));
    auto* top = new QVBoxLayout(this);
    top->setObjectName(QStringLiteral("verticalLayout_3"));
    top->setSpacing(6);
    top->setContentsMargins(11, 11, 11, 11);

    m_descLabel = new QLabel(tr("Drag elements on layout or emap >>"), this);
    m_descLabel->setObjectName(QStringLiteral("descLabel"));
    m_descLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QFont font = m_descLabel->font();
    font.setPointSize(10);
    font.setBold(false);
    font.setWeight(50);
    m_descLabel->setFont(font);
    m_descLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_descLabel->setMargin(5);
    top->addWidget(m_descLabel);

    m_tabWidget = new QTabWidgetEx(this);
    m_tabWidget->setObjectName(QStringLiteral("tabWidget"));
    m_tabWidget->setTabPosition(QTabWidget::North);
    m_tabWidget->setIconSize(QSize(24, 24));
    m_tabWidget->setMovable(false);
    top->addWidget(m_tabWidget);

    auto* devicesTab = new QWidget();
    devicesTab->setObjectName(QStringLiteral("devicesTab"));
    auto* devicesLayout = new QVBoxLayout(devicesTab);
    devicesLayout->setObjectName(QStringLiteral("verticalLayout"));
    devicesLayout->setSpacing(6);
    devicesLayout->setContentsMargins(1, 5, 1, 1);
    auto* chooser = new QHBoxLayout();
    chooser->setObjectName(QStringLiteral("horizontalLayout_2"));
    chooser->setSpacing(6);
    auto* label = new QLabel(tr("Choose server :"), devicesTab);
    label->setObjectName(QStringLiteral("label"));
    label->setIndent(5);
    chooser->addWidget(label);
    m_devicesBox = new QXmlComboBox(devicesTab);
    m_devicesBox->setObjectName(QStringLiteral("devicesBox"));
    m_devicesBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    chooser->addWidget(m_devicesBox);
    devicesLayout->addLayout(chooser);
    m_devicesWidget = new QDeviceTreeWidget(devicesTab, nullptr, QContextData());
    m_devicesWidget->setObjectName(QStringLiteral("devicesWidget"));
    m_devicesWidget->setHeaderLabel(QStringLiteral("1"));
    m_devicesWidget->setHeaderHidden(true);
    devicesLayout->addWidget(m_devicesWidget, 1);
    m_tabWidget->addTab(devicesTab, QIcon(QStringLiteral(":/icons/server.png")), tr("Servers"));

    auto* viewsTab = new QWidget();
    viewsTab->setObjectName(QStringLiteral("viewsTab"));
    auto* viewsLayout = new QGridLayout(viewsTab);
    viewsLayout->setObjectName(QStringLiteral("gridLayout"));
    viewsLayout->setSpacing(6);
    viewsLayout->setContentsMargins(2, 2, 2, 2);
    m_viewsWidget = makeTree(viewsTab, "viewsWidget");
    viewsLayout->addWidget(m_viewsWidget, 0, 0);
    m_tabWidget->addTab(viewsTab, QIcon(QStringLiteral(":/icons/window_top.png")), tr("Views"));

    auto* emapTab = new QWidget();
    emapTab->setObjectName(QStringLiteral("emapTab"));
    auto* emapLayout = new QHBoxLayout(emapTab);
    emapLayout->setObjectName(QStringLiteral("horizontalLayout"));
    emapLayout->setSpacing(6);
    emapLayout->setContentsMargins(2, 2, 2, 2);
    m_emapsWidget = makeTree(emapTab, "emapsWidget");
    emapLayout->addWidget(m_emapsWidget);
    m_tabWidget->addTab(emapTab, QIcon(QStringLiteral(":/icons/emap.png")), tr("E-maps"));

    auto* actionsTab = new QWidget();
    actionsTab->setObjectName(QStringLiteral("actionsTab"));
    auto* actionsLayout = new QVBoxLayout(actionsTab);
    actionsLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    actionsLayout->setSpacing(2);
    actionsLayout->setContentsMargins(2, 2, 2, 2);
    m_actionsWidget = makeTree(actionsTab, "actionsWidget");
    actionsLayout->addWidget(m_actionsWidget);
    m_tabWidget->addTab(actionsTab, QIcon(QStringLiteral(":/icons/output_check_box.png")), tr("Actions"));

    auto* layoutsTab = new QWidget();
    layoutsTab->setObjectName(QStringLiteral("layoutsTab"));
    auto* layoutsOuter = new QVBoxLayout(layoutsTab);
    layoutsOuter->setObjectName(QStringLiteral("verticalLayout_5"));
    layoutsOuter->setSpacing(6);
    layoutsOuter->setContentsMargins(2, 2, 2, 2);
    m_layoutsLayout = new QVBoxLayout();
    m_layoutsLayout->setObjectName(QStringLiteral("layoutsLayout"));
    m_layoutsLayout->setSpacing(6);
    layoutsOuter->addLayout(m_layoutsLayout);
    m_tabWidget->addTab(layoutsTab, QIcon(QStringLiteral(":/icons/layout.png")), tr("Layouts"));
    m_tabWidget->setCurrentIndex(0);
}

bool QToolboxView::isAdministrator() const
{
    AdminManagerInterface* admin = m_app ? m_app->admin() : nullptr;
    return admin && admin->isLoggedIn();
}

void QToolboxView::initLayouts()
{
    const QString group = QStringLiteral("GridLayoutManager");
    m_layoutManager = new QGridLayoutManagerView(m_app, group,
        m_localSettings ? m_localSettings->subgroup(group) : nullptr,
        m_globalSettings ? m_globalSettings->subgroup(group) : nullptr, m_context.data(), this);
    m_layoutsLayout->addWidget(m_layoutManager);
}

void QToolboxView::refreshActionList()
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("item"));
    document.appendChild(root);
    if (ActionManagerInterface* actions = m_app ? m_app->actions() : nullptr)
        actions->listActions(root, QString(), ToolboxFlag);
    m_actionsWidget->setContent(root, false);
    m_actionsWidget->expandAll();
}

void QToolboxView::runActionItem(QTreeWidgetItem* item)
{
    // Category rows name no factory: the action manager makes nothing of them.
    const auto* row = item && item->type() == QXmlTreeWidgetItem::Type ? static_cast<QXmlTreeWidgetItem*>(item) : nullptr;
    ActionManagerInterface* actions = m_app ? m_app->actions() : nullptr;
    if (row && actions && !row->object().isEmpty())
        actions->invokeAction(row->object());
}

void QToolboxView::refreshViewList()
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("item"));
    document.appendChild(root);
    if (ViewManagerInterface* views = m_app ? m_app->views() : nullptr)
        views->listViews(root, QString(), ToolboxFlag);
    m_viewsWidget->setContent(root, false);
    m_viewsWidget->expandAll();
}

void QToolboxView::refreshEmapList()
{
    EmapManagerInterface* emaps = m_app ? m_app->emaps() : nullptr;
    const QDomElement root = emaps ? emaps->emapTree() : QDomElement();
    if (root.isNull())
        m_emapsWidget->clear();
    else
        m_emapsWidget->setContent(root, true);
    m_emapsWidget->expandAll();
}

void QToolboxView::refreshDeviceList()
{
    QString selected = m_devicesBox->selectedObject();
    if (selected.isEmpty() && m_app && m_app->current())
        selected = m_app->current()->device();
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("item"));
    document.appendChild(root);
    if (IfDeviceManager* devices = devicesOf(m_app))
        devices->deviceList(QString(), root);
    m_devicesBox->setContent(root, true, false);
    m_devicesBox->setSelectedObject(selected);
}

void QToolboxView::setDeviceInfo(const QString& device)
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
    m_devicesWidget->refreshDevices(info.get(), m_context.archNumber());
}

void QToolboxView::onDevicesChanged(IfDeviceInfo* device, int flags)
{
    if (flags & (DescriptionChanged | DeviceAdded | OnlineChanged)) {
        refreshDeviceList();
        return;
    }
    if ((flags & ItemsChanged) && device && device->id() == m_devicesBox->selectedObject())
        m_devicesWidget->refreshDevices(device, m_context.archNumber());
}

QStringList QToolboxView::menuEntries() const
{
    if (!isAdministrator())
        return {};
    return { tr("Change icon...") };
}

void QToolboxView::contextMenuForItem(const QString& object)
{
    const QStringList entries = menuEntries();
    if (entries.isEmpty())
        return;
    IconManagerInterface* icons = m_app->icons();
    QMenu menu(this);
    QAction* change = menu.addAction(icons ? icons->icon(QStringLiteral("icon"), 0, 0) : QIcon(), entries.at(0));
    if (QModalLoops::execMenu(&menu, QCursor::pos()) == change)
        changeItemIcon(object);
}

void QToolboxView::changeItemIcon(const QString& object)
{
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    if (icons) {
        QGetIconDialog dialog(icons, this, object);
        if (QModalLoops::execDialog(&dialog) == QDialog::Accepted) {
            if (GridLayoutManagerInterface* layouts = m_app->layouts())
                layouts->setIcon(object, dialog.iconName());
        }
    }
    setDeviceInfo(m_devicesBox->selectedObject());
}

void QToolboxView::resizeEvent(QResizeEvent* event)
{
    QViewWidget::resizeEvent(event);
    placeTabs();
}

void QToolboxView::placeTabs()
{
    QTabBar* bar = m_tabWidget->tabBar();
    const bool north = m_tabWidget->tabPosition() == QTabWidget::North;
    // The tab row's whole length, however the tabs stand now.
    const int length = north ? bar->sizeHint().width() : bar->sizeHint().height();
    const QMargins m = layout() ? layout()->contentsMargins() : QMargins();
    const QTabWidget::TabPosition wanted
        = length > width() - m.left() - m.right() ? QTabWidget::West : QTabWidget::North;
    if (wanted != m_tabWidget->tabPosition())
        m_tabWidget->setTabPosition(wanted);
}

void QToolboxView::onLoginChanged(bool enabled) { setDragEnabled(enabled); }

void QToolboxView::setDragEnabled(bool enabled)
{
    m_actionsWidget->setDragEnabled(enabled);
    m_devicesWidget->setDragEnabled(enabled);
    m_viewsWidget->setDragEnabled(enabled);
    m_emapsWidget->setDragEnabled(enabled);
    m_tabWidget->tabBar()->setVisible(enabled);
    m_tabWidget->setCurrentIndex(0);
}

void QToolboxView::onViewChanged()
{
    WindowManagerInterface* windows = m_app ? m_app->windows() : nullptr;
    if (!windows)
        return;
    const QString window = windows->current();
    if (window.isEmpty())
        return;
    WindowStateInterface* state = windows->windowState(window);
    const QString view = state ? state->view() : QString();
    if (view.isEmpty())
        return;
    const QStringList sections = view.split(QLatin1Char('.'));
    if (sections.size() < 2)
        return;
    m_devicesBox->setSelectedObject(sections.mid(sections.size() - 2).join(QLatin1Char('.')));
}

QToolboxViewAction::QToolboxViewAction(QHux* root, QObject* parent)
    : QAction(parent)
    , m_root(root)
{
    setText(tr("Configuration tools ..."));
    if (m_root && m_root->icons())
        setIcon(m_root->icons()->icon(QStringLiteral("tools"), 0, 0));
    AdminManagerInterface* admin = m_root ? m_root->admin() : nullptr;
    setVisible(admin && admin->isLoggedIn());
    if (auto* object = dynamic_cast<QObject*>(admin))
        connect(object, SIGNAL(loginChanged(bool)), this, SLOT(setVisible(bool)));
    connect(this, &QAction::triggered, this, &QToolboxViewAction::showObjectsView);
}

void QToolboxViewAction::showObjectsView()
{
    QWidget* toolbox = m_root ? m_root->toolboxWindow() : nullptr;
    if (!toolbox)
        return;
    toolbox->showNormal();
    toolbox->activateWindow();
}
