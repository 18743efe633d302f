#include "qmotionsearchview.h"

#include "callbacks/qcorecallbackqueued.h"
#include "channels/qchannelinfo.h"
#include "devices/qconfigiteminfo.h"
#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/apploginterface.h"
#include "interfaces/archiveinterface.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "qdetectionmaskdialog.h"
#include "dialogs/qviewhooks.h"
#include "qmotionsearchthumbnail.h"
#include "qhuxutils.h"
#include "qviewhelper.h"
#include "texts/qtimestamp.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

namespace {

const QString VideoType = QStringLiteral("video");
const QString MetaProperty = QStringLiteral("motionData");
const QString EngineObject = QStringLiteral("object.motionSearch");

QMotionSearchView::Clock& viewClock()
{
    static QMotionSearchView::Clock c;
    return c;
}

qint64 nowMs() { return viewClock() ? viewClock()() : QTimestamp::now(); }

QString positionText(const char* file, int line) { return QStringLiteral("%1:%2").arg(QLatin1String(file)).arg(line); }

} // namespace

void QMotionSearchView::setClock(Clock c) { viewClock() = std::move(c); }

QMotionSearchView::QMotionSearchView(HuxInterface* app, const QString&, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_context(context)
{
    buildForm();
    m_callbacks.reset(new QCoreCallback(app ? app->guiThread() : nullptr));
    m_detectionMask = QBitArray(kMotionGridSize, true);
    m_sensitivity = 220;
    m_thumbnailCx = optionValue(QStringLiteral("motion.search.view.thumbnail.cx"), 160);
    m_thumbnailCy = optionValue(QStringLiteral("motion.search.view.thumbnail.cy"), 120);
    m_list->setIconSize(QSize(m_thumbnailCx, m_thumbnailCy));
    // The view keeps no settings.
    delete localSettings;
    delete globalSettings;

    ArchiveInterface* archive = app ? app->archive() : nullptr;
    int number = m_context.value(QStringLiteral("archnum"), -1).toInt();
    if (archive && (number < 0 || number >= archive->playerCount()))
        number = 0;
    m_player = archive ? archive->player(number) : nullptr;
    QObject* playerObject = archive ? archive->playerObject(number) : nullptr;
    if (playerObject) {
        connect(playerObject, SIGNAL(mapRangeChanged(qint64, qint64)), this,
            SLOT(archiveMapRangeChanged(qint64, qint64)));
        connect(playerObject, SIGNAL(currEventChanged()), this, SLOT(currEventChanged()));
    }
    if (m_player)
        archiveMapRangeChanged(m_player->mapBegin(), m_player->mapEnd());

    showIdle();
    m_helper = new QViewHelper(this);
    m_helper->setup(m_beginEdit, m_endEdit, m_timeButton, m_player);

    connect(m_searchButton, &QPushButton::clicked, this, &QMotionSearchView::startSearch);
    connect(m_cancelButton, &QPushButton::clicked, this, &QMotionSearchView::cancelSearch);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QMotionSearchView::listItemDoubleClicked);
    connect(m_maskButton, &QPushButton::clicked, this, &QMotionSearchView::updateDetectionMask);
    connect(m_clearButton, &QPushButton::clicked, this, &QMotionSearchView::clearContents);
    if (auto* current = app ? dynamic_cast<QObject*>(app->current()) : nullptr)
        connect(current, SIGNAL(videoChannelChanged()), this, SLOT(currentVideoChannelChanged()));
    currentVideoChannelChanged();
}

QMotionSearchView::~QMotionSearchView()
{
    m_pollTimer.reset();
    m_eventTimer.reset();
    // No cancel is sent: the engine abandons a search that is not polled within its timeout.
    releaseStateCmd(true);
    m_callbacks.reset();
    if (m_player)
        m_player->removeEvents(this);
    releaseDevice();
}

