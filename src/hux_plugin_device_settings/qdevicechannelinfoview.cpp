#include "qdevicechannelinfoview.h"
#include "qobjectviewpoll.h"

#include "devices/qconfigiteminfo.h"
#include "devices/qlinkedviewobject.h"
#include "devicesettings/qdevicesettingsmessages.h"
#include "ifapp.h"
#include "interfaces/connectionmanagerinterface.h"
#include "interfaces/emapmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifdevicesettings.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/personsplugininterface.h"
#include "interfaces/pluginmanagerinterface.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "interfaces/windowmanagerinterface.h"
#include "qassert.h"
#include "qhuxutils.h"
#include "widgets/qpersonssimplelistwidget.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTabWidget>

namespace {

const QString WindowName = QStringLiteral("deviceChannelInfoView");

QString text(const char* source) { return QCoreApplication::translate("QDeviceChannelInfoView", source); }

QIcon icon(HuxInterface* app, const QString& name)
{
    IconManagerInterface* icons = app ? app->icons() : nullptr;
    return icons ? icons->icon(name) : QIcon();
}

QPlainTextEdit* descriptionEdit(const char* name, QWidget* parent)
{
    auto* edit = new QPlainTextEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(true);
    edit->setFrameShape(QFrame::NoFrame);
    return edit;
}

} // namespace

QDeviceChannelInfoView::QDeviceChannelInfoView(HuxInterface* app, const QString& viewName,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData& context,
    QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_context(context)
{
    buildForm();
    m_objectName = viewObjectName(viewName);
    m_channel = QChannelInfo(m_objectName);
    if (m_channel.isValid()) {
        m_channel.archive = false;
        m_channel.archiveIndex = 0;
    }
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose);
    m_persons->setEditable(false);
    m_persons->hide();
    m_localSettings = localSettings;
    if (!m_localSettings && app && app->settings())
        m_localSettings = app->settings()->localSettings(QStringLiteral("DeviceChannelInfoView"));
    if (Q_ASSERTL(m_localSettings))
        m_localSettings->setParent(this);
    delete globalSettings;
    m_context.setValue(QStringLiteral("window"), WindowName);
    m_context.setValue(QStringLiteral("winnum"), 0);
    m_context.setValue(QStringLiteral("archmode"), 0);
    m_context.setValue(QStringLiteral("archnum"), QVariant());
    m_context.setValue(QStringLiteral("showContextMenu"), false);
    m_context.setValue(QStringLiteral("showCameraToolbar"), false);
    m_context.setValue(QStringLiteral("showChannel"), m_channel.isValid() ? m_channel.name() : m_objectName);
    buildTabs();
    ConnectionManagerInterface* connection = app ? app->connection() : nullptr;
    if (auto* object = dynamic_cast<QObject*>(connection)) {
        if (object->metaObject()->indexOfSignal("saveSettings()") >= 0)
            Q_VERIFY(connect(object, SIGNAL(saveSettings()), SLOT(closeWindow())));
    }
    if (m_localSettings) {
        const QByteArray geometry = m_localSettings->value(QStringLiteral("geometry")).toByteArray();
        if (!geometry.isEmpty()) {
            restoreGeometry(geometry);
            // A stored place on a monitor that is gone would open the window off every screen.
            QHuxUtils::fitToScreen(this);
        }
    }
}

QDeviceChannelInfoView::~QDeviceChannelInfoView()
{
    if (Q_ASSERTL(m_localSettings))
        m_localSettings->setValue(QStringLiteral("geometry"), saveGeometry());
    if (m_deviceSettings)
        m_deviceSettings->release();
}

void QDeviceChannelInfoView::buildForm()
{
    setObjectName(QStringLiteral("QDeviceChannelInfoView"));
    resize(709, 650);
    setWindowTitle(text("Channel information"));
    auto* grid = new QGridLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabWidget"));
    m_tabs->setIconSize(QSize(24, 24));
    grid->addWidget(m_tabs, 0, 0);
    m_info = new QWidget(m_tabs);
    m_info->setObjectName(QStringLiteral("tabDescription"));
    auto* info = new QGridLayout(m_info);
    info->setSpacing(5);
    info->setContentsMargins(9, 9, 9, 9);
    m_channelDesc = descriptionEdit("channelDescTextEdit", m_info);
    info->addWidget(m_channelDesc, 0, 0);
    m_deviceDesc = descriptionEdit("deviceDescTextEdit", m_info);
    m_deviceDesc->setMaximumHeight(100);
    info->addWidget(m_deviceDesc, 1, 0);
    m_persons = new QPersonsSimpleListWidget(m_info);
    m_persons->setObjectName(QStringLiteral("personsWidget"));
    m_persons->setMaximumHeight(100);
    info->addWidget(m_persons, 2, 0);
    m_tabs->addTab(m_info, QIcon(QStringLiteral(":/icons/info.png")), text("Information"));
}

void QDeviceChannelInfoView::buildTabs()
{
    if (m_channel.isValid()) {
        setWindowIcon(icon(m_app, m_objectName));
        IfApp* core = m_app ? m_app->core() : nullptr;
        if (core && core->devices()) {
            const QString title = core->devices()->channelName(m_objectName);
            if (!title.isEmpty())
                setWindowTitle(title);
        }
        const QConfigItemInfo settingsInfo(QStringLiteral("settings"), m_channel.device);
        if (!core || !core->objects()
            || !Q_VERIFY(m_app->core()->objects()->object(settingsInfo.name(), &m_deviceSettings)))
            m_deviceSettings = nullptr;
        fillDescriptions();
        const QString view = m_context.value(QStringLiteral("view")).toString();
        if (view == QLatin1String("video"))
            addPreviewTab();
        else if (view == QLatin1String("emap"))
            addEmapTab();
        addEventsTab();
    } else {
        addPreviewTab();
    }
    if (m_tabs->count() > 0)
        m_tabs->setCurrentIndex(0);
}

