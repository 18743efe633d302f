#include "qheatmapview.h"
#include "qobjectviewpoll.h"

#include "app/qhuxfiledialog.h"
#include "callbacks/qcorecallbackqueued.h"
#include "channels/qchannelinfo.h"
#include "devices/qconfigiteminfo.h"
#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/apploginterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifvideochannelservice.h"
#include "interfaces/ifvideostream.h"
#include "interfaces/settingsinterface.h"
#include "dialogs/qviewhooks.h"
#include "qframeutils.h"
#include "qheatmaplabel.h"
#include "qheatmaprendering.h"
#include "qhuxutils.h"
#include "qpdftableprinter.h"
#include "widgets/qflowlayout.h"
#include "widgets/qxmlcombobox.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtGui/QCursor>
#include <QtGui/QPainter>
#include <QtGui/QTextDocument>
#include <QtGui/QTextTable>
#include <QtGui/QPdfWriter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QProgressDialog>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

const QString TileUrl = QStringLiteral("img://snapshot%1.jpg");

QHeatmapView::ProgressStep& progressStep()
{
    static QHeatmapView::ProgressStep step;
    return step;
}

QHeatmapView::Clock& heatmapClock()
{
    static QHeatmapView::Clock clock;
    return clock;
}

QDateTime nowLocal() { return heatmapClock() ? heatmapClock()() : QDateTime::currentDateTime(); }

// The wait cursor for the scope of a long drawing.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

QToolButton* toolButton(QWidget* parent, const char* name, const QString& icon, const QString& tip)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setIcon(QIcon(icon));
    b->setToolTip(tip);
    return b;
}

} // namespace

void QHeatmapView::setProgressStep(ProgressStep step) { progressStep() = std::move(step); }
void QHeatmapView::setClock(Clock clock) { heatmapClock() = std::move(clock); }

QHeatmapView::QHeatmapView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData&, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    buildForm();
    delete localSettings;
    delete globalSettings;
    m_palette = QHeatmapRendering::buildPalette();
    m_callbacks.reset(new QCoreCallback(app ? app->guiThread() : nullptr));

    const QString item = viewObjectName(name);
    IfApp* core = app ? app->core() : nullptr;
    if (!item.isEmpty()) {
        m_deviceId = QConfigItemInfo(item).device;
        if (!core || !core->objects() || !core->objects()->object(item, &m_proxy) || !m_proxy) {
            m_proxy = nullptr;
            logWarning(QStringLiteral("Q_VERIFY(m_app->core()->objects()->object(proxyObject, &m_proxy)) failed"));
        }
    }
    if (m_deviceId.isEmpty()) {
        m_desc->hide();
        m_snapshotButton->hide();
    }
    m_cameras->setIconManager(app ? app->icons() : nullptr);

    connect(m_type, &QTabBar::currentChanged, this, &QHeatmapView::heatmapTypeChanged);
    connect(m_userTime, &QToolButton::toggled, this, &QHeatmapView::heatmapTypeChanged);
    connect(m_layoutOne, &QToolButton::toggled, this, &QHeatmapView::heatmapTypeChanged);
    connect(m_layoutGrid, &QToolButton::toggled, this, &QHeatmapView::heatmapTypeChanged);
    connect(m_cameras, &QXmlComboBox::currentItemChanged, this, &QHeatmapView::heatmapQuery);
    connect(m_query, &QPushButton::clicked, this, &QHeatmapView::heatmapQuery);
    connect(m_back, &QToolButton::clicked, this, &QHeatmapView::prevoiusTimeRange);
    connect(m_forward, &QToolButton::clicked, this, &QHeatmapView::nextTimeRange);
    connect(m_slider, &QSlider::valueChanged, this, &QHeatmapView::intensityChanged);
    connect(m_hoursStart, &QTimeEdit::timeChanged, this, &QHeatmapView::hoursStartChanged);
    connect(m_hoursEnd, &QTimeEdit::timeChanged, this, &QHeatmapView::hoursEndChanged);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &QHeatmapView::heatmapClicked);
    connect(m_configButton, &QPushButton::clicked, this, &QHeatmapView::showConfigMenu);
    connect(m_filter, &QToolButton::toggled, this, &QHeatmapView::showFilters);
    connect(m_autoIntensity, &QCheckBox::toggled, this, &QHeatmapView::setAutoIntensity);
    connect(m_snapshotButton, &QPushButton::pressed, this, &QHeatmapView::changeSnapshotPath);
    if (core && core->devices() && core->devices()->notifier())
        m_callbacks->connectEmpty(core->devices()->notifier(), this, &QHeatmapView::setCameraList);

    m_label = new QHeatmapLabel(this);
    m_label->hide();
    setCameraList();
    m_filterWidget->setVisible(m_filter->isChecked());
    heatmapTypeChanged();
}

