#include "qposbrowserview.h"
#include "dialogs/qmodalprompts.h"

#include "browser/qexportwalk.h"
#include "dialogs/qcmddialog.h"
#include "dialogs/qviewhooks.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/archiveinterface.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "pos/qposmessages.h"
#include "qhuxutils.h"
#include "qposdevicebinding.h"
#include "qposeventtypescolordialog.h"
#include "qposreceiptrows.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtGui/QCursor>
#include <QtGui/QResizeEvent>
#include <QtGui/QShowEvent>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

constexpr int CompactHeight = 650;

// Where a server is chosen: the views waited for one without saying where.
QString noServerText()
{
    return QCoreApplication::translate("QPosBrowserView",
        "No server selected: click one in the \"Layouts\" panel or one of its camera tiles, or choose it "
        "in the \"Servers\" panel.");
}

} // namespace

QPosBrowserView::QPosBrowserView(const QString& serverObject, HuxInterface* app, const QString& viewName,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QSearchBrowser(app, parent)
    , m_context(context)
{
    Q_UNUSED(serverObject)
    m_binding = new QPosDeviceBinding(app, viewName, this);
    buildForm();
    // The fixed column names are there before a configuration adds the server's own.
    m_form->setColumnNames(m_columnNames);
    delete localSettings;
    delete globalSettings;
    openStoredSearches(QStringLiteral("posSearches"), &m_requests);
    loadCriticalEvents();
    if (m_binding->followsCurrent()) {
        if (QObject* current = app ? dynamic_cast<QObject*>(app->current()) : nullptr)
            connect(current, SIGNAL(deviceChanged()), this, SLOT(currentDeviceChanged()));
    }
    if (ArchiveInterface* archive = app ? app->archive() : nullptr) {
        const int number = qMax(0, m_context.value(QStringLiteral("archnum"), -1).toInt());
        if (QObject* playerObject = archive->playerObject(number))
            connect(
                playerObject, SIGNAL(mapRangeChanged(qint64, qint64)), this, SLOT(archiveMapRangeChanged()));
    }

    m_infoLabel->hide();
    headerWidget()->hide();
    showOrHideHeader();
    connect(m_form->searchTab(), &QTabBar::currentChanged, this, &QPosBrowserView::searchTabChanged);
    searchTabChanged();
    // The default range is the time menu's "Today", to 23:59:59.999.
    setTodayRange();
    m_paging.show(m_pageLabel, m_prevButton, m_nextButton);
}

QPosBrowserView::~QPosBrowserView() { m_resultsView->removeArchiveEvents(); }

void QPosBrowserView::buildForm()
{
    setObjectName(QStringLiteral("QPosBrowserView"));
    resize(1207, 666);
    setWindowTitle(tr("POS Browser"));
    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    auto* layout = new QVBoxLayout(this);
    m_prevButton = new QPushButton(QIcon(QStringLiteral(":/icons/back.png")), tr("Previous"), this);
    named(m_prevButton, "prevButton");
    m_prevButton->setToolTip(tr("Previous page"));
    m_pageLabel = new QLabel(QStringLiteral("0/0"), this);
    named(m_pageLabel, "pageLabel");
    m_nextButton = new QPushButton(QIcon(QStringLiteral(":/icons/forward.png")), tr("Next"), this);
    named(m_nextButton, "nextButton");
    m_nextButton->setToolTip(tr("Next page"));
    // The stored searches, the time menu and the ranges are the base's; the searches button opens
    // the POS configure menu. The row wraps in a side panel's width.
    SearchBar bar(false, true, tr("Begin:"), tr("End:"), QString(), QString());
    bar.wraps = true;
    bar.beforeSearch = { m_prevButton, m_pageLabel, m_nextButton };
    layout->addWidget(buildSearchRow(bar));
    predefinedButton()->setToolTip(tr("Save request"));
    setSearchBarTabOrder();

    m_form = new QPosSearchForm(this);
    setHeader(m_form);
    layout->addWidget(m_form);

    auto* tree = new QTreeWidget(this);
    setResults(tree, ColumnCount);
    // The results' boxes and menus take the view's route, overrides included.
    QPosBrowserResults::Prompts prompts;
    prompts.box = [this](QMessageBox::Icon icon, const QString& title, const QString& text,
                      QMessageBox::StandardButtons buttons) { return showBox(icon, title, text, buttons); };
    prompts.menu = [this](QMenu* menu, const QPoint& globalPos) { return runMenu(menu, globalPos); };
    m_resultsView = new QPosBrowserResults(app(), m_context, m_binding, m_form, tree, this, prompts);
    connect(m_resultsView, &QPosBrowserResults::searchAgain, this, &QPosBrowserView::searchEvents);
    layout->addWidget(tree, 1);
    m_infoLabel = new QLabel(tr("Can't get POS data from this server."), this);
    named(m_infoLabel, "infoLabel");
    m_infoLabel->setAlignment(Qt::AlignCenter);
    // Its longest text is a sentence: one line would widen a side panel to its length.
    m_infoLabel->setWordWrap(true);
    layout->addWidget(m_infoLabel);

    connect(m_prevButton, &QPushButton::released, this, &QPosBrowserView::prevPage);
    connect(m_nextButton, &QPushButton::released, this, &QPosBrowserView::nextPage);
    connect(searchButton(), &QPushButton::released, this, &QPosBrowserView::searchEvents);
    connect(predefinedButton(), &QToolButton::clicked, this, &QPosBrowserView::showConfigMenu);
}

QString QPosBrowserView::deviceId() const { return m_binding->deviceId(); }

QPosImagesClient* QPosBrowserView::imagesClient() const { return m_binding->images(); }

void QPosBrowserView::logAssertion(const QString& condition) const
{
    logLine(QStringLiteral("Q_ASSERTL(%1)").arg(condition));
}

QMessageBox::StandardButton QPosBrowserView::showBox(
    QMessageBox::Icon icon, const QString& title, const QString& text, QMessageBox::StandardButtons buttons)
{
    return Hooks::showMessage(this, icon, title, text, buttons);
}

QString QPosBrowserView::chooseExportFile(const QString& title, const QString& suggested)
{
    const QString filter = tr("CSV files (*.csv)");
    if (Hooks::store().saveFileName)
        return Hooks::store().saveFileName(this, title, filter);
    return QModalPrompts::saveFileName(this, title, suggested, filter);
}

ArchivePlayerInterface* QPosBrowserView::archivePlayer() const { return m_resultsView->player(); }

void QPosBrowserView::loadCriticalEvents()
{
    GlobalSettingsInterface* group = storedSearchesGroup();
    const QPosReceiptRows::Critical critical = QPosReceiptRows::loadCritical(group);
    m_resultsView->setCritical(critical.types, critical.color);
    // The read is done: the group grants writes only after it.
    if (group)
        group->setValid();
}

void QPosBrowserView::showEvent(QShowEvent* event)
{
    QSearchBrowser::showEvent(event);
    if (m_loaded)
        return;
    loadPosConfiguration();
    m_form->setTerminals(m_binding->device());
    loadRequestsSettings();
    m_loaded = true;
}

void QPosBrowserView::resizeEvent(QResizeEvent* event)
{
    QSearchBrowser::resizeEvent(event);
    searchTabChanged();
}

void QPosBrowserView::reset()
{
    m_loaded = false;
    m_form->clearLists();
    treeWidget()->clear();
    m_resultsView->removeArchiveEvents();
    m_paging.reset();
    m_paging.show(m_pageLabel, m_prevButton, m_nextButton);
}

void QPosBrowserView::currentDeviceChanged()
{
    if (!m_binding->followsCurrent())
        return;
    reset();
    m_binding->bindCurrent();
    if (isVisible()) {
        loadPosConfiguration();
        m_form->setTerminals(m_binding->device());
    }
}

void QPosBrowserView::loadPosConfiguration()
{
    IfObjectProxy* manager = m_binding->findObject(QStringLiteral("object.pos.manager"));
    IfApp* core = app() ? app()->core() : nullptr;
    IfPosGetConfig* cmd = nullptr;
    QTreeWidget* tree = treeWidget();
    if (!manager) {
        if (deviceId().isEmpty()) {
            setEnabled(false);
            tree->hide();
            headerWidget()->hide();
            m_infoLabel->setText(noServerText());
            m_infoLabel->show();
        }
        return;
    }
    if (!core->ioManager() || !core->ioManager()->create(&cmd) || !cmd) {
        manager->release();
        return;
    }
    manager->send(cmd);
    m_loaded = executeCmd(cmd, this, app()->log(), QString());
    if (m_loaded) {
        const QPosConfigResponse& res = cmd->res();
        m_columnNames.clear();
        for (const QString& name : res.columns.valueNames)
            m_columnNames << name;
        for (const QString& name : res.columns.dataNames)
            m_columnNames << name;
        m_resultsView->setConfiguration(res.events.eventTypes, res.eventNames);
        m_form->setEventTypes(res.events.eventTypes, res.eventNames);
        m_resultsView->setColumnNames(m_columnNames);
        m_form->setColumnNames(m_columnNames);
        queryCashiers();
        m_resultsView->queryCameras(manager);
        setEnabled(true);
        tree->show();
        m_infoLabel->hide();
    } else {
        setEnabled(false);
        tree->hide();
        headerWidget()->hide();
        if (deviceId().startsWith(QLatin1String("kols."))) {
            if (cmd->state() == 10) {
                m_infoLabel->setText(tr("POS not supported on this server."));
            } else {
                showCmdError(cmd, this, QStringLiteral("DEFAULT_MESSAGE"));
                m_infoLabel->setText(tr("Error loading POS data !"));
            }
        } else {
            m_infoLabel->setText(noServerText());
        }
        m_infoLabel->show();
    }
    cmd->release();
    manager->release();
}

void QPosBrowserView::queryCashiers()
{
    m_form->cashiersWidget()->clear();
    IfObjectProxy* pos = m_binding->findObject(QStringLiteral("object.pos"));
    IfApp* core = app() ? app()->core() : nullptr;
    IfPosCashiersQuery* cmd = nullptr;
    if (!pos)
        return;
    if (core->ioManager() && core->ioManager()->create(&cmd) && cmd) {
        pos->send(cmd);
        if (executeCmd(cmd, this, app()->log(), tr("Cashiers query failed!")))
            m_form->setCashiers(cmd->res().cashiers, [this](const QString& name) {
                return m_resultsView->imageTag(name, QStringLiteral("cashiers"));
            });
        cmd->release();
    }
    pos->release();
}

QPosEventQueryRequest QPosBrowserView::fillRequest() const
{
    QPosEventQueryRequest request = clearedRequest();
    request.transactionList = m_resultsView->isTransactionView();
    request.time1 = beginEdit()->dateTime().toMSecsSinceEpoch();
    request.time2 = endEdit()->dateTime().toMSecsSinceEpoch();
    m_form->fillRequest(request);
    request.startAt = 0;
    request.maxEventCount = PageSize;
    return request;
}

void QPosBrowserView::loadRequestsSettings()
{
    if (!storedSearchesGroup()) {
        requestBox()->clear();
        m_requests.clear();
        return;
    }
    loadRequests();
}

bool QPosBrowserView::askSearchName(QString& name)
{
    return QViewHooks::askText(this, tr("Add predefined request"), tr("Name:"), name);
}

void QPosBrowserView::storeCurrentSearch()
{
    // A stored search keeps no time range.
    QPosEventQueryRequest request = fillRequest();
    request.time1 = 0;
    request.time2 = 0;
    m_requests.append(request);
}

bool QPosBrowserView::confirmDelete()
{
    return showBox(QMessageBox::Question, tr("POS"), tr("Are you sure you want to delete this element ?"),
               QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}

void QPosBrowserView::requestActivated(int index)
{
    if (index < 0 || index >= m_requests.size())
        return;
    m_form->showRequest(m_requests.at(index));
}

void QPosBrowserView::setCriticalEvents()
{
    QPosEventTypesColorDialog dialog(
        criticalColor(), criticalTypes(), m_resultsView->eventNames(), m_resultsView->eventConfigs(), this);
    if (QViewHooks::runDialog(&dialog) != QDialog::Accepted)
        return;
    m_resultsView->setCritical(dialog.criticalTypes(), dialog.chosenColor());
    QPosReceiptRows::Critical critical;
    critical.color = criticalColor();
    critical.types = criticalTypes();
    QPosReceiptRows::saveCritical(storedSearchesGroup(), critical);
    loadPage(page(), true);
}

void QPosBrowserView::archiveMapRangeChanged() { followArchiveRange(); }

void QPosBrowserView::searchTabChanged()
{
    const bool compact = height() < CompactHeight;
    m_form->setCompact(compact);
    QWidget* row = searchRow();
    for (QWidget* w : std::initializer_list<QWidget*> { row->findChild<QLabel*>("beginTimeLabel"),
             row->findChild<QLabel*>("endTimeLabel"), m_pageLabel, m_prevButton, m_nextButton, hideButton() })
        w->setVisible(!compact);
}

void QPosBrowserView::showConfigMenu()
{
    IconManagerInterface* icons = app() ? app()->icons() : nullptr;
    const auto icon
        = [icons](const char* name) { return icons ? icons->icon(QString::fromLatin1(name)) : QIcon(); };
    QMenu menu(this);
    // The chosen entry runs once the menu is closed, whichever runner chose it (a real menu's
    // triggered signal is not what runs it).
    QHash<QAction*, void (QPosBrowserView::*)()> entries;
    const auto entry = [&entries](QAction* action, void (QPosBrowserView::*slot)()) {
        entries.insert(action, slot);
        return action;
    };
    if (height() < CompactHeight) {
        menu.addAction(tr("Page %1").arg(m_pageLabel->text()))->setEnabled(false);
        entry(menu.addAction(icon("forward"), tr("Next page")), &QPosBrowserView::nextPage)
            ->setEnabled(m_nextButton->isEnabled());
        entry(menu.addAction(icon("back"), tr("Previous page")), &QPosBrowserView::prevPage)
            ->setEnabled(m_prevButton->isEnabled());
        entry(menu.addAction(tr("Show/hide configuration panel")), &QSearchBrowser::showOrHideHeader);
        menu.addSeparator();
    }
    entry(menu.addAction(icon("add"), tr("Add predefined search ...")), &QSearchBrowser::addRequest);
    entry(menu.addAction(icon("delete"), tr("Delete predefined search ...")), &QSearchBrowser::delRequest);
    entry(menu.addAction(tr("Update list ...")), &QPosBrowserView::loadRequestsSettings);
    menu.addSeparator();
    entry(menu.addAction(tr("Set critical events...")), &QPosBrowserView::setCriticalEvents);
    QAction* transaction = entry(menu.addAction(tr("Transaction view")), &QPosBrowserView::changeTransactionView);
    transaction->setCheckable(true);
    transaction->setChecked(isTransactionView());
    QAction* simplified = entry(menu.addAction(tr("Simplified view")), &QPosBrowserView::changeViewType);
    simplified->setCheckable(true);
    simplified->setChecked(isSimplifiedView());
    menu.addSeparator();
    entry(menu.addAction(tr("Export to CSV file ...")), &QPosBrowserView::exportList);
    if (const auto slot = entries.value(runMenu(&menu, QCursor::pos())))
        (this->*slot)();
}

bool QPosBrowserView::fetchPage(int page, QVector<QPosEventInfo>& list, qint64& total, bool sayEmpty)
{
    if (!m_resultsView->runQuery(list, total, m_paging.startAt(page), PageSize, -1, isTransactionView(), -1))
        return false;
    if (list.isEmpty() && sayEmpty)
        showBox(QMessageBox::Information, tr("POS"), tr("No POS event found matching these criteria!"), QMessageBox::Ok);
    return true;
}

bool QPosBrowserView::loadPage(int page, bool withArchiveEvents, bool sayEmpty)
{
    QVector<QPosEventInfo> list;
    qint64 total = 0;
    if (!fetchPage(page, list, total, sayEmpty))
        return false;
    m_resultsView->showEvents(list);
    if (withArchiveEvents) {
        if (!m_binding->device())
            logAssertion(QStringLiteral("m_device"));
        m_resultsView->setArchiveEvents(list);
    }
    m_paging.setTotal(total);
    return true;
}

void QPosBrowserView::moveToPage(int target, bool sayEmpty)
{
    target = int(m_paging.bounded(target));
    if (!loadPage(target, true, sayEmpty))
        return;
    m_paging.setPage(target);
    m_paging.show(m_pageLabel, m_prevButton, m_nextButton);
}

void QPosBrowserView::searchEvents()
{
    m_paging.reset();
    if (ArchivePlayerInterface* p = archivePlayer())
        p->setMapRange(
            beginEdit()->dateTime().toMSecsSinceEpoch(), endEdit()->dateTime().toMSecsSinceEpoch());
    m_resultsView->setRequest(fillRequest());
    m_searched = true;
    m_resultsView->hideDetailColumns();
    moveToPage(0);
}

void QPosBrowserView::nextPage()
{
    if (m_paging.page() >= m_paging.lastPage())
        return;
    moveToPage(page() + 1);
}

void QPosBrowserView::prevPage() { moveToPage(page() - 1); }

void QPosBrowserView::changeViewType() { m_resultsView->setSimplifiedView(!isSimplifiedView()); }

void QPosBrowserView::changeTransactionView()
{
    m_resultsView->setTransactionView(!isTransactionView());
    if (treeWidget()->topLevelItemCount() > 0)
        searchEvents();
}

void QPosBrowserView::doubleClicked(QTreeWidgetItem* item, int column)
{
    m_resultsView->doubleClicked(item, column);
}

void QPosBrowserView::startDrag(QTreeWidgetItem* item, int column) { m_resultsView->startDrag(item, column); }

void QPosBrowserView::showTransaction(QTreeWidgetItem* item) { m_resultsView->showTransaction(item); }

void QPosBrowserView::showTableContextMenu(const QPoint& position)
{
    m_resultsView->showTableContextMenu(position);
}

void QPosBrowserView::showEventLayout(int posIndex) { m_resultsView->showEventLayout(posIndex); }

void QPosBrowserView::exportList()
{
    const QString fileName = chooseExportFile(
        tr("Export list"), QHuxUtils::exportFilePath(QStringLiteral("posEvents"), QStringLiteral("csv")));
    if (fileName.isEmpty())
        return;
    QHuxUtils::CsvFile csv(fileName);
    if (!csv.open()) {
        showBox(QMessageBox::Warning, tr("Export"), csv.errorText(), QMessageBox::Ok);
        return;
    }
    const int shown = page();
    // Before any Search the results hold no request: the export asks for what the form shows, as a
    // Search would; a walk that wrote nothing leaves the view's request as it was.
    const QPosEventQueryRequest shownRequest = m_resultsView->request();
    const bool searched = m_searched;
    if (!m_searched)
        m_resultsView->setRequest(fillRequest());
    // Each page is written from the answer's events as the table would list them, not through
    // a fill of the table: the view stays on its page meanwhile.
    QExportPages pages;
    pages.title = tr("Export to CSV");
    pages.file = fileName;
    pages.lastPage = lastPage();
    QVector<QPosEventInfo> list;
    qint64 lastTotal = -1;
    qint64 found = 0;
    // The pages are read without the search's box for an empty page: an export that finds nothing
    // says so once, at its end.
    pages.read = [this, &list, &lastTotal, &found](qint64 page, qint64* last, QPageBox* failure) {
        list.clear();
        qint64 total = 0;
        bool cancelled = false;
        if (!m_resultsView->runQuery(list, total, m_paging.startAt(int(page)), PageSize, -1, isTransactionView(), -1,
                &cancelled, failure))
            return cancelled ? QPageStep::Cancelled : QPageStep::Failed;
        found += list.size();
        lastTotal = total;
        *last = m_paging.lastPageOf(total);
        return QPageStep::Ok;
    };
    pages.write = [this, &csv, &list](qint64) { m_resultsView->writeEvents(csv.writer(), list); };
    // After a whole walk that found rows, the shown page again among the pages as the last answer
    // counted them; the table of any other walk is still the shown page's, and its server is not
    // asked again.
    pages.restore = [this, &lastTotal, &found, shown, shownRequest, searched](QExportWalk walk) {
        if (walk != QExportWalk::Complete || found == 0) {
            m_resultsView->setRequest(shownRequest);
            m_searched = searched;
            return;
        }
        m_searched = true;
        if (lastTotal >= 0)
            m_paging.setTotal(lastTotal);
        moveToPage(shown, false);
    };
    pages.progress = Hooks::store().progress;
    const QExportWalk walk = walkExportPages(this, pages);
    if (walk == QExportWalk::Complete && found == 0) {
        showBox(QMessageBox::Information, tr("POS"), tr("No POS event found matching these criteria!"), QMessageBox::Ok);
        return;
    }
    // A page that failed has had its own box; nothing of an unfinished export is kept.
    const QExportEnd end = finishCsvExport(csv, walk, tr("Export to CSV"), tr("Export finifshed!"));
    if (end.show)
        showBox(end.icon, end.title, end.text, QMessageBox::Ok);
}
