#include "layouts/qlayoutactionstoolbar.h"

#include "interfaces/actionmanagerinterface.h"
#include "interfaces/admininterface.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/gridlayoutmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "ifapp.h"
#include "interfaces/ifdvrcontroller.h"
#include "interfaces/ifpluginmanager.h"
#include "qassert.h"
#include "callbacks/qcorecallbackqueued.h"
#include "qgenericviewfactory.h"
#include "widgets/qxmlcombobox.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/viewmanagerinterface.h"

#include <QtCore/QSignalBlocker>
#include <QtWidgets/QAction>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QToolBar>
#include <QtXml/QDomDocument>

QLayoutActionsToolBar::QLayoutActionsToolBar(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData& context,
    QWidget* parent)
    : QViewWidget(app, name, localSettings, globalSettings, context, parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QLayoutActionsToolBar"));
    resize(1141, 40);
    setMaximumSize(16777215, 40);
    m_outer = new QHBoxLayout(this);
    m_outer->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_outer->setContentsMargins(3, 3, 3, 3);
    m_combo = new QXmlComboBox(this);
    m_combo->setObjectName(QStringLiteral("dvrComboBox"));
    m_combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_outer->addWidget(m_combo);
    m_header = new QHBoxLayout;
    m_header->setObjectName(QStringLiteral("headerLayout"));
    m_header->setSpacing(0);
    m_header->setSizeConstraint(QLayout::SetMinAndMaxSize);
    m_outer->addLayout(m_header, 1);
    setWindowTitle(QString());
    m_callbacks.reset(new QCoreCallback(m_app ? m_app->guiThread() : nullptr));

    IfApp* core = m_app ? m_app->core() : nullptr;
    IfPluginManager* plugins = core ? core->plugins() : nullptr;
    IfDvrController* controller = nullptr;
    // The archive player has no server tree: there the bar stays empty without a word. Where the
    // controller is there, a lookup that fails is a fault.
    if (plugins && plugins->names().contains(QStringLiteral("DvrController"))
        && Q_VERIFYL(plugins->object(QStringLiteral("DvrController"), IfDvrController::IID,
                         reinterpret_cast<void**>(&controller))
            && controller))
        m_controller = controller;

    m_toolBar = new QToolBar(this);
    m_header->addWidget(m_toolBar);
    m_combo->setIconManager(m_app ? m_app->icons() : nullptr);

    if (auto* layouts = m_app ? dynamic_cast<QObject*>(m_app->layouts()) : nullptr)
        connect(layouts, SIGNAL(layoutsForDeviceChanged(QString)), this, SLOT(onLayoutsChanged(QString)));
    if (auto* current = m_app ? dynamic_cast<QObject*>(m_app->current()) : nullptr)
        connect(current, SIGNAL(deviceChanged()), this, SLOT(onDeviceChanged()));
    connect(m_combo, &QXmlComboBox::currentItemChanged, this, &QLayoutActionsToolBar::changeCurrentDevice);
    if (auto* admin = m_app ? dynamic_cast<QObject*>(m_app->admin()) : nullptr)
        connect(admin, SIGNAL(loginChanged(bool)), this, SLOT(onAdminLoginChanged(bool)));
    if (m_controller)
        m_callbacks->connectEmpty(m_controller->listNotifier(), this, &QLayoutActionsToolBar::refreshDvrs);

    refreshDvrs();
    refreshLayouts();
    refreshActions();
    onAdminLoginChanged(m_app && m_app->admin() && m_app->admin()->isLoggedIn());
}

QLayoutActionsToolBar::~QLayoutActionsToolBar()
{
    m_callbacks->disconnectAll();
    delete m_toolArea;
    m_toolArea = nullptr;
}

ViewFactoryInterface* QLayoutActionsToolBar::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QLayoutActionsToolBar>(root, flags);
}

QString QLayoutActionsToolBar::currentDevice() const
{
    CurrentItemInterface* current = m_app ? m_app->current() : nullptr;
    return current ? current->device() : QString();
}

void QLayoutActionsToolBar::refreshDvrs()
{
    m_combo->clear();
    if (!m_controller)
        return;
    QDomDocument document;
    if (!document.setContent(m_controller->tree(1)))
        return;
    m_combo->setContent(document.documentElement(), true, false);
    m_combo->setSelectedObject(currentDevice());
}

void QLayoutActionsToolBar::changeCurrentDevice(QString object)
{
    if (CurrentItemInterface* current = m_app ? m_app->current() : nullptr)
        current->setDevice(object.contains(QLatin1String("group.")) ? QString() : object);
}

void QLayoutActionsToolBar::onDeviceChanged()
{
    {
        const QSignalBlocker blocker(m_combo);
        const QString device = currentDevice();
        if (device.isEmpty()) {
            if (!m_combo->selectedObject().contains(QLatin1String("group.")))
                m_combo->setSelectedObject(QStringLiteral("group.root"));
        } else {
            m_combo->setSelectedObject(device);
        }
    }
    refreshLayouts();
    refreshActions();
}

void QLayoutActionsToolBar::onLayoutsChanged(QString deviceId)
{
    if (deviceId == currentDevice())
        refreshLayouts();
}

void QLayoutActionsToolBar::refreshLayouts()
{
    const QList<QAction*> old = m_toolBar->actions();
    m_toolBar->clear();
    qDeleteAll(old);
    const QString device = currentDevice();
    GridLayoutManagerInterface* layouts = m_app ? m_app->layouts() : nullptr;
    ActionManagerInterface* actions = m_app ? m_app->actions() : nullptr;
    if (!device.isEmpty() && layouts && actions) {
        QDomDocument document;
        QDomNode root = document.appendChild(document.createElement(QStringLiteral("root")));
        layouts->appendDeviceLayouts(device, root);
        const QDomElement server = root.firstChildElement();
        for (QDomElement e = server.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            if (QAction* action = actions->createAction(m_toolBar, e.attribute(QStringLiteral("object")), context().data()))
                m_toolBar->addAction(action);
        }
    }
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

void QLayoutActionsToolBar::refreshActions()
{
    delete m_toolArea;
    m_toolArea = nullptr;
    const QString device = currentDevice();
    if (!device.startsWith(QLatin1String("kols.")) || !m_app || !m_app->views() || !m_app->settings())
        return;
    const QString name = QString(device + QStringLiteral("_ToolArea")).replace(QLatin1Char('.'), QLatin1Char('_'));
    SettingsManagerInterface* settings = m_app->settings();
    m_toolArea = m_app->views()->createView(this, QStringLiteral("ToolAreaView"), settings->localSettings(name),
        settings->globalSettings(name), context().data());
    if (!m_toolArea)
        return;
    m_toolArea->setFixedWidth(200);
    m_header->insertWidget(m_header->indexOf(m_toolBar) + 1, m_toolArea);
    onAdminLoginChanged(m_app->admin() && m_app->admin()->isLoggedIn());
}

void QLayoutActionsToolBar::onAdminLoginChanged(bool loggedIn)
{
    if (!m_toolArea)
        return;
    if (loggedIn)
        m_toolArea->show();
    else if (m_toolArea->actions().isEmpty())
        m_toolArea->hide();
}