QHeatmapView::~QHeatmapView()
{
    m_callbacks.reset();
    if (m_proxy)
        m_proxy->release();
}

void QHeatmapView::logWarning(const QString& text) const
{
    if (m_app && m_app->log())
        m_app->log()->write(text);
    else
        qWarning("%s", qPrintable(text));
}

void QHeatmapView::buildForm()
{
    setObjectName(QStringLiteral("QHeatmapView"));
    resize(1208, 836);
    setWindowTitle(QString());
    auto* layout = new QVBoxLayout(this);
    // Wraps in a side panel's width instead of squeezing its fields and the type tabs.
    auto* top = new QFlowLayout;
    m_configButton = new QPushButton(QIcon(QStringLiteral(":/icons/edit.png")), QString(), this);
    m_configButton->setObjectName(QStringLiteral("configButton"));
    m_configButton->setToolTip(tr("Configure ..."));
    top->addWidget(m_configButton);
    m_cameras = new QXmlComboBox(this);
    m_cameras->setObjectName(QStringLiteral("cameraComboBox"));
    m_cameras->setToolTip(tr("Camera"));
    m_cameras->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // A long camera name is cut rather than the row wrapped in a wide window: the chooser asks for
    // its popup's width.
    m_cameras->setMaximumWidth(320);
    top->addWidget(m_cameras);
    m_type = new QTabBar(this);
    m_type->setObjectName(QStringLiteral("heatmapType"));
    m_type->setToolTip(tr("Heatmap type"));
    for (const QString& tab : { tr("Hours"), tr("Days"), tr("Days of week"), tr("Months") })
        m_type->addTab(tab);
    m_type->setCurrentIndex(0);
    m_type->setProperty("selector", true);
    // Every type in sight, never scrolled away: the bar is as wide as its four tabs, and a side
    // panel takes the view's minimum width where that is wider than its default.
    m_type->setUsesScrollButtons(false);
    m_type->setElideMode(Qt::ElideNone);
    top->addWidget(m_type);
    top->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_userTime = toolButton(this, "userTimeEnabled", QStringLiteral(":/icons/calendar.png"), tr("Enable user time range"));
    m_userTime->setCheckable(true);
    top->addWidget(m_userTime);
    m_back = toolButton(this, "backButton", QStringLiteral(":/icons/back.png"), tr("Previous"));
    m_back->setText(tr("Previous"));
    top->addWidget(m_back);
    m_begin = new QDateTimeEdit(this);
    m_begin->setObjectName(QStringLiteral("beginTimeEdit"));
    m_begin->setToolTip(tr("Start time"));
    m_begin->setMinimumWidth(150);
    m_begin->setDisplayFormat(QStringLiteral("ddd dd-MM-yyyy hh:00"));
    top->addWidget(m_begin);
    m_forward = toolButton(this, "forwardButton", QStringLiteral(":/icons/forward.png"), tr("Next"));
    m_forward->setText(tr("Next"));
    top->addWidget(m_forward);
    m_end = new QDateTimeEdit(this);
    m_end->setObjectName(QStringLiteral("endTimeEdit"));
    m_end->setToolTip(tr("End time"));
    m_end->setMinimumWidth(150);
    m_end->setDisplayFormat(QStringLiteral("ddd dd-MM-yyyy hh:59"));
    top->addWidget(m_end);
    m_query = new QPushButton(QIcon(QStringLiteral(":/icons/browser_refresh.png")), QString(), this);
    m_query->setObjectName(QStringLiteral("queryButton"));
    m_query->setToolTip(tr("Refresh"));
    top->addWidget(m_query);
    top->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("heatmapIntensitySlider"));
    m_slider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_slider->setMaximumWidth(200);
    m_slider->setRange(1, 10000);
    m_slider->setValue(1023);
    m_slider->setTracking(false);
    m_slider->setToolTip(tr("Heatmap intensity"));
    top->addWidget(m_slider);
    m_layoutOne = toolButton(this, "layoutOne", QStringLiteral(":/icons/grid_one.png"), tr("Enlarged view"));
    m_layoutOne->setCheckable(true);
    m_layoutGrid = toolButton(this, "layoutGrid", QStringLiteral(":/icons/grid_four.png"), tr("Grid view"));
    m_layoutGrid->setCheckable(true);
    m_layoutGroup = new QButtonGroup(this);
    m_layoutGroup->setObjectName(QStringLiteral("layoutTypeButtonGroup"));
    m_layoutGroup->setExclusive(true);
    m_layoutGroup->addButton(m_layoutOne);
    m_layoutGroup->addButton(m_layoutGrid);
    m_layoutGrid->setChecked(true);
    top->addWidget(m_layoutOne);
    top->addWidget(m_layoutGrid);
    top->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_filter = toolButton(this, "filterButton", QStringLiteral(":/icons/filter.png"), tr("Advanced filters"));
    m_filter->setCheckable(true);
    m_filter->setAutoRaise(false);
    top->addWidget(m_filter);
    layout->addLayout(top);

    m_filterWidget = new QWidget(this);
    m_filterWidget->setObjectName(QStringLiteral("filterWidget"));
    auto* filters = new QFlowLayout(m_filterWidget);
    filters->setSpacing(7);
    filters->setContentsMargins(0, 0, 0, 0);
    m_autoIntensity = new QCheckBox(tr("Auto intensity"), m_filterWidget);
    m_autoIntensity->setObjectName(QStringLiteral("autoIntensityCheckBox"));
    filters->addWidget(m_autoIntensity);
    filters->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    filters->addWidget(new QLabel(tr("Calculate heatmaps using selected data :"), m_filterWidget));
    for (int d = 0; d < 7; ++d) {
        m_days[d] = new QCheckBox(locale().dayName(d + 1, QLocale::ShortFormat), m_filterWidget);
        m_days[d]->setObjectName(QStringLiteral("day%1").arg(d + 1));
        m_days[d]->setChecked(true);
        filters->addWidget(m_days[d]);
    }
    filters->addWidget(new QLabel(tr("Start hour: "), m_filterWidget));
    m_hoursStart = new QTimeEdit(QTime(0, 0), m_filterWidget);
    m_hoursStart->setObjectName(QStringLiteral("hoursStartEdit"));
    m_hoursStart->setWrapping(true);
    m_hoursStart->setDisplayFormat(QStringLiteral("HH:00"));
    m_hoursStart->setToolTip(tr("Start hour"));
    filters->addWidget(m_hoursStart);
    filters->addWidget(new QLabel(tr("End hour :"), m_filterWidget));
    m_hoursEnd = new QTimeEdit(QTime(23, 0), m_filterWidget);
    m_hoursEnd->setObjectName(QStringLiteral("hoursEndEdit"));
    m_hoursEnd->setWrapping(true);
    m_hoursEnd->setDisplayFormat(QStringLiteral("HH:59"));
    m_hoursEnd->setToolTip(tr("End hour"));
    filters->addWidget(m_hoursEnd);
    layout->addWidget(m_filterWidget);

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("textBrowser"));
    m_browser->setFrameShape(QFrame::NoFrame);
    m_browser->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    m_browser->setOpenLinks(false);
    layout->addWidget(m_browser, 1);

    auto* pathRow = new QHBoxLayout;
    m_snapshotButton = new QPushButton(tr("Change snapshot directory ..."), this);
    m_snapshotButton->setObjectName(QStringLiteral("snapshotPathButton"));
    pathRow->addWidget(m_snapshotButton);
    pathRow->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addLayout(pathRow);
    m_desc = new QLabel(this);
    m_desc->setObjectName(QStringLiteral("descLabel"));
    m_desc->setWordWrap(true);
    m_desc->setText(tr("<p><span style=\" font-weight:600;\">Heatmaps</span> show motion heatmaps for video "
                       "channels. </p><p>Heatmaps can be generated by network camera, VCA data or motion data. To "
                       "generate heatmaps  network camera has to support heatmap reports and heatmaps have to be "
                       "enabled both in network camera configuration and in DVR camera configuration in <span "
                       "style=\" font-weight:600;\">Device</span> tab. When <span style=\" font-weight:600;\">VCA - "
                       "Video content analysis</span> module is activated for camera heatmaps can be enabled in "
                       "<span style=\" font-weight:600;\">Advanced</span> tab. Heatmaps can also be generated using "
                       "motion detection if enabled in <span style=\" font-weight:600;\">Motion</span> tab in DVR "
                       "camera configuration, but results can be inaccurate in this case.</p>"));
    layout->addWidget(m_desc);

    setTabOrder(m_cameras, m_back);
    setTabOrder(m_back, m_begin);
    setTabOrder(m_begin, m_forward);
    setTabOrder(m_forward, m_end);
    setTabOrder(m_end, m_query);
}