void QMotionSearchView::buildForm()
{
    setObjectName(QStringLiteral("QMotionSearchView"));
    setWindowTitle(tr("Motion Search"));
    resize(1054, 767);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));

    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("headerWidget"));
    auto* row = new QHBoxLayout(m_header);
    row->setObjectName(QStringLiteral("horizontalLayout_4"));
    row->setSpacing(6);
    row->setContentsMargins(0, 0, 0, 0);
    m_cameraButton = new QToolButton(m_header);
    m_cameraButton->setObjectName(QStringLiteral("cameraButton"));
    m_cameraButton->setEnabled(false);
    m_cameraButton->setAutoRaise(true);
    m_cameraButton->setIcon(QIcon(QStringLiteral(":/icons/video.png")));
    row->addWidget(m_cameraButton);
    m_cameraEdit = new QLineEdit(m_header);
    m_cameraEdit->setObjectName(QStringLiteral("cameraEdit"));
    m_cameraEdit->setReadOnly(true);
    m_cameraEdit->setFrame(true);
    QSizePolicy stretch(QSizePolicy::Expanding, QSizePolicy::Fixed);
    stretch.setHorizontalStretch(1);
    m_cameraEdit->setSizePolicy(stretch);
    m_cameraEdit->setMinimumWidth(150);
    m_cameraEdit->setToolTip(tr("Select camera by clicking on a video view ..."));
    m_cameraEdit->setPlaceholderText(tr("Select camera by clicking on video view..."));
    row->addWidget(m_cameraEdit);
    row->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    auto* beginLabel = new QLabel(tr("Begin time:"), m_header);
    beginLabel->setObjectName(QStringLiteral("beginTimeLabel"));
    row->addWidget(beginLabel);
    m_beginEdit = new QDateTimeEdit(m_header);
    m_beginEdit->setObjectName(QStringLiteral("beginTimeEdit"));
    m_beginEdit->setCalendarPopup(true);
    row->addWidget(m_beginEdit);
    auto* endLabel = new QLabel(tr("End time:"), m_header);
    endLabel->setObjectName(QStringLiteral("endTimeLabel"));
    row->addWidget(endLabel);
    m_endEdit = new QDateTimeEdit(m_header);
    m_endEdit->setObjectName(QStringLiteral("endTimeEdit"));
    m_endEdit->setCalendarPopup(true);
    row->addWidget(m_endEdit);
    m_timeButton = new QPushButton(m_header);
    m_timeButton->setObjectName(QStringLiteral("timeButton"));
    m_timeButton->setIcon(QIcon(QStringLiteral(":/icons/calendar.png")));
    row->addWidget(m_timeButton);
    m_maskButton = new QPushButton(QIcon(QStringLiteral(":/icons/heatmap.png")), tr("Mask"), m_header);
    m_maskButton->setObjectName(QStringLiteral("detectionMaskButton"));
    row->addWidget(m_maskButton);
    m_fastSearch = new QCheckBox(tr("Fast search"), m_header);
    m_fastSearch->setObjectName(QStringLiteral("fastSearchCheckBox"));
    m_fastSearch->setToolTip(
        tr("Use fast search mode. \nFast search uses motion metadata stored with video data and it doesn't "
           "require full video decoding during search. \nTo enable generation of motion metadata go to camera "
           "configuration, select 'Motion' tab and check 'Enable fast motion search'."));
    row->addWidget(m_fastSearch);
    row->addSpacerItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_clearButton = new QPushButton(m_header);
    m_clearButton->setObjectName(QStringLiteral("clearButton"));
    m_clearButton->setIcon(QIcon(QStringLiteral(":/icons/delete.png")));
    row->addWidget(m_clearButton);
    m_searchButton = new QPushButton(QIcon(QStringLiteral(":/icons/search.png")), tr("Search"), m_header);
    m_searchButton->setObjectName(QStringLiteral("searchButton"));
    row->addWidget(m_searchButton);
    grid->addWidget(m_header, 0, 0);

    m_progress = new QWidget(this);
    m_progress->setObjectName(QStringLiteral("searchProgressWidget"));
    auto* progressRow = new QHBoxLayout(m_progress);
    progressRow->setObjectName(QStringLiteral("horizontalLayout"));
    progressRow->setContentsMargins(0, 0, 0, 0);
    progressRow->addSpacerItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_progressLabel = new QLabel(m_progress);
    m_progressLabel->setObjectName(QStringLiteral("progressLabel"));
    progressRow->addWidget(m_progressLabel);
    m_progressBar = new QProgressBar(m_progress);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setValue(0);
    progressRow->addWidget(m_progressBar);
    m_cancelButton = new QPushButton(QIcon(QStringLiteral(":/icons/cancel.png")), tr("Cancel"), m_progress);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    progressRow->addWidget(m_cancelButton);
    progressRow->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addWidget(m_progress, 1, 0);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("listWidget"));
    m_list->setViewMode(QListView::IconMode);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setUniformItemSizes(true);
    m_list->setWordWrap(true);
    grid->addWidget(m_list, 2, 0);

    m_status = new QLabel(QStringLiteral("Searching ..."), this);
    m_status->setObjectName(QStringLiteral("statusLabel"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setMargin(0);
    grid->addWidget(m_status, 3, 0);
}

int QMotionSearchView::optionValue(const QString& key, int fallback) const
{
    CmdLineInterface* options = m_app ? m_app->cmdLine() : nullptr;
    if (!options)
        return fallback;
    bool ok = false;
    const int value = options->value(key, fallback).toInt(&ok);
    return ok ? value : fallback;
}

void QMotionSearchView::logWarning(const QString& text) const
{
    if (m_app && m_app->log())
        m_app->log()->write(text);
    else
        qWarning("%s", qPrintable(text));
}

void QMotionSearchView::showIdle()
{
    m_progress->hide();
    m_header->show();
    m_status->hide();
    m_status->clear();
}

void QMotionSearchView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_eventTimer)
        m_eventTimer = QViewHooks::startTimer(this, EventIntervalMs, true, [this] { updateCurrentEvent(); });
}

