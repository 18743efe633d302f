#include "qlprbrowserview.h"

#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"
#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/apploginterface.h"
#include "interfaces/archiveinterface.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "qassert.h"
#include "qbinio.h"
#include "qhuxutils.h"
#include "qlprdetailswidget.h"
#include "qlprhooks.h"
#include "qlprimagecache.h"
#include "qlprtreewidget.h"
#include "qpdftableprinter.h"
#include "widgets/qflowlayout.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>

namespace {

QLprBrowserView::Clock& clockHook()
{
    static QLprBrowserView::Clock clock;
    return clock;
}

int& imageStep()
{
    static int ms = 5;
    return ms;
}

QDateTime localNow() { return clockHook() ? clockHook()() : QDateTime::currentDateTime(); }

// A stored search that cannot be read is kept as an empty one, one that cannot be written as no
// bytes: the names and the searches stay in step.
QByteArray encodeRequest(const QLprQueryExReq& request)
{
    QBinIoWriter writer(binSize(request));
    return writer.write(request) ? writer.bytes() : QByteArray();
}

QLprQueryExReq decodeRequest(const QByteArray& bytes)
{
    QLprQueryExReq request;
    QBinIoReader reader(bytes);
    if (!reader.read(request))
        request = QLprQueryExReq();
    return request;
}

// The exports' default file, of that kind.
QString exportFile(const QString& extension)
{
    return QHuxUtils::exportFilePath(QStringLiteral("lprEvents"), extension);
}

} // namespace

void QLprBrowserView::setClock(Clock clock) { clockHook() = std::move(clock); }
void QLprBrowserView::setImageStepMs(int ms) { imageStep() = ms >= 0 ? ms : 5; }