void QHeatmapView::setCameraList()
{
    const QSignalBlocker blocker(m_cameras);
    const QString remembered = m_cameras->selectedObject();
    m_cameraDocument = QDomDocument();
    QDomElement root = m_cameraDocument.createElement(QStringLiteral("item"));
    m_cameraDocument.appendChild(root);
    root.setAttribute(QStringLiteral("text"), tr("Choose heatmap camera"));
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfDeviceManager* devices = core ? core->devices() : nullptr;
    if (devices) {
        QDeviceTreeOptions options;
        options.property = QStringLiteral("heatmap");
        bool known = true;
        if (!m_deviceId.isEmpty()) {
            IfDeviceInfo* device = nullptr;
            known = devices->device(m_deviceId, &device) && device;
            if (device)
                device->release();
        }
        if (known)
            devices->tree(m_deviceId, QStringLiteral("video"), root, options);
    }
    m_cameras->setContent(root, true, false);
    m_cameras->setSelectedObject(remembered);
}

void QHeatmapView::heatmapTypeChanged()
{
    m_type->show();
    const bool user = m_userTime->isChecked();
    const bool grid = m_layoutGrid->isChecked();
    const int tab = qMax(0, m_type->currentIndex());
    static const char* groupings[] = { "hour", "day", "weekday", "month" };
    int type = Day;
    QString grouping;
    if (user) {
        type = UserRange;
        if (grid)
            grouping = QLatin1String(groupings[tab]);
        else
            m_type->hide();
    } else if (grid) {
        static const int types[] = { Day, Month, Month, Year };
        type = types[tab];
        grouping = QLatin1String(groupings[tab]);
    } else {
        static const int types[] = { Hour, Day, Day, Month };
        type = types[tab];
    }
    setRangeType(type, grouping);
    heatmapQuery();
}