void QMotionSearchView::hideEvent(QHideEvent* event)
{
    m_eventTimer.reset();
    QWidget::hideEvent(event);
}

void QMotionSearchView::releaseDevice()
{
    if (m_proxy)
        m_proxy->release();
    m_proxy = nullptr;
    if (m_currentDevice)
        m_currentDevice->release();
    m_currentDevice = nullptr;
}

void QMotionSearchView::currentVideoChannelChanged()
{
    CurrentItemInterface* current = m_app ? m_app->current() : nullptr;
    m_currentChannel = current ? current->videoChannel() : QString();
    const QChannelInfo info(m_currentChannel);
    m_currentArchiveIndex = info.archiveIndex;
    releaseDevice();
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (!info.device.isEmpty() && core) {
        if (!core->devices() || !core->devices()->device(info.device, &m_currentDevice) || !m_currentDevice) {
            m_currentDevice = nullptr;
            logWarning(QStringLiteral(
                "Q_VERIFYL(m_app->core()->devices()->device(channelInfo.device, &m_currentDevice)) failed at %1")
                           .arg(positionText(__FILE__, __LINE__)));
        }
    }
    if (m_currentDevice) {
        // The local archive's recordings are searched by the engine of this program's own device.
        const QString deviceId = info.archiveIndex == 1 ? core->name() : m_currentDevice->id();
        const QString object = QConfigItemInfo(EngineObject, deviceId).name();
        if (!core->objects() || !core->objects()->object(object, &m_proxy) || !m_proxy) {
            m_proxy = nullptr;
            logWarning(QStringLiteral("Q_VERIFYL(m_app->core()->objects()->object(QConfigItemInfo(\"object.motionSearch\", "
                                      "deviceId).name(), &m_proxy)) failed at %1")
                           .arg(positionText(__FILE__, __LINE__)));
        }
    }

    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    const QString live = info.device.isEmpty() ? QString() : QChannelInfo(info.device, info.type, info.number, -1).name();
    if (icons)
        m_cameraButton->setIcon(icons->icon(live.isEmpty() ? VideoType : live));
    QString text = core && core->devices() ? core->devices()->channelName(m_currentChannel) : QString();
    if (info.archiveIndex == 1 && !m_currentChannel.isEmpty())
        text += QLatin1Char(' ') + tr("( local recordings )");
    m_cameraEdit->setText(text);
    const bool meta = m_currentDevice && m_currentDevice->hasItemProperty(info.type, info.number, MetaProperty);
    m_fastSearch->setEnabled(meta);
    m_fastSearch->setChecked(meta);
}

bool QMotionSearchView::showNoCameraBox()
{
    QViewHooks::message(QMessageBox::Information, this, tr("Motion search"),
        tr("Please select camera by clicking on video view."), QMessageBox::Ok);
    return false;
}

void QMotionSearchView::fillSearchRequest(QMotionSearchStartReq& request) const
{
    request.from = m_beginEdit->dateTime().toMSecsSinceEpoch();
    request.to = m_endEdit->dateTime().toMSecsSinceEpoch();
    request.fastSearch = m_fastSearch->isEnabled() && m_fastSearch->isChecked();
    request.minInterval = optionValue(QStringLiteral("motion.search.view.min_interval"), 3);
    request.sensitivity = m_sensitivity;
    for (int i = 0; i < kMotionGridSize; ++i)
        request.detectionMask[std::size_t(i)] = i < m_detectionMask.size() && m_detectionMask.testBit(i);
}