QLprBrowserView::QLprBrowserView(QLprImageCache* cache, HuxInterface* app, const QString&,
    LocalSettingsInterface* viewGroup, GlobalSettingsInterface* otherGroup, const QContextData& context,
    QWidget* parent)
    : QSearchBrowser(app, parent)
    , m_imageCache(cache)
    , m_context(context)
    , m_requests(&encodeRequest, &decodeRequest)
    , m_callback(new QCoreCallback(app ? app->guiThread() : nullptr))
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QLprBrowserView"));
    resize(1433, 752);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    const auto button = [this](const char* name, const char* icon, const QString& tip) {
        auto* b = new QPushButton(QIcon(QLatin1String(icon)), QString(), this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(tip);
        return b;
    };
    m_refreshImagesButton = button("refreshImagesButton", ":/icons/browser_refresh.png", tr("Refresh images"));
    m_stopRefreshButton = button("stopRefreshButton", ":/icons/browser_stop.png", tr("Stop refreshing images"));
    m_prevButton = new QToolButton(this);
    m_prevButton->setObjectName(QStringLiteral("prevButton"));
    m_prevButton->setIcon(QIcon(QStringLiteral(":/icons/back.png")));
    m_prevButton->setText(tr("Previous"));
    m_prevButton->setToolTip(tr("Previous"));
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("pageLabel"));
    m_nextButton = new QToolButton(this);
    m_nextButton->setObjectName(QStringLiteral("nextButton"));
    m_nextButton->setIcon(QIcon(QStringLiteral(":/icons/forward.png")));
    m_nextButton->setText(tr("Next"));
    m_nextButton->setToolTip(tr("Next"));
    // Wraps in a side panel's width instead of squeezing its labels and buttons; the picture walk's
    // buttons after the range, the paging before "Search". The searches button runs the view's own
    // configuration menu.
    SearchBar bar;
    bar.beginText = tr("Begin:");
    bar.endText = tr("End:");
    bar.wraps = true;
    bar.afterRange << m_refreshImagesButton << m_stopRefreshButton;
    bar.beforeSearch << m_prevButton << m_pageLabel << m_nextButton;
    grid->addWidget(buildSearchRow(bar), 0, 0, 1, 2);
    predefinedButton()->setToolTip(tr("Configure ..."));
    setSearchBarTabOrder();

    auto* headerWidget = new QWidget(this);
    headerWidget->setObjectName(QStringLiteral("headerWidget"));
    setHeader(headerWidget);
    // In a side panel's width the filters wrap (a field under its label, the sources under the
    // fields) rather than widen the panel over the video; in a wide window they keep their widths
    // side by side, the spare room after them.
    auto* header = new QFlowLayout(headerWidget);
    header->setObjectName(QStringLiteral("horizontalLayout"));
    header->setContentsMargins(3, 3, 3, 3);
    auto* fields = new QWidget(headerWidget);
    fields->setObjectName(QStringLiteral("filterFields"));
    fields->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    auto* form = new QFormLayout(fields);
    form->setObjectName(QStringLiteral("formLayout_2"));
    form->setContentsMargins(0, 0, 0, 0);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    m_licenceEdit = new QLineEdit(fields);
    m_licenceEdit->setObjectName(QStringLiteral("licenceNumberLineEdit"));
    m_licenceEdit->setToolTip(tr("Available special characters: _ matches any character, % matches any string"));
    form->addRow(tr("Licence number:"), m_licenceEdit);
    m_fuzzyBox = new QCheckBox(tr("Fuzzy matching"), fields);
    m_fuzzyBox->setObjectName(QStringLiteral("fuzzyCheckBox"));
    form->addRow(QString(), m_fuzzyBox);
    m_directionBox = new QComboBox(fields);
    m_directionBox->setObjectName(QStringLiteral("directionComboBox"));
    m_directionBox->addItem(tr("All"));
    m_directionBox->addItem(QIcon(QStringLiteral(":/icons/entrance.png")), tr("Arrive"));
    m_directionBox->addItem(QIcon(QStringLiteral(":/icons/exit.png")), tr("Leave"));
    form->addRow(tr("Direction:"), m_directionBox);
    m_statusBox = new QComboBox(fields);
    m_statusBox->setObjectName(QStringLiteral("statusComboBox"));
    form->addRow(tr("Status:"), m_statusBox);
    m_staySpin = new QSpinBox(fields);
    m_staySpin->setObjectName(QStringLiteral("staySpinBox"));
    m_staySpin->setSuffix(tr(" hour(s)"));
    m_staySpin->setRange(0, 99);
    form->addRow(tr("Stayed longer than:"), m_staySpin);
    m_notLeftBox = new QCheckBox(tr("Not left the parking"), fields);
    m_notLeftBox->setObjectName(QStringLiteral("notLeftCheckBox"));
    form->addRow(QString(), m_notLeftBox);
    header->addWidget(fields);
    m_sources = new QListWidget(headerWidget);
    m_sources->setObjectName(QStringLiteral("sourcesListWidget"));
    m_sources->setContextMenuPolicy(Qt::CustomContextMenu);
    m_sources->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // As high as the fields beside it, so that the line does not centre them below the header's top.
    m_sources->setMaximumHeight(fields->sizeHint().height());
    header->addWidget(m_sources);
    header->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addWidget(headerWidget, 1, 0);

    m_tree = new QLprTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("treeWidget"));
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setAlternatingRowColors(true);
    m_tree->header()->setDefaultSectionSize(160);
    m_tree->header()->setStretchLastSection(true);
    grid->addWidget(m_tree, 2, 0);
    // Says where a server is chosen: the views waited for a choice in the Servers panel only.
    m_infoLabel = new QLabel(tr("Select a server with Licence Plate Recognition: click it in the \"Layouts\" "
                                "panel or one of its camera tiles, or choose it in the \"Servers\" panel."),
        this);
    m_infoLabel->setObjectName(QStringLiteral("infoLabel"));
    m_infoLabel->setAlignment(Qt::AlignCenter);
    m_infoLabel->setWordWrap(true);
    m_infoLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // In the list's place (the two never show together), so that it gets the list's height.
    grid->addWidget(m_infoLabel, 2, 0);
    m_details = new QLprDetailsWidget(this);
    m_details->setObjectName(QStringLiteral("detailsWidget"));
    grid->addWidget(m_details, 1, 1, 3, 1);
    // Why the pictures shown are not kept on this computer, while they are not.
    m_storeLabel = new QLabel(this);
    m_storeLabel->setObjectName(QStringLiteral("storeStateLabel"));
    m_storeLabel->setWordWrap(true);
    m_storeLabel->setStyleSheet(QStringLiteral("color: #b00000;"));
    m_storeLabel->hide();
    grid->addWidget(m_storeLabel, 3, 0);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(0, 1);

    connect(m_prevButton, &QToolButton::clicked, this, &QLprBrowserView::prevPage);
    connect(m_nextButton, &QToolButton::clicked, this, &QLprBrowserView::nextPage);
    connect(searchButton(), &QPushButton::clicked, this, &QLprBrowserView::searchEvents);
    connect(predefinedButton(), &QToolButton::clicked, this, &QLprBrowserView::showConfigMenu);
    connect(m_directionBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &QLprBrowserView::onDirectionChanged);
    connect(m_sources, &QWidget::customContextMenuRequested, this, &QLprBrowserView::sourcesContextMenu);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &QLprBrowserView::doubleClicked);
    updatePageControls();

    m_player = app ? m_context.archivePlayer(app) : nullptr;
    if (!viewGroup && app && app->settings())
        viewGroup = app->settings()->localSettings(QStringLiteral("LprLiveView"));
    if (viewGroup)
        viewGroup->setParent(this);
    m_viewGroup = viewGroup;

    m_infoLabel->hide();
    m_tree->init(app, m_viewGroup);
    m_details->init(app, cache);
    fillStatusList();

    delete otherGroup;
    // The keys and the log's conditions of the searches users stored.
    openStoredSearches(QStringLiteral("lprSearches"), &m_requests,
        { QStringLiteral("requestNamesEx"), QStringLiteral("requestsEx"),
            QStringLiteral("Q_ASSERTL(requests.size() == names.size())"),
            QStringLiteral("Q_ASSERTL(names.size() == values.size())"),
            QStringLiteral("Q_ASSERTL(index < m_requests.size())") });
    loadRequests();

    if (QObject* current = app ? dynamic_cast<QObject*>(app->current()) : nullptr)
        connect(current, SIGNAL(deviceChanged()), this, SLOT(currentDeviceChanged()));
    currentDeviceChanged();
    headerWidget->hide();
    showOrHideHeader();

    // The default range is the time menu's "Today", to 23:59:59.999.
    setTodayRange();
    onDirectionChanged(m_directionBox->currentIndex());

    if (QObject* player = dynamic_cast<QObject*>(m_player))
        connect(player, SIGNAL(mapRangeChanged(qint64, qint64)), this, SLOT(archiveMapRangeChanged()));
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &QLprBrowserView::treeItemChanged);
    connect(m_refreshImagesButton, &QPushButton::clicked, this, &QLprBrowserView::startUpdatingImages);
    connect(m_stopRefreshButton, &QPushButton::clicked, this, &QLprBrowserView::stopUpdatingImages);
    if (!(m_viewGroup ? m_viewGroup->value(QStringLiteral("details"), false).toBool() : false))
        showHideDetails();
}