void QHeatmapView::setRangeType(int type, const QString& grouping)
{
    if (!m_rangeSet || type != m_rangeType) {
        m_rangeSet = true;
        const QSignalBlocker beginBlocker(m_begin);
        const QSignalBlocker endBlocker(m_end);
        m_rangeType = type;
        const QDateTime now = nowLocal();
        const QDate today = now.date();
        m_begin->setCalendarPopup(type == Day || type == UserRange);
        switch (type) {
        case Hour:
            m_begin->setDisplayFormat(QStringLiteral("dddd dd-MM-yyyy hh:00"));
            m_begin->setDateTime(QDateTime(today, QTime(now.time().hour(), 0)));
            m_begin->setCurrentSection(QDateTimeEdit::HourSection);
            break;
        case Day:
            m_begin->setDisplayFormat(QStringLiteral("dddd d MMMM yyyy"));
            m_begin->setDateTime(QDateTime(today, QTime(0, 0)));
            m_begin->setCurrentSection(QDateTimeEdit::DaySection);
            break;
        case UserRange:
            m_begin->setDisplayFormat(QStringLiteral("dddd dd-MM-yyyy"));
            m_end->setDisplayFormat(QStringLiteral("dddd dd-MM-yyyy"));
            m_end->setCalendarPopup(true);
            m_begin->setDateTime(QDateTime(today, QTime(0, 0)));
            m_end->setDateTime(QDateTime(today.addDays(1), QTime(0, 0)));
            m_begin->setCurrentSection(QDateTimeEdit::DaySection);
            m_end->setCurrentSection(QDateTimeEdit::DaySection);
            break;
        case Month:
            m_begin->setDisplayFormat(QStringLiteral("MMMM yyyy"));
            m_begin->setDateTime(QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0)));
            m_begin->setCurrentSection(QDateTimeEdit::MonthSection);
            break;
        case Year:
            m_begin->setDisplayFormat(QStringLiteral("yyyy"));
            m_begin->setDateTime(QDateTime(QDate(today.year(), 1, 1), QTime(0, 0)));
            m_begin->setCurrentSection(QDateTimeEdit::YearSection);
            break;
        default:
            break;
        }
        m_end->setVisible(type == UserRange);
        m_back->setVisible(type != UserRange);
        m_forward->setVisible(type != UserRange);
    }
    if (grouping != m_groupBy) {
        static const QStringList allowed = { QStringLiteral("hour"), QStringLiteral("weekday"), QStringLiteral("day"),
            QStringLiteral("month"), QString() };
        if (!allowed.contains(grouping))
            logWarning(QStringLiteral("Q_ASSERTL(groupBy is \"hour\", \"weekday\", \"day\", \"month\" or empty) failed"));
        m_groupBy = grouping;
    }
}

