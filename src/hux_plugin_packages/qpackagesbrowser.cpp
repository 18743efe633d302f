#include "qpackagesbrowser.h"

#include "callbacks/qcorecallbackqueued.h"
#include "channels/qchannelinfo.h"
#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/apploginterface.h"
#include "interfaces/archiveinterface.h"
#include "interfaces/gridlayoutmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifdvrcontroller.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifpluginmanager.h"
#include "interfaces/windowmanagerinterface.h"
#include "layouts/qgridlayoutsettings.h"
#include "dialogs/qviewhooks.h"
#include "qhuxutils.h"
#include "qposcammap.h"
#include "widgets/qxmltreewidget.h"
#include "interfaces/settingsinterface.h"

#include <QtGui/QIntValidator>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>
#include <QtXml/QDomDocument>

namespace {

QPackagesBrowser::Clock& clockHook()
{
    static QPackagesBrowser::Clock clock;
    return clock;
}

QDateTime localNow() { return clockHook() ? clockHook()() : QDateTime::currentDateTime(); }

} // namespace

void QPackagesBrowser::setClock(Clock clock) { clockHook() = std::move(clock); }

QPackagesBrowser::QPackagesBrowser(const QString& eventsObject, HuxInterface* app, const QString& viewName,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData& context,
    QWidget* parent)
    : QSearchBrowser(app, parent)
    , m_context(context)
    , m_callback(new QCoreCallback(app ? app->guiThread() : nullptr))
{
    buildForm();
    m_sourceEdit->setValidator(new QIntValidator(m_sourceEdit));
    // The browser keeps no settings.
    delete localSettings;
    delete globalSettings;
    IfApp* core = app ? app->core() : nullptr;
    if (!eventsObject.isEmpty()) {
        IfDvrController* controller = nullptr;
        if (core && core->plugins() && core->plugins()->object(QStringLiteral("DvrController"), &controller)
            && controller)
            m_dvrController = controller;
        else
            logLine(QStringLiteral("Q_VERIFY(app()->core()->plugins()->object(\"DvrController\", &m_dvrController))"));
        if (!core || !core->objects() || !core->objects()->object(eventsObject, &m_proxy) || !m_proxy) {
            m_proxy = nullptr;
            logLine(QStringLiteral("Q_VERIFY(app()->core()->objects()->object(eventsObject, &m_proxy))"));
        }
    } else {
        const QString object = viewName.section(QLatin1Char('.'), 1, -1);
        if (!core || !core->objects() || object.isEmpty() || !core->objects()->object(object, &m_proxy)
            || !m_proxy) {
            m_proxy = nullptr;
            logLine(QStringLiteral("Q_VERIFY(app()->core()->objects()->object(object, &m_proxy))"));
        }
    }
    init();
}

QPackagesBrowser::~QPackagesBrowser()
{
    m_callback->disconnectAll();
    if (m_proxy)
        m_proxy->release();
}

void QPackagesBrowser::buildForm()
{
    setObjectName(QStringLiteral("QPackagesBrowser"));
    setWindowTitle(tr("Form"));
    resize(809, 728);
    // The checkable "showHeaderButton", no stored searches.
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    SearchBar bar(true, false, tr("Begin:"), tr("End:"), tr("Export to CSV ..."), QStringLiteral("packages"));
    // In a side panel the row wraps rather than widen the panel over the video.
    bar.wraps = true;
    layout->addWidget(buildSearchRow(bar));
    const HeaderForm filters = buildHeaderForm(tr("Package number:"), &m_userEdit);
    QWidget* header = filters.widget;
    m_sourceEdit = new QLineEdit(header);
    addFormRow(filters, tr("Scanner number:"), "sourceNumberLabel", m_sourceEdit, "sourceNumberLineEdit");
    filters.filters->addWidget(buildServerTree(header));
    filters.filters->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    filters.filters->setStretch(2, 1);
    layout->addWidget(header, 1);

    setResults(new QTreeWidget(this), ColumnCount);
    results()->setHeaderLabels({ tr("Time"), tr("ID"), tr("DVR"), tr("Scanner"), tr("Package"), tr("Message") });
    layout->addWidget(results(), 4);

    setSearchBarTabOrder();
    setTabOrder(searchButton(), m_userEdit);
    setTabOrder(m_userEdit, dvrTree());
    setTabOrder(dvrTree(), m_sourceEdit);
    setTabOrder(m_sourceEdit, results());
}

