#include "qlprliveview.h"

#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "lpr/qlprmessages.h"
#include "qlprdetailswidget.h"
#include "qlprtreewidget.h"

#include <QtCore/QDateTime>
#include <QtGui/QCursor>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>

namespace {

QLprLiveView::Clock& clockHook()
{
    static QLprLiveView::Clock clock;
    return clock;
}

qint64 now() { return clockHook() ? clockHook()() : QDateTime::currentMSecsSinceEpoch(); }

} // namespace

void QLprLiveView::setClock(Clock clock) { clockHook() = std::move(clock); }

QLprLiveView::QLprLiveView(HuxInterface* app, const QString&, LocalSettingsInterface* settings,
    GlobalSettingsInterface* second, const QContextData&, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_callbacks(new QCoreCallback(app ? app->guiThread() : nullptr))
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QLprLiveView"));
    resize(535, 458);
    setWindowTitle(QStringLiteral("Form"));
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    m_details = new QLprDetailsWidget(this);
    m_details->setObjectName(QStringLiteral("detailsWidget"));
    grid->addWidget(m_details, 0, 1, 2, 1);
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("widget"));
    auto* row = new QHBoxLayout(bar);
    row->setObjectName(QStringLiteral("horizontalLayout_2"));
    row->setContentsMargins(0, 0, 0, 0);
    m_menu = new QPushButton(QIcon(QStringLiteral(":/icons/edit.png")), QString(), bar);
    m_menu->setObjectName(QStringLiteral("menuPushButton"));
    row->addWidget(m_menu);
    row->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_clear = new QPushButton(tr("Clear "), bar);
    m_clear->setObjectName(QStringLiteral("clearPushButton"));
    row->addWidget(m_clear);
    grid->addWidget(bar, 0, 0);
    m_tree = new QLprTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("treeWidget"));
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setAlternatingRowColors(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setItemsExpandable(false);
    m_tree->setExpandsOnDoubleClick(false);
    m_tree->header()->setStretchLastSection(true);
    grid->addWidget(m_tree, 1, 0);
    grid->setColumnStretch(0, 1);
    m_tree->setObjectName(QStringLiteral("LprView"));

    if (!settings && app && app->settings())
        settings = app->settings()->localSettings(QStringLiteral("LprLiveView"));
    if (settings)
        settings->setParent(this);
    m_settings = settings;
    delete second;

    m_tree->init(app, m_settings);
    m_details->init(app, nullptr);

    if (QObject* current = app ? dynamic_cast<QObject*>(app->current()) : nullptr)
        connect(current, SIGNAL(deviceChanged()), this, SLOT(connectEventsCallback()));
    connectEventsCallback();
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &QLprLiveView::treeItemChanged);
    connect(m_details, &QLprDetailsWidget::personListChanged, this, &QLprLiveView::refreshContents);
    connect(m_clear, &QPushButton::clicked, m_tree, &QTreeWidget::clear);
    connect(m_menu, &QPushButton::clicked, this, &QLprLiveView::showConfigMenu);
    if (!(m_settings ? m_settings->value(QStringLiteral("details"), false).toBool() : false))
        showHideDetails();
}

QLprLiveView::~QLprLiveView()
{
    m_callbacks->disconnectAll();
    cancelQuery();
    release();
}

void QLprLiveView::release()
{
    if (m_device)
        m_device->release();
    if (m_proxy)
        m_proxy->release();
    m_device = nullptr;
    m_proxy = nullptr;
}

void QLprLiveView::cancelQuery()
{
    if (!m_query)
        return;
    m_callbacks->disconnect(m_query->notifier());
    m_query->cancel();
    m_query->release();
    m_query = nullptr;
}

void QLprLiveView::connectEventsCallback()
{
    m_callbacks->disconnectAll();
    cancelQuery();
    release();
    CurrentItemInterface* current = m_app ? m_app->current() : nullptr;
    const QString deviceId = current ? current->device() : QString();
    m_tree->clear();
    m_tree->setDevice(deviceId);
    m_details->setDevice(deviceId);
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfDeviceInfo* device = nullptr;
    if (deviceId.isEmpty() || !core || !core->devices() || !core->devices()->device(deviceId, &device) || !device)
        return;
    m_device = device;
    IfObjectProxy* proxy = nullptr;
    if (!core->objects() || !core->objects()->object(device->configItemObject(QStringLiteral("object.lpr")), &proxy)
        || !proxy)
        return;
    m_proxy = proxy;
    m_callbacks->connect(m_proxy->messageNotify(), this, &QLprLiveView::eventsCallback);
}

void QLprLiveView::eventsCallback(IfUnknownObject* message, int)
{
    IfLprEventNotify* notify = nullptr;
    if (!message || !message->queryInterface(IfLprEventNotify::IID, reinterpret_cast<void**>(&notify)) || !notify)
        return;
    const QLprEvent event = notify->data().event;
    notify->release();
    if (m_tree->topLevelItemCount() > MaxRows - 1)
        delete m_tree->takeTopLevelItem(0);
    m_tree->addEvent(event, true);
    m_tree->resizeColumns();
}

void QLprLiveView::refreshContents()
{
    const int n = m_tree->topLevelItemCount();
    m_tree->clear();
    if (m_query || !m_proxy)
        return;
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfLprQuery* query = nullptr;
    if (!core || !core->ioManager() || !core->ioManager()->create(&query) || !query)
        return;
    m_query = query;
    m_callbacks->connectEmpty(query->notifier(), this, &QLprLiveView::queryFinished);
    QLprQueryReq& req = query->req();
    req = QLprQueryReq();
    req.limit = n == 0 ? MaxRows : qMin(n, MaxRows);
    req.status = -1;
    req.sortDesc = true;
    const qint64 t = now();
    req.time1 = t - 10800000;
    req.time2 = t + 3600000;
    req.plateImg = true;
    req.screenshots = false;
    m_proxy->send(query);
}

void QLprLiveView::queryFinished()
{
    if (!m_query)
        return;
    if (m_query->isSuccess()) {
        const QList<QLprEvent> events = m_query->res().events;
        for (int i = events.size() - 1; i >= 0; --i)
            m_tree->addEvent(events.at(i), i == 0);
        m_tree->resizeColumns();
    }
    cancelQuery();
}

void QLprLiveView::treeItemChanged(QTreeWidgetItem* current)
{
    if (!current || !isVisible())
        return;
    const QLprEvent event = m_tree->eventFromItem(current);
    m_details->setEvent(event);
    if (m_tree->hasFocus() && m_device && m_app && m_app->current())
        m_app->current()->setVideoChannel(m_device->channelObject(QStringLiteral("video"), event.source, -1));
}

void QLprLiveView::showConfigMenu()
{
    QMenu menu(this);
    menu.addAction(tr("Show details"), this, &QLprLiveView::showHideDetails);
    menu.addActions(m_tree->actions());
    menu.addSeparator();
    menu.addAction(tr("Refresh"), this, &QLprLiveView::refreshContents);
    menu.exec(QCursor::pos());
}

void QLprLiveView::showHideDetails()
{
    const bool visible = m_details->isHidden();
    m_details->setVisible(visible);
    if (m_settings)
        m_settings->setValue(QStringLiteral("details"), visible);
}