void QHeatmapView::moveTimeRange(int steps)
{
    QDateTime begin = m_begin->dateTime();
    switch (m_rangeType) {
    case Hour:
        begin = begin.addMSecs(qint64(steps) * 3600000);
        break;
    case Day:
        begin = begin.addDays(steps);
        break;
    case Month:
        begin = begin.addMonths(steps);
        break;
    case Year:
        begin = begin.addYears(steps);
        break;
    default:
        return;
    }
    m_begin->setDateTime(begin);
    heatmapQuery();
}

void QHeatmapView::prevoiusTimeRange() { moveTimeRange(-1); }
void QHeatmapView::nextTimeRange() { moveTimeRange(1); }

qint64 QHeatmapView::rangeEnd(qint64 from) const
{
    switch (m_rangeType) {
    case Hour:
        return from + 3540000;
    case Day:
        return from + 86340000;
    case UserRange:
        return m_end->dateTime().toMSecsSinceEpoch() + 86340000;
    case Month:
        return m_begin->dateTime().addMonths(1).toMSecsSinceEpoch() - 60000;
    case Year:
        return m_begin->dateTime().addYears(1).toMSecsSinceEpoch() - 60000;
    default:
        logWarning(QStringLiteral("Q_ASSERTL(false) failed: unknown range type"));
        return -60000;
    }
}

QList<qint32> QHeatmapView::selectedHours() const
{
    QList<qint32> hours;
    for (int h = m_hoursStart->time().hour(); h <= m_hoursEnd->time().hour(); ++h)
        hours << h;
    return hours.size() == 24 ? QList<qint32>() : hours;
}

QList<qint32> QHeatmapView::selectedWeekdays() const
{
    QList<qint32> days;
    for (int d = 0; d < 7; ++d)
        if (m_days[d]->isChecked())
            days << d + 1;
    return days.size() == 7 ? QList<qint32>() : days;
}

void QHeatmapView::hoursStartChanged(const QTime& time)
{
    if (m_hoursEnd->time().hour() < time.hour()) {
        const QSignalBlocker blocker(m_hoursEnd);
        m_hoursEnd->setTime(QTime(time.hour(), 59));
    }
}

void QHeatmapView::hoursEndChanged(const QTime& time)
{
    if (time.hour() < m_hoursStart->time().hour()) {
        const QSignalBlocker blocker(m_hoursStart);
        m_hoursStart->setTime(QTime(time.hour(), 0));
    }
}

