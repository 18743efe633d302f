#include "qlpreventpane.h"

#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackdirect.h"
#include "callbacks/qcorecallbackqueued.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "qlprdetailswidget.h"
#include "qlprtreewidget.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>

QLprEventPane::QLprEventPane(HuxInterface* app, QLprTreeWidget* tree, QLprDetailsWidget* details)
    : m_app(app)
    , m_tree(tree)
    , m_details(details)
    , m_binding(app)
    , m_callbacks(new QCoreCallback(app ? app->guiThread() : nullptr))
{
}

QLprEventPane::~QLprEventPane()
{
    cancelQuery();
    m_binding.release();
}

QGridLayout* QLprEventPane::startForm(QWidget* view, const QString& name, int width, int height)
{
    if (view->objectName().isEmpty())
        view->setObjectName(name);
    view->resize(width, height);
    auto* grid = new QGridLayout(view);
    grid->setObjectName(QStringLiteral("gridLayout"));
    return grid;
}

QPushButton* QLprEventPane::addMenuButton(QWidget* parent, QHBoxLayout* row)
{
    auto* menu = new QPushButton(QIcon(QStringLiteral(":/icons/edit.png")), QString(), parent);
    menu->setObjectName(QStringLiteral("menuPushButton"));
    row->addWidget(menu);
    row->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    return menu;
}

LocalSettingsInterface* QLprEventPane::settings(
    HuxInterface* app, LocalSettingsInterface* given, const QString& group)
{
    if (!given && app && app->settings())
        return app->settings()->localSettings(group);
    return given;
}

bool QLprEventPane::detailsKept() const
{
    return m_settings ? m_settings->value(QStringLiteral("details"), false).toBool() : false;
}

void QLprEventPane::toggleDetails()
{
    const bool visible = m_details->isHidden();
    m_details->setVisible(visible);
    if (m_settings)
        m_settings->setValue(QStringLiteral("details"), visible);
}

void QLprEventPane::setDevice(const QString& deviceId, EventHandler onEvent)
{
    cancelQuery();
    m_binding.release();
    m_onEvent = std::move(onEvent);
    m_tree->clear();
    m_tree->setDevice(deviceId);
    m_details->setDevice(deviceId);
    if (m_binding.bind(deviceId, QStringLiteral("object.lpr")) != QDeviceBinding::Bound)
        return;
    m_binding.listen([this](IfUnknownObject* message) {
        // The object announces more than plates.
        const QIfPtr<IfLprEventNotify> notify = qCallbackSender<IfLprEventNotify>(message);
        if (!notify)
            return;
        const QLprEvent event = notify->data().event;
        if (m_onEvent)
            m_onEvent(event);
    });
}

IfLprQuery* QLprEventPane::createQuery(std::function<void()> onFinished)
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfLprQuery* query = nullptr;
    if (!m_binding.proxy() || !core || !core->ioManager() || !core->ioManager()->create(&query) || !query)
        return nullptr;
    m_query = QIfPtr<IfLprQuery>::adopt(query);
    m_onFinished = std::move(onFinished);
    m_callbacks->connectEmpty(query->notifier(), this, &QLprEventPane::queryFinished);
    return query;
}

void QLprEventPane::sendQuery()
{
    if (m_query && m_binding.proxy())
        m_binding.proxy()->send(m_query.get());
}

void QLprEventPane::queryFinished()
{
    if (m_query && m_onFinished)
        m_onFinished();
}

void QLprEventPane::cancelQuery()
{
    if (const QIfPtr<IfLprQuery> query = std::move(m_query)) {
        m_callbacks->disconnect(query->notifier());
        query->cancel();
    }
}

void QLprEventPane::showItem(QTreeWidgetItem* item)
{
    const QLprEvent event = m_tree->eventFromItem(item);
    m_details->setEvent(event);
    IfDeviceInfo* device = m_binding.device();
    if (m_tree->hasFocus() && device && m_app && m_app->current())
        m_app->current()->setVideoChannel(device->channelObject(QStringLiteral("video"), event.source, -1));
}