QLprBrowserView::~QLprBrowserView()
{
    stopUpdatingImages();
    m_callback->disconnectAll();
    if (QObject* player = dynamic_cast<QObject*>(m_player))
        disconnect(player, nullptr, this, nullptr);
    if (m_player)
        m_player->removeEvents(this);
    if (m_proxy)
        m_proxy->release();
    if (m_device)
        m_device->release();
}

QString QLprBrowserView::deviceId() const
{
    CurrentItemInterface* current = app() ? app()->current() : nullptr;
    return current ? current->device() : QString();
}

void QLprBrowserView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    fillSources();
}

void QLprBrowserView::fillStatusList()
{
    IconManagerInterface* icons = app() ? app()->icons() : nullptr;
    const auto icon = [icons](const char* name) { return icons ? icons->icon(QLatin1String(name), 0) : QIcon(); };
    m_statusBox->clear();
    m_statusBox->addItem(tr("All"), -1);
    m_statusBox->addItem(tr("Unknown"), -2);
    m_statusBox->addItem(icon("ignore"), tr("Ignored"), 0);
    m_statusBox->addItem(icon("ok"), tr("Authorized"), 1);
    m_statusBox->addItem(icon("warning"), tr("Wanted"), 2);
}

void QLprBrowserView::currentDeviceChanged()
{
    stopUpdatingImages();
    if (m_device)
        m_device->release();
    if (m_proxy)
        m_proxy->release();
    m_device = nullptr;
    m_proxy = nullptr;
    const QString id = deviceId();
    m_tree->setDevice(id);
    m_details->setDevice(id);
    IfApp* core = app() ? app()->core() : nullptr;
    IfDeviceInfo* device = nullptr;
    if (id.isEmpty() || !core || !core->devices() || !core->devices()->device(id, &device) || !device)
        return;
    m_device = device;
    IfObjectProxy* proxy = nullptr;
    if (core->objects() && core->objects()->object(device->configItemObject(QStringLiteral("object.lpr")), &proxy))
        m_proxy = proxy;
    fillSources();
    const bool images = id != QLatin1String("kols");
    m_refreshImagesButton->setVisible(images);
    m_stopRefreshButton->setVisible(images);
}