void QHeatmapView::heatmapQuery()
{
    m_tiles.clear();
    const QString selected = m_cameras->selectedObject();
    if (selected.isEmpty())
        return;
    const QChannelInfo channel(selected);
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfHeatmapQuery* cmd = nullptr;
    if (!core || !core->ioManager() || !core->ioManager()->create(&cmd) || !cmd)
        return;
    const QIfPtr<IfHeatmapQuery> held = QIfPtr<IfHeatmapQuery>::adopt(cmd);
    QHeatmapQueryReq& req = cmd->req();
    req.type = 0;
    req.deviceId = channel.device == QLatin1String("hux") ? QStringLiteral("hux") : QStringLiteral("kols");
    req.videoChannel = channel.number;
    req.from = m_begin->dateTime().toMSecsSinceEpoch();
    req.to = rangeEnd(req.from);
    req.groupBy = m_groupBy;
    req.hours = selectedHours();
    req.weekdays = selectedWeekdays();
    executeObjectCmd(QConfigItemInfo(QStringLiteral("object.heatmaps"), channel.device).name(), cmd, this, m_app);
    const QHeatmapQueryRes res = cmd->isSuccess() ? cmd->res() : QHeatmapQueryRes();

    m_cameraPicture = QPixmap();
    QProgressDialog progress(tr("Generating heatmaps. Please wait..."), tr("Cancel"), 0, res.result.size(), this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    for (int i = 0; i < res.result.size(); ++i) {
        progress.setValue(i);
        if (progressStep())
            progressStep()(&progress, i);
        const QHeatmapQueryResult& r = res.result.at(i);
        QHeatmapTile tile;
        if (!progress.wasCanceled())
            tile.pixmap = renderHeatmap(r.snapshot, r.heatmap);
        tile.heatmap = r.heatmap;
        tile.snapshot = r.snapshot;
        tile.count = r.count;
        tile.caption = groupCaption(i);
        m_tiles.insert(TileUrl.arg(i), tile);
    }
    progress.setValue(res.result.size());
    m_maxValue = res.maxValue;
    setAutoIntensity();
    showHeatmaps(0, 0, 100);
}

void QHeatmapView::intensityChanged()
{
    const WaitCursor wait;
    QTextDocument* document = m_browser->document();
    for (auto it = m_tiles.begin(); it != m_tiles.end(); ++it) {
        it->pixmap = renderHeatmap(it->snapshot, it->heatmap);
        document->addResource(QTextDocument::ImageResource, QUrl(it.key()), it->pixmap);
    }
    m_browser->viewport()->update();
}

void QHeatmapView::setAutoIntensity()
{
    if (m_maxValue > m_slider->maximum())
        m_slider->setMaximum(m_maxValue);
    if (m_autoIntensity->isChecked())
        m_slider->setValue(qMax(1, int(m_maxValue)));
}

void QHeatmapView::heatmapClicked(const QUrl& url)
{
    const auto it = m_tiles.constFind(url.toString());
    if (it == m_tiles.constEnd())
        return;
    m_label->setHeatmap(it->heatmap, it->pixmap);
    m_label->setWindowTitle(it->caption);
    m_label->show();
}

void QHeatmapView::showFilters() { m_filterWidget->setVisible(m_filter->isChecked()); }

void QHeatmapView::showConfigMenu()
{
    QMenu menu;
    QAction* pdf = menu.addAction(tr("Export to PDF file..."));
    if (QViewHooks::runMenu(&menu, QCursor::pos()) == pdf)
        exportToPdf();
}

QString QHeatmapView::snapshotPath()
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfHeatmapGetSnapshotPath* cmd = nullptr;
    if (!m_proxy || !core || !core->ioManager() || !core->ioManager()->create(&cmd) || !cmd)
        return QString();
    const QIfPtr<IfHeatmapGetSnapshotPath> held = QIfPtr<IfHeatmapGetSnapshotPath>::adopt(cmd);
    m_proxy->send(cmd);
    return executeCmd(cmd, this, m_app->log()) ? cmd->res().path : QString();
}

void QHeatmapView::setSnapshotPath(const QString& path)
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfHeatmapSetSnapshotPath* cmd = nullptr;
    if (!m_proxy || !core || !core->ioManager() || !core->ioManager()->create(&cmd) || !cmd)
        return;
    const QIfPtr<IfHeatmapSetSnapshotPath> held = QIfPtr<IfHeatmapSetSnapshotPath>::adopt(cmd);
    cmd->req().path = path;
    m_proxy->send(cmd);
    executeCmd(cmd, this, m_app->log());
}

void QHeatmapView::changeSnapshotPath()
{
    if (!m_proxy)
        return;
    const QString current = snapshotPath();
    if (current.isEmpty())
        return;
    QString text = current;
    // Cancel sends nothing; OK sends a text that is not empty.
    if (!QViewHooks::askText(this, tr("Change snapshot path"), tr("Snapshot path:"), text) || text.isEmpty())
        return;
    setSnapshotPath(text);
}