void QMotionSearchView::startSearch()
{
    if (m_helper)
        m_helper->applyRange();
    if (m_currentChannel.isEmpty() || !m_currentDevice) {
        showNoCameraBox();
        return;
    }
    if (!m_proxy)
        return;
    clearContents();
    IfApp* core = m_app->core();
    m_progressLabel->setText(core && core->devices() ? core->devices()->channelName(m_currentChannel) : QString());
    IfMotionSearchStart* cmd = nullptr;
    if (!core || !core->ioManager() || !core->ioManager()->create(&cmd) || !cmd)
        return;
    const QIfPtr<IfMotionSearchStart> held = QIfPtr<IfMotionSearchStart>::adopt(cmd);
    const QChannelInfo info(m_currentChannel);
    QMotionSearchStartReq& req = cmd->req();
    req.device = info.archiveIndex == 0 ? m_currentDevice->alias() : m_currentDevice->id();
    req.camera = info.number;
    req.thumbnailCx = m_thumbnailCx;
    req.thumbnailCy = m_thumbnailCy;
    fillSearchRequest(req);
    m_proxy->send(cmd);
    if (!executeCmd(cmd, this, m_app->log()))
        return;
    m_searchStartTime = nowMs();
    m_searchId = cmd->res().id;
    m_progressBar->setValue(0);
    m_progress->show();
    m_header->hide();
    m_status->show();
    m_status->clear();
    getSearchState();
}

void QMotionSearchView::releaseStateCmd(bool cancel)
{
    if (!m_stateCmd)
        return;
    if (m_callbacks)
        m_callbacks->disconnectAll();
    if (cancel && !m_stateCmd->isFinished())
        m_stateCmd->cancel();
    m_stateCmd->release();
    m_stateCmd = nullptr;
}

void QMotionSearchView::getSearchState()
{
    m_pollTimer.reset();
    releaseStateCmd(true);
    if (!m_proxy)
        return;
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfMotionSearchGetState* cmd = nullptr;
    if (!core || !core->ioManager() || !core->ioManager()->create(&cmd) || !cmd)
        return;
    m_stateCmd = cmd;
    cmd->req().start = m_list->count();
    cmd->req().count = -1;
    cmd->req().images = true;
    cmd->req().id = m_searchId;
    m_callbacks->connectEmpty(cmd->notifier(), this, &QMotionSearchView::searchStateReceived);
    m_proxy->send(cmd);
}

void QMotionSearchView::startPollTimer()
{
    m_pollTimer = QViewHooks::startTimer(this, PollIntervalMs, false, [this] {
        // The timer is done once it fired; getSearchState() starts the next wait.
        getSearchState();
    });
}

void QMotionSearchView::searchStateReceived()
{
    if (!m_stateCmd || !m_stateCmd->isFinished())
        return;
    startPollTimer();
    if (m_stateCmd->isSuccess()) {
        const QMotionSearchGetStateRes res = m_stateCmd->res();
        addResults(res.results);
        if (res.progress > 0) {
            m_progressBar->setValue(qBound(0, res.progress, 100));
            const qint64 elapsed = nowMs() - m_searchStartTime;
            const qint64 remaining = elapsed * (100 - qint64(res.progress)) / qint64(res.progress);
            m_status->setText(tr("%1 result(s) found, %2 left.")
                                  .arg(m_list->count())
                                  .arg(QHuxUtils::durationToString(remaining)));
        }
        if (res.finished) {
            showIdle();
            m_searchId.clear();
            m_pollTimer.reset();
            if (!res.error.isEmpty() && isVisible()) {
                const QString text = QHuxUtils::tr(res.error);
                QViewHooks::message(QMessageBox::Warning, this, tr("Warning"), text, QMessageBox::Ok);
                if (m_player)
                    m_player->addEvents({ makeErrorEvent(res, text) });
            }
        }
    }
    releaseStateCmd(false);
}

QString QMotionSearchView::archiveChannel(int camera) const
{
    const int archive = m_player ? m_player->playerNo() : 0;
    if (m_currentDevice)
        return m_currentDevice->channelObject(VideoType, camera, archive);
    return QString();
}

ArchivePlayerEvent QMotionSearchView::makeResultEvent(const QMotionSearchResult& result) const
{
    ArchivePlayerEvent e;
    e.owner = this;
    e.startTime = result.time1;
    e.endTime = result.time2 == 0 ? result.time1 : result.time2;
    e.text = tr("Motion detected");
    e.channel = archiveChannel(result.camera);
    return e;
}

ArchivePlayerEvent QMotionSearchView::makeErrorEvent(const QMotionSearchGetStateRes& response, const QString& text) const
{
    ArchivePlayerEvent e;
    e.owner = this;
    e.startTime = response.currentTime;
    e.endTime = response.currentTime;
    e.text = text;
    e.channel = archiveChannel(response.camera);
    return e;
}

