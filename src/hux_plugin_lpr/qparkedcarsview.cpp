#include "qparkedcarsview.h"
#include "dialogs/qmodalloops.h"

#include "interfaces/cmdlineinterface.h"
#include "interfaces/huxinterface.h"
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
{
    QGridLayout* grid = QLprEventPane::startForm(this, QStringLiteral("QParkedCarsView"), 400, 300);
    auto* row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    m_menu = QLprEventPane::addMenuButton(this, row);
    grid->addLayout(row, 2, 0, 1, 2);
    m_tree = new QLprTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("treeWidget"));
    grid->addWidget(m_tree, 4, 0);
    m_details = new QLprDetailsWidget(this);
    m_details->setObjectName(QStringLiteral("detailsWidget"));
    grid->addWidget(m_details, 4, 1);
    m_pane.reset(new QLprEventPane(app, m_tree, m_details));

    delete second;
    if (CmdLineInterface* cmdLine = app ? app->cmdLine() : nullptr) {
        bool ok = false;
        const int limit = cmdLine->value(QStringLiteral("parking.carsLimit"), 30).toInt(&ok);
        m_carsLimit = ok ? limit : 30;
        const int minutes = cmdLine->value(QStringLiteral("parking.maxTimeMin"), 1440).toInt(&ok);
        m_maxTimeMin = ok ? minutes : 1440;
    }
    settings = QLprEventPane::settings(app, settings, QStringLiteral("ParkedCarsView"));
    if (settings) {
        settings->setValue(QStringLiteral("arrived"), false);
        settings->setValue(QStringLiteral("direction"), false);
        settings->setParent(this);
    }
    m_settings = settings;
    m_pane->setSettings(m_settings);
    m_tree->init(app, m_settings);
    m_tree->setObjectName(QStringLiteral("ParkedCarsView"));
    m_details->init(app, nullptr);

    QDeviceBinding::followCurrentDevice(app, this, SLOT(currentDvrChanged()));
    setDevice(QDeviceBinding::currentDevice(app));
    refreshContents();
    connect(m_menu, &QPushButton::clicked, this, &QParkedCarsView::showConfigMenu);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &QParkedCarsView::treeItemChanged);
    connect(&m_timer, &QTimer::timeout, this, &QParkedCarsView::refreshContents);
    if (!m_pane->detailsKept())
        refreshDetailsVisibility();
}

QParkedCarsView::~QParkedCarsView() { m_timer.stop(); }

bool QParkedCarsView::queryPending() const { return m_pane->query() != nullptr; }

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
    setDevice(QDeviceBinding::currentDevice(m_app));
    refreshContents();
}

void QParkedCarsView::setDevice(const QString& deviceId)
{
    m_pane->setDevice(deviceId, [this](const QLprEvent& event) {
        // Only an entrance or an exit changes who is parked.
        if (event.direction == 1 || event.direction == 2)
            refreshContents();
    });
}

void QParkedCarsView::refreshContents()
{
    if (!isVisible() || !m_pane->proxy())
        return;
    m_pane->cancelQuery();
    IfLprQuery* query = m_pane->createQuery([this] { queryFinished(); });
    if (!query)
        return;
    // Asked again on the view's timer: the log keeps only a changed failure.
    query->setRepeated();
    QLprQueryReq& req = query->req();
    // In 64 bits: a large "parking.maxTimeMin" must not wrap the window's start.
    req.time1 = now() - qint64(m_maxTimeMin) * 60000;
    req.time2 = now();
    req.notLeft = true;
    req.limit = m_carsLimit;
    req.sortDesc = true;
    req.plateImg = m_settings ? m_settings->value(QStringLiteral("photo"), true).toBool() : true;
    req.screenshots = false;
    m_pane->sendQuery();
}

void QParkedCarsView::queryFinished()
{
    IfLprQuery* query = m_pane->query();
    if (isVisible()) {
        const QLprEvent selected = m_tree->eventFromItem(m_tree->currentItem());
        const bool hadSelection = m_tree->currentItem() != nullptr;
        m_tree->clear();
        if (query->isSuccess()) {
            for (const QLprEvent& e : query->res().events)
                m_tree->addEvent(
                    e, hadSelection && e.licenceNo == selected.licenceNo && e.time == selected.time);
            m_tree->resizeColumns();
        }
    }
    m_pane->cancelQuery();
}

void QParkedCarsView::treeItemChanged(QTreeWidgetItem* current, QTreeWidgetItem*)
{
    if (current)
        m_pane->showItem(current);
}

void QParkedCarsView::showConfigMenu()
{
    QMenu menu(this);
    menu.addAction(tr("Show details"), this, &QParkedCarsView::refreshDetailsVisibility);
    menu.addAction(tr("Show plate photo"), m_tree, &QLprTreeWidget::showHidePlatePhoto);
    menu.addAction(tr("Show region"), m_tree, &QLprTreeWidget::showHideRegionName);
    QModalLoops::execMenu(&menu, QCursor::pos());
}

void QParkedCarsView::refreshDetailsVisibility() { m_pane->toggleDetails(); }
