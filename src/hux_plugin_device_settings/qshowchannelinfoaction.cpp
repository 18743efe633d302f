#include "qshowchannelinfoaction.h"
#include "qobjectviewpoll.h"

#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"
#include "ifapp.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qassert.h"
#include "qdevicechannelinfoview.h"

namespace {

// A layout, or a view the view manager can make: shown in the preview tab.
bool isViewObject(HuxInterface* app, const QString& object)
{
    if (object.startsWith(QLatin1String("layout.")))
        return true;
    ViewManagerInterface* views = app ? app->views() : nullptr;
    return views && !object.isEmpty() && views->hasFactory(object);
}

} // namespace

QShowChannelInfoActionFactory::QShowChannelInfoActionFactory(HuxInterface* app, int flags)
    : m_app(app)
    , m_flags(flags)
{
}

QShowChannelInfoActionFactory::~QShowChannelInfoActionFactory() { delete m_window.data(); }

QAction* QShowChannelInfoActionFactory::create(QObject* parent, const QString& name, const QContextData& context)
{
    const QString object = viewObjectName(name);
    if (QChannelInfo(object).isValid() || isViewObject(m_app, object))
        return new QShowChannelInfoAction(m_app, this, object, context, parent);
    return nullptr;
}

void QShowChannelInfoActionFactory::showInfo(const QString& objectName, const QContextData& context)
{
    // A new request always replaces the open window.
    if (m_window) {
        m_window->deleteLater();
        m_window = nullptr;
    }
    ViewManagerInterface* views = m_app ? m_app->views() : nullptr;
    if (!objectName.isEmpty() && views) {
        SettingsManagerInterface* settings = m_app->settings();
        LocalSettingsInterface* local
            = settings ? settings->localSettings(QStringLiteral("DeviceChannelInfoView")) : nullptr;
        QWidget* view = views->createView(
            nullptr, QStringLiteral("DeviceChannelInfoView.") + objectName, local, nullptr, context);
        m_window = qobject_cast<QDeviceChannelInfoView*>(view);
        if (!m_window)
            delete view;
    }
    if (m_window)
        m_window->show();
}

QShowChannelInfoAction::QShowChannelInfoAction(HuxInterface* app, QShowChannelInfoActionFactory* factory,
    const QString& objectName, const QContextData& context, QObject* parent)
    : QAction(parent)
    , m_app(app)
    , m_factory(factory)
    , m_channelObject(objectName)
    , m_context(context)
    , m_callback(new QCoreCallback(app ? app->guiThread() : nullptr))
    , m_channel(objectName)
{
    Q_ASSERTL(!m_channelObject.isEmpty());
    setText(QStringLiteral("Show information"));
    if (IconManagerInterface* icons = app ? app->icons() : nullptr)
        setIcon(icons->icon(QStringLiteral("info")));
    Q_VERIFYL(connect(this, SIGNAL(triggered()), SLOT(showInfo())));
    if (m_channel.isValid()) {
        IfApp* core = app ? app->core() : nullptr;
        if (core && core->objects() && !core->objects()->object(m_channelObject, &m_proxy))
            m_proxy = nullptr;
        if (m_proxy)
            m_callback->connectEmpty(m_proxy->connectionNotify(), this, &QShowChannelInfoAction::onProxyState);
        onProxyState();
    } else {
        setEnabled(isViewObject(app, m_channelObject));
    }
}

QShowChannelInfoAction::~QShowChannelInfoAction()
{
    m_callback->disconnectAll();
    if (m_proxy)
        m_proxy->release();
}

void QShowChannelInfoAction::onProxyState() { setEnabled(m_proxy && m_proxy->isConnected()); }

void QShowChannelInfoAction::showInfo()
{
    if (!Q_ASSERTL(m_factory))
        return;
    m_factory->showInfo(m_channelObject, m_context.data());
}