QString QLprBrowserView::channelName(int number) const
{
    IfApp* core = app() ? app()->core() : nullptr;
    QString name;
    if (m_device && core && core->devices())
        name = core->devices()->channelName(m_device->id(), QStringLiteral("video"), number);
    if (name.isEmpty() || name == QLatin1String("(no name)"))
        name = tr("Camera %1").arg(qint64(number) + 1);
    return name;
}

void QLprBrowserView::fillSources()
{
    m_sources->clear();
    if (m_device) {
        const QBitArray mask = m_device->mask(QStringLiteral("video"), 3);
        for (int i = 0; i < mask.size(); ++i) {
            if (!mask.testBit(i) || !m_device->hasItemProperty(QStringLiteral("video"), i, QStringLiteral("lpr")))
                continue;
            auto* item = new QListWidgetItem(channelName(i), m_sources);
            item->setData(Qt::UserRole, i);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        }
    }
    if (m_proxy && m_proxy->isConnected()) {
        setEnabled(true);
        m_tree->show();
        m_infoLabel->hide();
    } else {
        setEnabled(false);
        m_tree->hide();
        m_infoLabel->show();
        headerWidget()->hide();
    }
}

QLprQueryExReq QLprBrowserView::requestFromControls() const
{
    QLprQueryExReq r;
    r.time1 = beginEdit()->dateTime().toMSecsSinceEpoch();
    r.time2 = endEdit()->dateTime().toMSecsSinceEpoch();
    r.licenceNo = m_licenceEdit->text();
    r.fuzzyMatch = m_fuzzyBox->isChecked();
    r.direction = m_directionBox->currentIndex();
    r.status = m_statusBox->currentData().isValid() ? m_statusBox->currentData().toInt() : -1;
    r.notLeft = m_notLeftBox->isChecked();
    r.stayedLongerThan = m_staySpin->value() * 3600000;
    for (int i = 0; i < m_sources->count(); ++i)
        if (m_sources->item(i)->checkState() == Qt::Checked)
            r.sources << m_sources->item(i)->data(Qt::UserRole).toInt();
    r.maxEventCount = PageSize;
    return r;
}

void QLprBrowserView::searchEvents()
{
    if (!m_proxy) {
        showBox(QMessageBox::Critical, tr("Error!"), tr("Current DVR is not set!"), QMessageBox::Ok);
        return;
    }
    m_paging.reset();
    if (m_player)
        m_player->setMapRange(beginEdit()->dateTime().toMSecsSinceEpoch(), endEdit()->dateTime().toMSecsSinceEpoch());
    m_request = searchRequest();
    m_searched = true;
    goToPage(0, true);
}

QLprQueryExReq QLprBrowserView::searchRequest() const
{
    QLprQueryExReq r = requestFromControls();
    r.plateImg = m_tree->isPlatePhotoShown();
    r.screenshots = false;
    return r;
}

bool QLprBrowserView::goToPage(qint64 page, bool markOnMap)
{
    if (queryPage(m_paging.bounded(page), markOnMap) != QPageStep::Ok)
        return false;
    updatePageControls();
    return true;
}

void QLprBrowserView::nextPage()
{
    if (m_paging.page() < m_paging.lastPage())
        goToPage(m_paging.page() + 1, true);
}

// On the first page too: that page is asked again (the button is disabled there).
void QLprBrowserView::prevPage() { goToPage(m_paging.page() - 1, true); }

QPageStep QLprBrowserView::queryPage(qint64 page, bool markOnMap, bool sayWhenEmpty, QPageBox* failure)
{
    IfApp* core = app() ? app()->core() : nullptr;
    IfLprQueryEx* cmd = nullptr;
    if (!m_proxy || !core || !core->ioManager() || !core->ioManager()->create(&cmd) || !cmd)
        return QPageStep::Failed;
    const QIfPtr<IfLprQueryEx> held = QIfPtr<IfLprQueryEx>::adopt(cmd);
    cmd->req() = m_request;
    cmd->req().startAt = startAt(page);
    m_proxy->send(cmd);
    const QString errorText = tr("Unable to get LPR events!");
    // An export's page cancelled in its own wait (Cancel, Escape) is the user's cancel of the
    // export, not a failure to report.
    const bool exporting = !sayWhenEmpty;
    if (!executeCmd(cmd, this, app()->log(), exporting ? QString() : errorText)) {
        if (exporting && cmd->state() == IfCmdBase::Cancelled)
            return QPageStep::Cancelled;
        if (failure)
            *failure = cmdFailureBox(cmd, this, errorText);
        else if (exporting)
            showCmdError(cmd, this, errorText);
        return QPageStep::Failed;
    }
    const QList<QLprEvent> events = cmd->res().events;
    showResults(events);
    m_shownEvents = events;
    if (markOnMap)
        markEventsOnArchiveMap(events);
    m_lastPageEvents = events.size();
    if (events.isEmpty() && sayWhenEmpty)
        showBox(QMessageBox::Information, tr("LPR"), tr("No LPR event found matching these criteria!"), QMessageBox::Ok);
    // The page within the pages there were when it was asked; a negative count from the peer
    // reads as none.
    m_paging.setPage(page);
    m_paging.setTotal(cmd->res().totalCount);
    return QPageStep::Ok;
}