void QHeatmapView::exportToPdf()
{
    const QString fileName = QHuxFileDialog::getSaveFileName(this, tr("Export PDF"),
        QHuxUtils::exportFilePath(QStringLiteral("heatmap"), QStringLiteral("pdf")), tr("PDF files (*.pdf)"));
    if (fileName.isEmpty())
        return;
    // The check leaves a file that is there as it was and removes a new one again: nothing is
    // written before the options are accepted.
    {
        const bool existed = QFile::exists(fileName);
        QFile check(fileName);
        if (!check.open(QIODevice::WriteOnly | QIODevice::Append)) {
            QViewHooks::message(QMessageBox::Critical, this, tr("PDF export"), tr("PDF export error !"), QMessageBox::Ok);
            return;
        }
        check.close();
        if (!existed)
            QFile::remove(fileName);
    }
    QPdfPrintOptionsDialog dialog(this, QPdfPrintOptions());
    if (QViewHooks::runDialog(&dialog) != QDialog::Accepted)
        return;
    const QPdfPrintOptions options = dialog.options();
    QString error;
    bool written = false;
    {
        const WaitCursor wait;
        // Pages at the screen's resolution, as the grid's pixel sizes are meant.
        const int dpi = logicalDpiY();
        written = QPdfTablePrinter::writePdf(fileName, options.pageLayout(), [&](QPdfWriter& writer) {
            writer.setResolution(dpi);
            const QRect page = writer.pageLayout().paintRectPixels(dpi);
            // print() lays the browser's unpaginated document out inside margins of 2 cm on the page (as
            // Qt documents it): the grid is sized for what is left, or its tiles run past the page's edge.
            const int margin = int((2 / 2.54) * dpi);
            showHeatmaps(page.width() - 2 * margin, page.height() - 2 * margin, options.scale);
            // Each table's captions are its header row: a page break then moves them with their tiles
            // instead of leaving them alone at the foot of the page before.
            for (QTextFrame* frame : m_browser->document()->rootFrame()->childFrames())
                if (auto* table = qobject_cast<QTextTable*>(frame)) {
                    QTextTableFormat format = table->format();
                    format.setHeaderRowCount(1);
                    table->setFormat(format);
                }
            m_browser->document()->print(&writer);
        }, &error);
        showHeatmaps(0, 0, 100);
    }
    if (!written) {
        QViewHooks::message(QMessageBox::Critical, this, tr("PDF export"),
            tr("PDF export error !") + QLatin1Char('\n') + error, QMessageBox::Ok);
        return;
    }
    if (QViewHooks::message(QMessageBox::Question, this, tr("PDF export finished!"), tr("Do you want to open report?"),
            QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes) {
        if (!QHuxFileDialog::openUrl(QUrl(QStringLiteral("file:///%1").arg(fileName))))
            logWarning(QStringLiteral("Q_VERIFY(QDesktopServices::openUrl(url)) failed"));
    }
}

int QHeatmapView::groupCount() const
{
    if (m_groupBy == QLatin1String("hour"))
        return 24;
    if (m_groupBy == QLatin1String("weekday"))
        return 7;
    if (m_groupBy == QLatin1String("day"))
        return m_rangeType == Month ? m_begin->date().daysInMonth() : 31;
    if (m_groupBy == QLatin1String("month"))
        return 12;
    return 1;
}

QString QHeatmapView::groupCaption(int index) const
{
    if (m_groupBy == QLatin1String("hour"))
        return QTime(qBound(0, index, 23), 0).toString(QStringLiteral("hh:mm"));
    if (m_groupBy == QLatin1String("weekday"))
        return locale().standaloneDayName(index + 1, QLocale::LongFormat);
    if (m_groupBy == QLatin1String("day")) {
        if (m_rangeType == Month)
            return QStringLiteral("%1 %2").arg(index + 1).arg(locale().toString(m_begin->date(), QStringLiteral("MMMM")));
        return tr("Day %1").arg(index + 1);
    }
    if (m_groupBy == QLatin1String("month"))
        return locale().standaloneMonthName(index + 1, QLocale::LongFormat);
    return index == 0 ? heatmapTitle() : QString::number(index);
}

QString QHeatmapView::heatmapTitle() const
{
    const QString selected = m_cameras->selectedObject();
    const QChannelInfo channel(selected);
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfDeviceManager* devices = core ? core->devices() : nullptr;
    QString title = (devices ? devices->deviceText(channel.device) : QString()) + QStringLiteral(", ")
        + (devices ? devices->channelName(selected) : QString()) + QStringLiteral("<br/>");
    title += m_begin->text();
    if (m_end->isVisibleTo(const_cast<QHeatmapView*>(this)) && m_rangeType == UserRange)
        title += QStringLiteral(" - ") + m_end->text();
    if (!selectedHours().isEmpty())
        title += QStringLiteral("   ") + m_hoursStart->text() + QLatin1Char('-') + m_hoursEnd->text();
    for (qint32 day : selectedWeekdays())
        title += QStringLiteral(", ") + locale().dayName(day, QLocale::ShortFormat);
    return title;
}

QPixmap QHeatmapView::cameraSnapshot()
{
    if (m_cameraPicture.isNull()) {
        const QByteArray bytes = grabCameraFrame(m_cameras->selectedObject());
        const QImage image = bytes.isEmpty() ? QImage() : QHeatmapRendering::decodeBounded(bytes);
        if (!image.isNull()) {
            m_cameraPicture = QPixmap::fromImage(image);
        } else {
            m_cameraPicture = QPixmap(1024, 768);
            m_cameraPicture.fill(Qt::darkGray);
        }
    }
    return m_cameraPicture.copy();
}

QByteArray QHeatmapView::grabCameraFrame(const QString& channelName) const
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfVideoChannel* channel = nullptr;
    if (channelName.isEmpty() || !core || !core->objects() || !core->objects()->object(channelName, &channel) || !channel)
        return QByteArray();
    QByteArray bytes;
    const int streams = qMin(4, channel->streamCount());
    for (int i = 0; i < streams && bytes.isEmpty(); ++i) {
        IfVideoStream* stream = channel->stream(i);
        if (!stream || !stream->hasRawConsumers())
            continue;
        IfFrame* frame = nullptr;
        if (!stream->lastRawFrame(&frame) || !frame)
            continue;
        if (frame->meta() && frame->meta()->codec() == IfFrameMeta::RawVideo) {
            const QImage image = QFrameUtils::toImage(frame);
            QBuffer buffer(&bytes);
            if (!image.isNull() && buffer.open(QIODevice::WriteOnly))
                image.save(&buffer, "JPG");
        }
        frame->release();
    }
    channel->release();
    return bytes;
}