void QDeviceChannelInfoView::fillDescriptions()
{
    if (!m_channel.isValid()) {
        m_channelDesc->hide();
        m_deviceDesc->hide();
        return;
    }
    QDeviceSettingsChannelData channel;
    if (m_deviceSettings) {
        IfDeviceSettingsForChannel* msg = nullptr;
        if (Q_VERIFY(m_deviceSettings->channelData(m_channel.type, m_channel.number, &msg) && msg))
            channel = msg->data();
        if (msg)
            msg->release();
    }
    m_channelDesc->setPlainText(!channel.description.isEmpty()
            ? channel.description
            : text("There is no additional information for this element.") + QStringLiteral("\r\n")
                + text("To add a description go to 'Additional information' tab in this element configuration."));
    m_channelDesc->show();
    QDeviceSettingsGeneralData general;
    if (m_deviceSettings) {
        IfDeviceSettingsGeneral* msg = nullptr;
        if (Q_VERIFY(m_deviceSettings->data(QStringLiteral("settings"), &msg) && msg))
            general = msg->data();
        if (msg)
            msg->release();
    }
    m_deviceDesc->setPlainText(!general.description.isEmpty()
            ? general.description
            : text("There is no additional information for this DVR.") + QStringLiteral("\r\n")
                + text("To add a description go to 'Additional information' tab in DVR configuration."));
    m_deviceDesc->show();
    PluginManagerInterface* plugins = m_app ? m_app->plugins() : nullptr;
    auto* persons = qobject_cast<PersonsPluginInterface*>(plugins ? plugins->object(QStringLiteral("Persons")) : nullptr);
    if (PersonControllerInterface* controller = persons ? persons->controller(m_channel.device) : nullptr)
        m_persons->initialize(controller, channel.persons, 3);
}

QWidget* QDeviceChannelInfoView::hint(const QString& message)
{
    auto* label = new QLabel(message, this);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

void QDeviceChannelInfoView::addPreviewTab()
{
    ViewManagerInterface* views = m_app ? m_app->views() : nullptr;
    const QString linked = QCoreUtils::linkedViewObject(m_app ? m_app->core() : nullptr, m_objectName);
    if (!linked.isEmpty()) {
        QWidget* main = views ? views->createView(this, QStringLiteral("WindowMainView"), nullptr, nullptr,
                                    m_context.data())
                              : nullptr;
        if (main) {
            m_tabs->insertTab(0, main, icon(m_app, QStringLiteral("view")), text("Preview"));
            WindowManagerInterface* windows = m_app->windows();
            if (WindowStateInterface* state = windows ? windows->windowState(WindowName) : nullptr)
                state->setView(linked);
        }
        return;
    }
    if (views && !m_objectName.isEmpty() && views->hasFactory(m_objectName)) {
        if (QWidget* view = views->createView(this, m_objectName, nullptr, nullptr, m_context.data()))
            m_tabs->insertTab(0, view, icon(m_app, views->viewIcon(m_objectName)), views->viewText(m_objectName));
        return;
    }
    m_tabs->insertTab(0,
        hint(text("There is no linked layout or camera for this element.") + QStringLiteral("\r\n")
            + text("To assign a camera or a layout go to this element configuration and choose 'Additional "
                   "information' tab.")),
        icon(m_app, QStringLiteral("view")), text("Video preview"));
}

void QDeviceChannelInfoView::addEmapTab()
{
    EmapManagerInterface* emaps = m_app ? m_app->emaps() : nullptr;
    ViewManagerInterface* views = m_app ? m_app->views() : nullptr;
    const QString emap = emaps ? emaps->emapOfObject(m_objectName) : QString();
    if (!emap.isEmpty()) {
        // A view owns the settings group it is given: the e-map gets a group of its own below the
        // window's, never the window's group itself.
        LocalSettingsInterface* local = m_localSettings ? m_localSettings->subgroup(QStringLiteral("emap")) : nullptr;
        if (QWidget* view = views ? views->createView(this, emap, local, nullptr, m_context.data()) : nullptr)
            m_tabs->insertTab(0, view, icon(m_app, QStringLiteral("emap")), text("Position on e-map"));
        return;
    }
    m_tabs->insertTab(0, hint(text("This element is not placed on any e-map.")), icon(m_app, QStringLiteral("emap")),
        text("Position on e-map"));
}

void QDeviceChannelInfoView::addEventsTab()
{
    m_context.setValue(QStringLiteral("eventsFilterObject"), m_channel.name());
    ViewManagerInterface* views = m_app ? m_app->views() : nullptr;
    const QString name = m_objectName.startsWith(QLatin1String("door.")) ? QStringLiteral("DoorLiveView")
                                                                          : QStringLiteral("DvrEventsLiveView");
    if (QWidget* view = views ? views->createView(this, name, nullptr, nullptr, m_context.data()) : nullptr)
        m_tabs->addTab(view, icon(m_app, QStringLiteral("history")), text("Recent events"));
}

void QDeviceChannelInfoView::closeWindow() { close(); }