void QLprBrowserView::showResults(const QList<QLprEvent>& events)
{
    m_tree->setSortingEnabled(false);
    m_tree->clear();
    const QString id = deviceId();
    for (QLprEvent e : events) {
        if (m_imageCache && !id.isEmpty())
            m_imageCache->loadImages(id, e);
        m_tree->addEvent(e, false);
    }
    m_tree->setSortingEnabled(true);
    m_tree->resizeColumns();
}

void QLprBrowserView::updatePageControls() { m_paging.show(m_pageLabel, m_prevButton, m_nextButton); }

void QLprBrowserView::markEventsOnArchiveMap(const QList<QLprEvent>& events)
{
    if (!m_device || !m_player)
        return;
    m_player->removeEvents(this);
    QList<ArchivePlayerEvent> marks;
    for (const QLprEvent& e : events) {
        ArchivePlayerEvent mark;
        mark.owner = this;
        mark.startTime = mark.endTime = e.time;
        mark.color = e.status == 2 ? QColor(Qt::darkRed) : QColor(Qt::darkCyan);
        mark.text = e.licenceNo;
        mark.channel = m_device->channelObject(QStringLiteral("video"), e.source, m_player->playerNo());
        marks << mark;
    }
    m_player->addEvents(marks);
}

void QLprBrowserView::treeItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    const QString id = deviceId();
    if (current) {
        QLprEvent e = m_tree->eventFromItem(current);
        m_details->setEvent(e);
        if (!m_tree->hasImages(current) && m_imageCache && !id.isEmpty()) {
            m_imageCache->loadImages(id, e);
            if (!e.plateImg.isEmpty() || !e.screenshots.isEmpty())
                m_tree->setItemImages(current, e.plateImg, e.screenshots);
        }
        if (m_device && app() && app()->current())
            app()->current()->setVideoChannel(
                m_device->channelObject(QStringLiteral("video"), e.source, m_context.validArchNumber(app())));
    }
    if (previous && !m_tree->hasImages(previous) && m_imageCache && !id.isEmpty()) {
        QLprEvent e = m_tree->eventFromItem(previous);
        m_imageCache->loadImages(id, e);
        if (!e.plateImg.isEmpty() || !e.screenshots.isEmpty())
            m_tree->setItemImages(previous, e.plateImg, e.screenshots);
    }
}

void QLprBrowserView::doubleClicked(QTreeWidgetItem* item, int)
{
    if (item && m_player)
        m_player->seek(m_tree->eventFromItem(item).time);
}

void QLprBrowserView::archiveMapRangeChanged() { followArchiveRange(); }

QDateTime QLprBrowserView::now() const { return localNow(); }

ArchivePlayerInterface* QLprBrowserView::archivePlayer() const { return m_player; }

QAction* QLprBrowserView::runMenu(QMenu* menu, const QPoint& globalPos) { return QLprHooks::runMenu(menu, globalPos); }

QMessageBox::StandardButton QLprBrowserView::showBox(
    QMessageBox::Icon icon, const QString& title, const QString& text, QMessageBox::StandardButtons buttons)
{
    return QLprHooks::message(icon, this, title, text, buttons);
}

QString QLprBrowserView::chooseExportFile(const QString& title, const QString& suggested)
{
    // The plate views' chooser starts on "lprEvents" in the documents folder, as suggested.
    const bool pdf = QFileInfo(suggested).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0;
    return QLprHooks::saveFileName(this, title, pdf ? tr("PDF files (*.pdf)") : tr("CSV files (*.csv)"),
        pdf ? QStringLiteral("pdf") : QStringLiteral("csv"));
}

bool QLprBrowserView::askSearchName(QString& name)
{
    return QLprHooks::askText(this, tr("Add predefined search"), tr("Name:"), name);
}