void QPackagesBrowser::init()
{
    results()->setColumnHidden(IdColumn, true);
    results()->setItemDelegateForColumn(TimeColumn, new QTimestampItemDelegate(results()));
    setTodayRange();
    if (m_dvrController) {
        loadServerTree(m_dvrController, 0, false);
        setCheckedServers(m_dvrController->serverIds());
        m_callback->connectEmpty(
            m_dvrController->listNotifier(), this, &QPackagesBrowser::onDvrControllerChanged);
        m_callback->connectEmpty(
            m_dvrController->serverNotifier(), this, &QPackagesBrowser::onDvrControllerChanged);
    } else {
        dvrTree()->hide();
        results()->setColumnHidden(DvrColumn, true);
    }
    buildSearchesMenu();
    if (app() && app()->archive()) {
        if (QObject* playerObject = app()->archive()->playerObject(playerNumber()))
            connect(playerObject, SIGNAL(mapRangeChanged(qint64, qint64)), this, SLOT(archiveMapRangeChanged()));
    }
    connect(searchButton(), &QPushButton::clicked, this, &QPackagesBrowser::searchEvents);
    connect(results(), &QTreeWidget::itemDoubleClicked, this, &QPackagesBrowser::itemDoubleClicked);
}

int QPackagesBrowser::playerNumber() const { return qMax(0, m_context.value(QStringLiteral("archnum"), -1).toInt()); }

QDateTime QPackagesBrowser::now() const { return localNow(); }

ArchivePlayerInterface* QPackagesBrowser::archivePlayer() const
{
    ArchiveInterface* archive = app() ? app()->archive() : nullptr;
    return archive ? archive->player(playerNumber()) : nullptr;
}

void QPackagesBrowser::setPosCamMap(QPosCamMap* map)
{
    if (!map)
        logLine(QStringLiteral("Q_ASSERTL(posCamMap)"));
    m_posCamMap = map;
    refreshPosCamMap();
}

void QPackagesBrowser::refreshPosCamMap()
{
    if (!m_posCamMap || !m_dvrController)
        return;
    for (const QString& id : m_dvrController->serverIds())
        m_posCamMap->load(id);
}

void QPackagesBrowser::onDvrControllerChanged()
{
    if (!m_dvrController)
        return;
    // New servers start unchecked; those checked before stay checked.
    loadServerTree(m_dvrController, 0, true);
    refreshPosCamMap();
}

QDvrEventBrowseReq QPackagesBrowser::fillQuery() const
{
    QDvrEventBrowseReq req;
    req.time1 = beginEdit()->dateTime().toMSecsSinceEpoch();
    req.time2 = endEdit()->dateTime().toMSecsSinceEpoch();
    req.types = { PackageEventType };
    req.severities.clear();
    // Scanners are counted from 1 on screen and from 0 on the wire; 0 and empty mean any.
    bool ok = false;
    const int scanner = m_sourceEdit->text().toInt(&ok);
    req.source = ok && scanner > 0 ? scanner - 1 : -1;
    req.user = m_userEdit->text();
    req.objectIds = m_dvrController ? checkedServers() : QStringList();
    req.limit = Limit;
    req.masterId.clear();
    return req;
}

void QPackagesBrowser::searchEvents()
{
    const QIfPtr<IfDvrEventBrowse> cmd = qCreateMessage<IfDvrEventBrowse>(app());
    if (!cmd)
        return;
    cmd->req() = fillQuery();
    if (!m_proxy) {
        // Nothing to send to: shown as a missing object, the list stays.
        cmd->setError(IfCmdBase::NoObject);
        executeCmd(cmd.get(), this, app()->log(), tr("Cannot retrieve requested data!"));
        return;
    }
    m_proxy->send(cmd.get());
    if (executeCmd(cmd.get(), this, app()->log(), tr("Cannot retrieve requested data!")))
        showResults(cmd->res());
}

void QPackagesBrowser::fillItem(QTreeWidgetItem* item, const QDvrEvent& e) const
{
    item->setData(TimeColumn, Qt::DisplayRole, e.time1);
    item->setData(TimeColumn, Qt::UserRole, e.time1);
    item->setText(IdColumn, QString::number(e.id));
    IfDeviceManager* devices = app() && app()->core() ? app()->core()->devices() : nullptr;
    const QString name = devices ? devices->deviceText(e.dvrId) : QString();
    item->setText(DvrColumn, name.isEmpty() ? tr("...") : name);
    item->setData(DvrColumn, Qt::UserRole, e.dvrId);
    item->setText(ScannerColumn, e.sourceName);
    item->setData(ScannerColumn, Qt::UserRole, e.source);
    item->setText(PackageColumn, e.user);
    item->setText(MessageColumn, e.message);
}

