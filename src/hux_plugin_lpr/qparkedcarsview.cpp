#include "qparkedcarsview.h"

#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/cmdlineinterface.h"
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
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>

namespace {

QParkedCarsView::Clock& clockHook()
{
    static QParkedCarsView::Clock clock;
    return clock;
}

int& refreshInterval()
{
    static int ms = QParkedCarsView::DefaultRefreshMs;
    return ms;
}

qint64 now() { return clockHook() ? clockHook()() : QDateTime::currentMSecsSinceEpoch(); }

} // namespace

void QParkedCarsView::setClock(Clock clock) { clockHook() = std::move(clock); }
void QParkedCarsView::setRefreshInterval(int ms) { refreshInterval() = ms > 0 ? ms : DefaultRefreshMs; }

QParkedCarsView::QParkedCarsView(HuxInterface* app, const QString&, LocalSettingsInterface* settings,
    GlobalSettingsInterface* second, const QContextData&, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_callbacks(new QCoreCallback(app ? app->guiThread() : nullptr))
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QParkedCarsView"));
    resize(400, 300);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto* row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    m_menu = new QPushButton(QIcon(QStringLiteral(":/icons/edit.png")), QString(), this);
    m_menu->setObjectName(QStringLiteral("menuPushButton"));
    row->addWidget(m_menu);
    row->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addLayout(row, 2, 0, 1, 2);
    m_tree = new QLprTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("treeWidget"));
    grid->addWidget(m_tree, 4, 0);
    m_details = new QLprDetailsWidget(this);
    m_details->setObjectName(QStringLiteral("detailsWidget"));
    grid->addWidget(m_details, 4, 1);

    delete second;
    if (CmdLineInterface* cmdLine = app ? app->cmdLine() : nullptr) {
        bool ok = false;
        const int limit = cmdLine->value(QStringLiteral("parking.carsLimit"), 30).toInt(&ok);
        m_carsLimit = ok ? limit : 30;
        const int minutes = cmdLine->value(QStringLiteral("parking.maxTimeMin"), 1440).toInt(&ok);
        m_maxTimeMin = ok ? minutes : 1440;
    }
    if (!settings && app && app->settings())
        settings = app->settings()->localSettings(QStringLiteral("ParkedCarsView"));
    if (settings) {
        settings->setValue(QStringLiteral("arrived"), false);
        settings->setValue(QStringLiteral("direction"), false);
        settings->setParent(this);
    }
    m_settings = settings;
    m_tree->init(app, m_settings);
    m_tree->setObjectName(QStringLiteral("ParkedCarsView"));
    m_details->init(app, nullptr);

    if (QObject* current = app ? dynamic_cast<QObject*>(app->current()) : nullptr)
        connect(current, SIGNAL(deviceChanged()), this, SLOT(currentDvrChanged()));
    setDevice(app && app->current() ? app->current()->device() : QString());
    refreshContents();
    connect(m_menu, &QPushButton::clicked, this, &QParkedCarsView::showConfigMenu);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &QParkedCarsView::treeItemChanged);
    connect(&m_timer, &QTimer::timeout, this, &QParkedCarsView::refreshContents);
    if (!(m_settings ? m_settings->value(QStringLiteral("details"), false).toBool() : false))
        refreshDetailsVisibility();
}

QParkedCarsView::~QParkedCarsView()
{
    releaseDevice();
    m_timer.stop();
}

void QParkedCarsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refreshContents();
    m_timer.start(refreshInterval());
}

void QParkedCarsView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}

void QParkedCarsView::currentDvrChanged()
{
    setDevice(m_app && m_app->current() ? m_app->current()->device() : QString());
    refreshContents();
}

void QParkedCarsView::cancelQuery()
{
    if (!m_query)
        return;
    m_callbacks->disconnect(m_query->notifier());
    m_query->cancel();
    m_query->release();
    m_query = nullptr;
}

void QParkedCarsView::releaseDevice()
{
    m_callbacks->disconnectAll();
    if (m_device)
        m_device->release();
    if (m_proxy)
        m_proxy->release();
    m_device = nullptr;
    m_proxy = nullptr;
    cancelQuery();
}

void QParkedCarsView::setDevice(const QString& deviceId)
{
    releaseDevice();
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
    m_callbacks->connect(m_proxy->messageNotify(), this, &QParkedCarsView::lprEventReceived);
}

void QParkedCarsView::lprEventReceived(IfUnknownObject* message, int)
{
    IfLprEventNotify* notify = nullptr;
    if (!message || !message->queryInterface(IfLprEventNotify::IID, reinterpret_cast<void**>(&notify)) || !notify)
        return;
    const int direction = notify->data().event.direction;
    notify->release();
    if (direction == 1 || direction == 2)
        refreshContents();
}

void QParkedCarsView::refreshContents()
{
    if (!isVisible() || !m_proxy)
        return;
    cancelQuery();
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfLprQuery* query = nullptr;
    if (!core || !core->ioManager() || !core->ioManager()->create(&query) || !query)
        return;
    m_query = query;
    // Asked again on the view's timer: the log keeps only a changed failure.
    query->setRepeated();
    m_callbacks->connectEmpty(query->notifier(), this, &QParkedCarsView::queryFinished);
    QLprQueryReq& req = query->req();
    // In 64 bits: a large "parking.maxTimeMin" must not wrap the window's start.
    req.time1 = now() - qint64(m_maxTimeMin) * 60000;
    req.time2 = now();
    req.notLeft = true;
    req.limit = m_carsLimit;
    req.sortDesc = true;
    req.plateImg = m_settings ? m_settings->value(QStringLiteral("photo"), true).toBool() : true;
    req.screenshots = false;
    m_proxy->send(query);
}

void QParkedCarsView::queryFinished()
{
    if (!m_query)
        return;
    if (isVisible()) {
        const QLprEvent selected = m_tree->eventFromItem(m_tree->currentItem());
        const bool hadSelection = m_tree->currentItem() != nullptr;
        m_tree->clear();
        if (m_query->isSuccess()) {
            for (const QLprEvent& e : m_query->res().events)
                m_tree->addEvent(
                    e, hadSelection && e.licenceNo == selected.licenceNo && e.time == selected.time);
            m_tree->resizeColumns();
        }
    }
    cancelQuery();
}

void QParkedCarsView::treeItemChanged(QTreeWidgetItem* current, QTreeWidgetItem*)
{
    if (!current)
        return;
    const QLprEvent event = m_tree->eventFromItem(current);
    m_details->setEvent(event);
    if (m_tree->hasFocus() && m_device && m_app && m_app->current())
        m_app->current()->setVideoChannel(m_device->channelObject(QStringLiteral("video"), event.source, -1));
}

void QParkedCarsView::showConfigMenu()
{
    QMenu menu(this);
    menu.addAction(tr("Show details"), this, &QParkedCarsView::refreshDetailsVisibility);
    menu.addAction(tr("Show plate photo"), m_tree, &QLprTreeWidget::showHidePlatePhoto);
    menu.addAction(tr("Show region"), m_tree, &QLprTreeWidget::showHideRegionName);
    menu.exec(QCursor::pos());
}

void QParkedCarsView::refreshDetailsVisibility()
{
    const bool visible = m_details->isHidden();
    m_details->setVisible(visible);
    if (m_settings)
        m_settings->setValue(QStringLiteral("details"), visible);
}