void QMotionSearchView::addResults(const QList<QMotionSearchResult>& results)
{
    QList<ArchivePlayerEvent> events;
    for (const QMotionSearchResult& r : results) {
        addResultItem(r);
        events << makeResultEvent(r);
    }
    if (m_player && !events.isEmpty())
        m_player->addEvents(events);
}

QImage QMotionSearchView::resultPicture(const QByteArray& jpeg, const QMotionLevels& levels)
{
    return QMotionSearchThumbnail::picture(jpeg, levels);
}

void QMotionSearchView::addResultItem(const QMotionSearchResult& result)
{
    QImage picture = resultPicture(result.image, result.motionMask);
    QIcon icon;
    if (!picture.isNull())
        icon = QIcon(QPixmap::fromImage(std::move(picture))); // the pixmap takes the picture's pixels
    else if (IconManagerInterface* icons = m_app ? m_app->icons() : nullptr)
        icon = icons->icon(QStringLiteral("empty"));
    const QString text
        = QTimestamp::toString(result.time1) + QStringLiteral("\r\n") + QHuxUtils::intervalToString(result.time1, result.time2);
    auto* item = new QListWidgetItem(icon, text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setData(TimeRole, result.time1);
    item->setData(EndTimeRole, result.time2);
    item->setToolTip(tr("Double click to start replay of found events."));
    m_list->addItem(item);
}

void QMotionSearchView::selectItemsAt(qint64 time)
{
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        const bool inside = item->data(TimeRole).toLongLong() <= time && time <= item->data(EndTimeRole).toLongLong();
        item->setSelected(inside);
        if (inside)
            m_list->scrollToItem(item);
    }
}

void QMotionSearchView::updateCurrentEvent()
{
    if (!m_player || m_player->isPlayingEvents() || m_player->isSyncing())
        return;
    const qint64 position = m_player->currentTime();
    if (qAbs(position - m_lastSelectionTime) >= SelectionStepMs) {
        m_lastSelectionTime = position;
        selectItemsAt(position);
    }
}

void QMotionSearchView::currEventChanged()
{
    if (m_player)
        selectItemsAt(m_player->currentEvent().startTime);
}

void QMotionSearchView::listItemDoubleClicked(QListWidgetItem* item)
{
    if (!item || !m_player)
        return;
    const int first = qMax(0, m_list->currentRow());
    QList<ArchivePlayerEvent> events;
    for (int i = first; i < m_list->count(); ++i) {
        ArchivePlayerEvent e;
        e.owner = this;
        e.startTime = m_list->item(i)->data(TimeRole).toLongLong();
        e.endTime = m_list->item(i)->data(EndTimeRole).toLongLong();
        e.channel = archiveChannel(QChannelInfo(m_currentChannel).number);
        events << e;
    }
    m_player->playEvents(events);
}

void QMotionSearchView::clearContents()
{
    m_lastSelectionTime = 0;
    m_list->clear();
    if (m_player) {
        m_player->removeEvents(this);
        if (m_player->isPlayingEvents())
            m_player->stop();
    }
}

void QMotionSearchView::cancelSearch()
{
    if (!m_proxy)
        return;
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfMotionSearchCancel* cmd = nullptr;
    if (!core || !core->ioManager() || !core->ioManager()->create(&cmd) || !cmd)
        return;
    const QIfPtr<IfMotionSearchCancel> held = QIfPtr<IfMotionSearchCancel>::adopt(cmd);
    cmd->req().id = m_searchId;
    m_proxy->send(cmd);
    if (!executeCmd(cmd, this, m_app->log()))
        return;
    m_searchId.clear();
    m_pollTimer.reset();
    showIdle();
}

void QMotionSearchView::updateDetectionMask()
{
    if (m_currentChannel.isEmpty()) {
        showNoCameraBox();
        return;
    }
    QDetectionMaskDialog dialog(m_app, m_currentChannel, m_sensitivity, m_detectionMask, this);
    if (QViewHooks::runDialog(&dialog) != QDialog::Accepted)
        return;
    m_detectionMask = dialog.maskFromProperty();
    m_sensitivity = dialog.sensitivity();
    if (m_detectionMask.size() != kMotionGridSize)
        logWarning(QStringLiteral("Q_ASSERTL(m_detectionMask.size() == 1024) failed at %1").arg(positionText(__FILE__, __LINE__)));
}

void QMotionSearchView::archiveMapRangeChanged(qint64 begin, qint64 end)
{
    m_beginEdit->setDateTime(QDateTime::fromMSecsSinceEpoch(begin));
    m_endEdit->setDateTime(QDateTime::fromMSecsSinceEpoch(end));
}