void QPackagesBrowser::showResults(const QDvrEventBrowseRes& res)
{
    // A server that answers more than asked for is cut to the limit, rows and marks alike.
    QDvrEventBrowseRes shown = res;
    if (shown.events.size() > Limit) {
        shown.events = shown.events.mid(0, Limit);
        shown.overflow = true;
    }
    QList<QTreeWidgetItem*> rows;
    for (const QDvrEvent& e : shown.events) {
        auto* row = new QTreeWidgetItem();
        row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        fillItem(row, e);
        rows << row;
    }
    showRows(rows, shown.overflow,
        { tr("Browse packages"), tr("No events found matching these criteria!"), tr("Event limit exceeded"),
            tr("Only %1 recently finished events can be displayed.").arg(Limit) },
        [this] { resizeColumns(); });
    markTimeline(shown);
}

void QPackagesBrowser::resizeColumns()
{
    for (int c = 0; c < results()->columnCount(); ++c) {
        results()->resizeColumnToContents(c);
        results()->setColumnWidth(c, results()->columnWidth(c) + 15);
    }
}

void QPackagesBrowser::markTimeline(const QDvrEventBrowseRes& res)
{
    ArchivePlayerInterface* p = archivePlayer();
    if (!p || !m_posCamMap)
        return;
    p->removeEvents(this);
    const int archive = p->playerNo();
    QList<ArchivePlayerEvent> marks;
    for (const QDvrEvent& e : res.events) {
        for (int camera : m_posCamMap->cameras(e.dvrId, e.source)) {
            ArchivePlayerEvent mark;
            mark.owner = this;
            mark.startTime = e.time1;
            mark.endTime = e.time2;
            mark.color = QColor(Qt::gray);
            mark.color.setAlpha(96);
            mark.text = e.message.isEmpty() ? e.user : e.message;
            mark.channel = QChannelInfo(e.dvrId, QStringLiteral("video"), camera, archive).name();
            marks << mark;
        }
    }
    p->addEvents(marks);
}

void QPackagesBrowser::itemDoubleClicked(QTreeWidgetItem* item, int)
{
    if (!item)
        return;
    if (ArchivePlayerInterface* p = archivePlayer())
        p->seek(item->data(TimeColumn, Qt::UserRole).toLongLong());
    const QString dvrId = item->data(DvrColumn, Qt::UserRole).toString();
    if (dvrId.isEmpty())
        return;
    IfApp* core = app() ? app()->core() : nullptr;
    IfDeviceInfo* device = nullptr;
    if (m_posCamMap && core && core->devices() && !core->devices()->device(dvrId, &device))
        device = nullptr;
    const QIfPtr<IfDeviceInfo> heldDevice = QIfPtr<IfDeviceInfo>::adopt(device);
    const int source = item->data(ScannerColumn, Qt::UserRole).toInt();
    const QString layoutId = QStringLiteral("layout.grid2x2c4.%1.pos%2").arg(dvrId).arg(source);
    GridLayoutManagerInterface* layouts = app() ? app()->layouts() : nullptr;
    QGridLayoutSettings* layout = layouts ? layouts->layoutSettings(layoutId) : nullptr;
    if (!layout)
        return;
    fillLayout(layout, device, m_posCamMap ? m_posCamMap->cameras(dvrId, source) : QList<int>());
    if (layout->view(0).isEmpty())
        return;
    WindowManagerInterface* windows = app()->windows();
    const QString window = m_context.value(QStringLiteral("window")).toString();
    if (WindowStateInterface* state = windows ? windows->windowState(window) : nullptr)
        state->setView(layoutId);
}

void QPackagesBrowser::fillLayout(QGridLayoutSettings* layout, IfDeviceInfo* device, const QList<int>& cameras)
{
    const int areas = layout->areaCount();
    if (cameras.size() > areas)
        logLine(QStringLiteral("Q_ASSERTL(cameras.size() <= layout->areaCount())"));
    int area = 0;
    for (int camera : cameras) {
        if (area >= areas)
            break;
        if (camera < 0 || !device)
            continue;
        layout->setView(area++, device->channelObject(QStringLiteral("video"), camera, -1));
    }
    for (; area < areas; ++area)
        layout->setView(area, QString());
}

void QPackagesBrowser::archiveMapRangeChanged() { followArchiveRange(); }