QPixmap QHeatmapView::renderHeatmap(const QByteArray& snapshot, const QHeatmapData& heatmap)
{
    QPixmap base;
    QImage decoded;
    if (!snapshot.isEmpty()) {
        decoded = QHeatmapRendering::decodeBounded(snapshot);
        if (decoded.isNull())
            return QPixmap(); // an undecodable snapshot: nothing is drawn
    } else {
        base = cameraSnapshot();
    }
    if (!QHeatmapRendering::isDrawable(heatmap)) {
        QPixmap tile = decoded.isNull() ? base : QPixmap::fromImage(decoded);
        QHeatmapRendering::drawNoData(tile, tr("Data not available"), m_browser->font());
        return tile;
    }
    QImage tile = decoded.isNull() ? base.toImage() : std::move(decoded); // drawn on without a copy
    QHeatmapRendering::drawHeatmap(tile, heatmap, qMax(1, m_slider->value()), m_palette, m_resizer, m_scratch);
    return QPixmap::fromImage(tile);
}

QString QHeatmapView::groupHeaderRow(int row, int tiles, int perRow, int offset) const
{
    QString html = QStringLiteral("<tr>");
    for (int t = row * perRow + offset, n = 0; t < tiles && n < perRow; ++t, ++n)
        html += QStringLiteral("<th>%1</th>").arg(groupCaption(t));
    return html + QStringLiteral("</tr>");
}

void QHeatmapView::showHeatmaps(int width, int height, int scale)
{
    const WaitCursor wait;
    const int w0 = width == 0 ? m_browser->width() : width;
    const int h0 = height == 0 ? m_browser->height() : height;
    int tiles = groupCount();
    const int perRow = qMax(1, 300 / qMax(scale, 1));
    const int lastRow = tiles / perRow;
    int w = 0;
    int h = 0;
    if (tiles == 1) {
        w = w0 - 50;
        h = h0 - 70;
    } else {
        w = w0 / perRow - 20;
        h = (2 * w) / 3;
    }
    w = qMax(10, w);
    h = qMax(10, h);
    const QSize size = QSize(300, 200).scaled(w, h, Qt::KeepAspectRatio);
    m_browser->clear();
    QString html;
    if (tiles > 1)
        html += QStringLiteral("<p><h1>") + heatmapTitle() + QStringLiteral("</h1></p>");
    int firstRow = 0;
    int offset = 0;
    if (m_groupBy == QLatin1String("hour")) {
        const int first = m_hoursStart->time().hour();
        firstRow = first / perRow;
        offset = first % perRow;
        tiles = qMin(tiles, m_hoursEnd->time().hour() + 1);
    }
    QTextDocument* document = m_browser->document();
    for (int r = firstRow; r <= lastRow; ++r) {
        if (r * perRow + offset >= tiles)
            break;
        html += QStringLiteral("<table cellspacing='10'>") + groupHeaderRow(r, tiles, perRow, offset) + QStringLiteral("<tr>");
        for (int t = r * perRow + offset, n = 0; t < tiles && n < perRow; ++t, ++n) {
            const QString url = TileUrl.arg(t);
            const QHeatmapTile tile = m_tiles.value(url);
            document->addResource(QTextDocument::ImageResource, QUrl(url), tile.pixmap);
            const QString image = QStringLiteral("<img src='%1' width='%2' height='%3'/>").arg(url).arg(size.width()).arg(size.height());
            if (!tile.heatmap.values.isEmpty())
                html += QStringLiteral("<td><a href='%1'>%2</a></td>").arg(url, image);
            else
                html += QStringLiteral("<td>%1</td>").arg(image);
        }
        html += QStringLiteral("</tr></table>");
    }
    m_html = html;
    m_browser->setHtml(html);
}
