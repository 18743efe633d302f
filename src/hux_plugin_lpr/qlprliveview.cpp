#include "qlprliveview.h"
#include "dialogs/qmodalloops.h"

#include "interfaces/settingsinterface.h"
#include "lpr/qlprmessages.h"
#include "qdevicebinding.h"
#include "qlprdetailswidget.h"
#include "qlpreventpane.h"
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
{
    QGridLayout* grid = QLprEventPane::startForm(this, QStringLiteral("QLprLiveView"), 535, 458);
    setWindowTitle(QStringLiteral("Form"));
    m_details = new QLprDetailsWidget(this);
    m_details->setObjectName(QStringLiteral("detailsWidget"));
    grid->addWidget(m_details, 0, 1, 2, 1);
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("widget"));
    auto* row = new QHBoxLayout(bar);
    row->setObjectName(QStringLiteral("horizontalLayout_2"));
    row->setContentsMargins(0, 0, 0, 0);
    m_menu = QLprEventPane::addMenuButton(bar, row);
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
    m_pane.reset(new QLprEventPane(app, m_tree, m_details));

    settings = QLprEventPane::settings(app, settings, QStringLiteral("LprLiveView"));
    if (settings)
        settings->setParent(this);
    m_settings = settings;
    m_pane->setSettings(m_settings);
    delete second;

    m_tree->init(app, m_settings);
    m_details->init(app, nullptr);

    QDeviceBinding::followCurrentDevice(app, this, SLOT(connectEventsCallback()));
    connectEventsCallback();
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &QLprLiveView::treeItemChanged);
    connect(m_details, &QLprDetailsWidget::personListChanged, this, &QLprLiveView::refreshContents);
    connect(m_clear, &QPushButton::clicked, m_tree, &QTreeWidget::clear);
    connect(m_menu, &QPushButton::clicked, this, &QLprLiveView::showConfigMenu);
    if (!m_pane->detailsKept())
        showHideDetails();
}

QLprLiveView::~QLprLiveView() = default;

bool QLprLiveView::queryPending() const { return m_pane->query() != nullptr; }

void QLprLiveView::connectEventsCallback()
{
    m_pane->setDevice(
        QDeviceBinding::currentDevice(m_app), [this](const QLprEvent& event) { addEvent(event); });
}

void QLprLiveView::addEvent(const QLprEvent& event)
{
    if (m_tree->topLevelItemCount() > MaxRows - 1)
        delete m_tree->takeTopLevelItem(0);
    m_tree->addEvent(event, true);
    m_tree->resizeColumns();
}

void QLprLiveView::refreshContents()
{
    const int n = m_tree->topLevelItemCount();
    m_tree->clear();
    if (m_pane->query() || !m_pane->proxy())
        return;
    IfLprQuery* query = m_pane->createQuery([this] { queryFinished(); });
    if (!query)
        return;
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
    m_pane->sendQuery();
}

void QLprLiveView::queryFinished()
{
    IfLprQuery* query = m_pane->query();
    if (query->isSuccess()) {
        const QList<QLprEvent> events = query->res().events;
        for (int i = events.size() - 1; i >= 0; --i)
            m_tree->addEvent(events.at(i), i == 0);
        m_tree->resizeColumns();
    }
    m_pane->cancelQuery();
}

void QLprLiveView::treeItemChanged(QTreeWidgetItem* current)
{
    if (!current || !isVisible())
        return;
    m_pane->showItem(current);
}

void QLprLiveView::showConfigMenu()
{
    QMenu menu(this);
    menu.addAction(tr("Show details"), this, &QLprLiveView::showHideDetails);
    menu.addActions(m_tree->actions());
    menu.addSeparator();
    menu.addAction(tr("Refresh"), this, &QLprLiveView::refreshContents);
    QModalLoops::execMenu(&menu, QCursor::pos());
}

void QLprLiveView::showHideDetails() { m_pane->toggleDetails(); }