bool QLprBrowserView::confirmDelete()
{
    return showBox(QMessageBox::Question, tr("Lpr"), tr("Are you sure you want to delete this element?"),
               QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}

void QLprBrowserView::onDirectionChanged(int index)
{
    m_notLeftBox->setVisible(index == 1);
    if (index != 1)
        m_notLeftBox->setChecked(false);
}

void QLprBrowserView::sourcesContextMenu(const QPoint& pos) { QHuxUtils::listSelectionMenu(this, pos, m_sources); }

void QLprBrowserView::showConfigMenu()
{
    QMenu menu(this);
    IconManagerInterface* icons = app() ? app()->icons() : nullptr;
    menu.addAction(icons ? icons->icon(QStringLiteral("add"), 0) : QIcon(), tr("Add predefined search ..."), this,
        &QLprBrowserView::addRequest);
    menu.addAction(icons ? icons->icon(QStringLiteral("delete"), 0) : QIcon(), tr("Delete predefined search ..."),
        this, &QLprBrowserView::delRequest);
    menu.addAction(tr("Update list ..."), this, &QLprBrowserView::loadRequests);
    menu.addSeparator();
    menu.addAction(tr("Export to CSV file ..."), this, &QLprBrowserView::exportCSV);
    menu.addAction(tr("Export to PDF file ..."), this, &QLprBrowserView::exportPDF);
    menu.addSeparator();
    QAction* details = menu.addAction(tr("Show details"), this, &QLprBrowserView::showHideDetails);
    details->setCheckable(true);
    details->setChecked(!m_details->isHidden());
    menu.addActions(m_tree->actions());
    runMenu(&menu, QCursor::pos());
}

void QLprBrowserView::showHideDetails()
{
    const bool visible = m_details->isHidden();
    m_details->setVisible(visible);
    if (m_viewGroup)
        m_viewGroup->setValue(QStringLiteral("details"), visible);
}

void QLprBrowserView::requestActivated(int index)
{
    if (index < 0)
        return;
    if (index >= m_requests.size()) {
        logLine(QStringLiteral("Q_ASSERTL(index < m_requests.size())"));
        return;
    }
    applySearch(m_requests.at(index));
}

void QLprBrowserView::applySearch(const QLprQueryExReq& r)
{
    for (int i = 0; i < m_sources->count(); ++i) {
        QListWidgetItem* item = m_sources->item(i);
        item->setCheckState(r.sources.contains(item->data(Qt::UserRole).toInt()) ? Qt::Checked : Qt::Unchecked);
    }
    m_licenceEdit->setText(r.licenceNo);
    if (r.direction >= 0 && r.direction < m_directionBox->count())
        m_directionBox->setCurrentIndex(r.direction);
    onDirectionChanged(m_directionBox->currentIndex());
    m_fuzzyBox->setChecked(r.fuzzyMatch);
    m_statusBox->setCurrentIndex(m_statusBox->findData(r.status));
    m_notLeftBox->setChecked(r.notLeft);
    // The spin box clamps what a stored search may hold beyond its range.
    m_staySpin->setValue(r.stayedLongerThan / 3600000);
}

void QLprBrowserView::storeCurrentSearch() { m_requests.append(requestFromControls()); }

// --- Exports ---

// The pages' emptiness is the export's to tell, once, not each page's: the box of an empty page
// belongs to a search.
QExportWalk QLprBrowserView::walkPages(const QString& title, const QString& label, const QString& file,
    const std::function<bool()>& kept, const std::function<void(int)>& write, qint64* events)
{
    const qint64 remembered = m_paging.page();
    // The page as it is shown, to be put back without a query after a walk that did not end or
    // wrote nothing.
    const QSearchPaging shownPaging = m_paging;
    const QList<QLprEvent> shownEvents = m_shownEvents;
    const int shownCount = m_lastPageEvents;
    const QLprQueryExReq shownRequest = m_request;
    const bool searched = m_searched;
    // Before any Search there is no request yet: the export asks for what the view shows, as a
    // Search would.
    if (!m_searched)
        m_request = searchRequest();
    *events = 0;
    QExportPages pages;
    pages.title = title;
    pages.label = label;
    pages.file = file;
    pages.kept = kept;
    pages.lastPage = m_paging.lastPage();
    pages.read = [this](qint64 page, qint64* last, QPageBox* failure) {
        const QPageStep step = queryPage(m_paging.bounded(page), false, false, failure);
        if (step == QPageStep::Ok) {
            updatePageControls();
            *last = m_paging.lastPage();
        }
        return step;
    };
    pages.write = [this, &write, events](qint64 page) {
        write(int(page));
        *events += m_lastPageEvents;
    };
    pages.restore = [this, remembered, shownPaging, shownEvents, shownCount, shownRequest, searched, events](
                        QExportWalk walk) {
        if (walk == QExportWalk::Complete && *events > 0) {
            m_searched = true;
            if (queryPage(m_paging.bounded(remembered), true, false) == QPageStep::Ok)
                updatePageControls();
            return;
        }
        // The walk's pages left the map's marks as they were; one that wrote nothing leaves the
        // view, its page label and its request, as they were.
        m_request = shownRequest;
        m_searched = searched;
        m_paging = shownPaging;
        m_lastPageEvents = shownCount;
        showResults(shownEvents);
        m_shownEvents = shownEvents;
        updatePageControls();
    };
    pages.progress = QLprHooks::progressStep;
    return walkExportPages(this, pages);
}

bool QLprBrowserView::endExport(QExportWalk walk, qint64 events, const QString& title)
{
    if (walk == QExportWalk::Complete && events == 0) {
        showBox(QMessageBox::Information, tr("LPR"), tr("No LPR event found matching these criteria!"), QMessageBox::Ok);
        return false;
    }
    const QExportEnd end = unfinishedExportEnd(walk, title);
    if (end.show)
        showBox(end.icon, end.title, end.text, QMessageBox::Ok);
    return walk == QExportWalk::Complete;
}

void QLprBrowserView::exportCSV()
{
    const QString fileName = chooseExportFile(tr("Export table"), exportFile(QStringLiteral("csv")));
    if (fileName.isEmpty())
        return;
    QHuxUtils::CsvFile csv(fileName);
    if (!csv.open()) {
        showBox(QMessageBox::Warning, tr("Export"), csv.errorText(), QMessageBox::Ok);
        return;
    }
    qint64 events = 0;
    const QExportWalk walk = walkPages(
        tr("Export to CSV"), QString(), fileName, {},
        [this, &csv](int) { QHuxUtils::exportTreeToCsv(m_tree, csv.writer(), false); }, &events);
    // Only a whole walk that found something is put in place; a failed page query has had the
    // command runner's box.
    if (!endExport(walk, events, tr("Export")))
        return;
    const QExportEnd end = finishCsvExport(csv, walk, tr("Export"), tr("Export finished!"));
    showBox(end.icon, end.title, end.text, QMessageBox::Ok);
}

void QLprBrowserView::exportPDF()
{
    const QString fileName = chooseExportFile(tr("Export PDF"), exportFile(QStringLiteral("pdf")));
    if (fileName.isEmpty())
        return;
    // A file that cannot be written, or rows that cannot be kept, are said before any page is asked.
    QString error;
    if (!QPdfTablePrinter::checkTarget(fileName, &error)) {
        showBox(QMessageBox::Critical, QPdfTablePrinter::failureTitle(), QPdfTablePrinter::failureText(error),
            QMessageBox::Ok);
        return;
    }
    m_tree->setPrintLayout(true);
    const QString date = localNow().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString base = QFileInfo(fileName).fileName().section(QLatin1Char('.'), 0, 0);
    // The report prints its title and description as plain text (a new line as a line break): no
    // markup, which it would print as it stands.
    QString title = tr("Licence plate recognition report: %1").arg(base);
    if (!m_licenceEdit->text().isEmpty())
        title += QLatin1Char('\n') + tr("Licence plate number: %1").arg(m_licenceEdit->text().toUpper());
    const QString description = tr("Document generation date: %1").arg(date);
    QPdfTablePrinterDialog dialog(app(), title, description, this);
    if (QLprHooks::runDialog(&dialog) != QDialog::Accepted) {
        m_tree->setPrintLayout(false);
        return;
    }
    QPdfTablePrinter printer;
    printer.setHeader(dialog.settings());
    qint64 events = 0;
    const auto kept = [&printer] { return !printer.rowsFailed(); };
    const QExportWalk walk = walkPages(
        tr("Export to PDF"), tr("Collecting data..."), fileName, kept,
        [this, &printer](int page) {
            if (page == 0)
                printer.addTree(m_tree, true);
            else
                printer.appendRows(m_tree);
        },
        &events);
    m_tree->setPrintLayout(false);
    // A walk stopped by rows that could not be kept says why; a failed page has had its own box.
    if (walk == QExportWalk::Failed && printer.rowsFailed() && !QModalLoops::ending()) {
        showBox(QMessageBox::Critical, QPdfTablePrinter::failureTitle(),
            QPdfTablePrinter::failureText(printer.errorText()), QMessageBox::Ok);
        return;
    }
    // No report is made of a result that could not be read whole.
    if (endExport(walk, events, tr("Export to PDF")))
        printer.printWithProgress(this, fileName);
}

// --- Picture walk ---

void QLprBrowserView::startUpdatingImages()
{
    if (m_updatingImages)
        return;
    m_updatingImages = true;
    if (m_imagesCmd) {
        m_callback->disconnect(m_imagesCmd->notifier());
        m_imagesCmd->cancel();
        m_imagesCmd->release();
        m_imagesCmd = nullptr;
    }
    m_refreshImagesButton->setEnabled(false);
    m_imageRow = 0;
    updateImagesForNextItem();
}

void QLprBrowserView::scheduleNextImage()
{
    QPointer<QLprBrowserView> self(this);
    QTimer::singleShot(imageStep(), this, [self] {
        if (self)
            self->updateImagesForNextItem();
    });
}

void QLprBrowserView::updateImagesForNextItem()
{
    if (!m_updatingImages)
        return;
    if (m_imageRow < m_tree->topLevelItemCount()) {
        QTreeWidgetItem* item = m_tree->topLevelItem(m_imageRow);
        if (!m_tree->hasImages(item)) {
            QLprEvent e = m_tree->eventFromItem(item);
            const QString id = deviceId();
            if (m_imageCache && !id.isEmpty())
                m_imageCache->loadImages(id, e);
            if (e.screenshots.isEmpty()) {
                requestItemImages();
                return;
            }
            m_tree->setItemImages(item, e.plateImg, e.screenshots);
        }
        ++m_imageRow;
    } else {
        if (m_paging.page() >= m_paging.lastPage()) {
            stopUpdatingImages();
            return;
        }
        // A page that cannot be read ends the walk: going round the shown page again would only
        // repeat the failure box.
        if (!goToPage(m_paging.page() + 1, true)) {
            stopUpdatingImages();
            return;
        }
        m_imageRow = 0;
    }
    scheduleNextImage();
}

void QLprBrowserView::requestItemImages()
{
    if (m_imagesCmd) {
        m_callback->disconnect(m_imagesCmd->notifier());
        m_imagesCmd->release();
        m_imagesCmd = nullptr;
    }
    IfApp* core = app() ? app()->core() : nullptr;
    IfLprGetDetails* cmd = nullptr;
    if (!m_proxy || !core || !core->ioManager() || !core->ioManager()->create(&cmd) || !cmd)
        return;
    m_imagesCmd = cmd;
    const QLprEvent e = m_tree->eventFromItem(m_tree->topLevelItem(m_imageRow));
    m_callback->connectEmpty(cmd->notifier(), this, &QLprBrowserView::onImagesReceived);
    cmd->req().time = e.time;
    cmd->req().licenceNo = e.licenceNo;
    cmd->req().source = e.source;
    m_proxy->send(cmd);
}

void QLprBrowserView::onImagesReceived()
{
    if (!m_imagesCmd)
        return;
    IfLprGetDetails* cmd = m_imagesCmd;
    m_imagesCmd = nullptr;
    m_callback->disconnect(cmd->notifier());
    const QString id = deviceId();
    if (m_imageCache && !id.isEmpty()) {
        m_imageCache->storeDetails(id, cmd);
        const QString failure = m_imageCache->failure(id);
        m_storeLabel->setText(failure);
        m_storeLabel->setVisible(!failure.isEmpty());
    }
    if (m_imageRow < m_tree->topLevelItemCount()) {
        QTreeWidgetItem* item = m_tree->topLevelItem(m_imageRow);
        m_tree->setItemImages(item, cmd->res().plateImg, cmd->res().screenshots.mid(0, QLprImageCache::MaxScreenshots));
        if (!cmd->isSuccess())
            m_tree->setItemError(item, tr("Can't connect do DVR!"));
    }
    cmd->release();
    ++m_imageRow;
    updateImagesForNextItem();
}

void QLprBrowserView::stopUpdatingImages()
{
    if (m_imagesCmd) {
        m_callback->disconnect(m_imagesCmd->notifier());
        m_imagesCmd->cancel();
        m_imagesCmd->release();
        m_imagesCmd = nullptr;
    }
    m_refreshImagesButton->setEnabled(true);
    m_imageRow = 0;
    m_updatingImages = false;
}
