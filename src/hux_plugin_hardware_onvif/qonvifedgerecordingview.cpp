#include "qonvifedgerecordingview.h"
#include "dialogs/qmodalloops.h"

#include "qonvifviewsupport.h"

#include "devices/qconfigiteminfo.h"
#include "dialogs/qcmddialog.h"
#include "dialogs/qtimerangedialog.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "kols/qkolsmessages.h"
#include "onvif/qonvifmessages.h"
#include "qassert.h"
#include "qhuxutils.h"
#include "texts/qtimestamp.h"
#include "interfaces/settingsinterface.h"

#include <QtCore/QTimer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

QOnvifEdgeRecordingView::QOnvifEdgeRecordingView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    m_timer = new QTimer(this);
    m_timer->setInterval(RefreshIntervalMs);
    buildForm();
    CmdLineInterface* options = m_app ? m_app->cmdLine() : nullptr;
    m_manualDownload = options && options->value(QStringLiteral("getEdgeRecordings"), false).toBool();
    for (QTreeWidget* list : { m_scheduled, m_recordings }) {
        list->setItemDelegateForColumn(0, new QTimestampItemDelegate(list));
        list->setItemDelegateForColumn(1, new QTimestampItemDelegate(list));
    }
    delete localSettings;
    delete globalSettings;

    const QConfigItemInfo proxyInfo(QOnvifViews::objectOfViewName(name));
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (core && core->objects())
        Q_VERIFY(m_app->core()->objects()->object(proxyInfo.name(), &m_proxy));
    if (core && core->devices())
        Q_VERIFY(m_app->core()->devices()->device(proxyInfo.device, &m_device));
    connect(m_timer, &QTimer::timeout, this, &QOnvifEdgeRecordingView::refreshChannelInfo);
    fillChannels();
    connect(m_channels, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &QOnvifEdgeRecordingView::onChannelChanged);
    connect(m_switch, &QCheckBox::clicked, this, &QOnvifEdgeRecordingView::setEdgeRecordingSettings);
    connect(m_download, &QToolButton::clicked, this, &QOnvifEdgeRecordingView::downloadEdgeRecordings);
    connect(m_scheduled, &QTreeWidget::customContextMenuRequested, this,
        &QOnvifEdgeRecordingView::showPlaybackContextMenu);
}

QOnvifEdgeRecordingView::~QOnvifEdgeRecordingView()
{
    m_timer->stop();
    if (m_proxy)
        m_proxy->release();
    if (m_device)
        m_device->release();
}

void QOnvifEdgeRecordingView::buildForm()
{
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(tr("Video channel:"), this);
    QFont font = label->font();
    font.setPointSize(10);
    label->setFont(font);
    m_channels = new QComboBox(this);
    m_channels->setObjectName(QStringLiteral("channelBox"));
    m_channels->setMinimumWidth(150);
    m_channels->setIconSize(QSize(20, 20));
    m_switch = new QCheckBox(tr("Retrevie edge recordings from this network camera"), this);
    m_switch->setObjectName(QStringLiteral("retrievalSwitch"));
    row->addWidget(label);
    row->addWidget(m_channels);
    row->addWidget(m_switch);
    row->addStretch();
    layout->addLayout(row);

    m_notAvailable = new QLabel(tr("Edge recording retrieval is not supported for this camera."), this);
    m_notAvailable->setObjectName(QStringLiteral("notAvailableLabel"));
    QFont big = m_notAvailable->font();
    big.setPointSize(14);
    m_notAvailable->setFont(big);
    m_notAvailable->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_notAvailable);

    m_scheduledHeader = QOnvifViews::makeHeader(tr("Scheduled downloads"), 10, 10, 1, this);
    layout->addWidget(m_scheduledHeader);
    m_scheduled = new QTreeWidget(this);
    m_scheduled->setObjectName(QStringLiteral("scheduledList"));
    m_scheduled->setRootIsDecorated(false);
    m_scheduled->setIndentation(0);
    m_scheduled->setContextMenuPolicy(Qt::CustomContextMenu);
    m_scheduled->setHeaderLabels({ tr("Start time"), tr("Duration"), tr("Progress"), tr("State") });
    layout->addWidget(m_scheduled, 1);

    auto* downloadRow = new QHBoxLayout;
    m_download = new QToolButton(this);
    m_download->setObjectName(QStringLiteral("downloadButton"));
    m_download->setIcon(QIcon(QStringLiteral(":/icons/record_media.png")));
    m_download->setText(tr("Download edge recordings manually ..."));
    m_download->setToolTip(tr("Get edge recordings for specified time range"));
    m_download->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    downloadRow->addStretch();
    downloadRow->addWidget(m_download);
    layout->addLayout(downloadRow);

    m_recordingsHeader = QOnvifViews::makeHeader(tr("Available recordings"), 10, 10, 1, this);
    layout->addWidget(m_recordingsHeader);
    m_recordings = new QTreeWidget(this);
    m_recordings->setObjectName(QStringLiteral("recordingList"));
    m_recordings->setRootIsDecorated(false);
    m_recordings->setIndentation(0);
    m_recordings->setHeaderLabels({ tr("Start time"), tr("End time"), tr("Status"), tr("Description") });
    layout->addWidget(m_recordings);

    auto* description = new QLabel(tr("Edge recording module retrieves missing video records from the "
                                      "network camera SD or memory card in the "
                                      "case of network failure after the network connection to the camera  "
                                      "is reestablished. Network camera "
                                      "has to be configured separately - it has to be equipped with a memory "
                                      "card and recording on a memory "
                                      "card has to be enabled. The camera time and date has to be "
                                      "synchronized with that of the DVR for this "
                                      "function to work correctly."),
        this);
    description->setWordWrap(true);
    layout->addWidget(description);
}

QString QOnvifEdgeRecordingView::channelObject() const
{
    return m_device ? m_device->channelObject(QStringLiteral("video"), m_channel, -1) : QString();
}

void QOnvifEdgeRecordingView::fillChannels()
{
    m_channels->clear();
    const QBitArray video = m_device ? m_device->mask(QStringLiteral("video"), 2, -1) : QBitArray();
    const QBitArray playback
        = m_device ? m_device->mask(QStringLiteral("videoPlayback"), 3, -1) : QBitArray();
    int preselected = -1;
    for (int n = 0; n < video.size(); ++n) {
        if (!video.testBit(n))
            continue;
        m_channels->addItem(QOnvifViews::icon(m_app, m_device->channelObject(QStringLiteral("video"), n, -1)),
            m_device->itemName(QStringLiteral("video"), n), n);
        if (preselected < 0 && n < playback.size() && playback.testBit(n))
            preselected = m_channels->count() - 1;
    }
    m_channels->setCurrentIndex(preselected >= 0 ? preselected : (m_channels->count() > 0 ? 0 : -1));
    onChannelChanged();
}

void QOnvifEdgeRecordingView::onChannelChanged()
{
    m_scheduled->clear();
    m_recordings->clear();
    bool ok = false;
    const int number = m_channels->currentData().toInt(&ok);
    if (ok && number >= 0) {
        m_channel = number;
        readChannelState();
        return;
    }
    m_channel = -1;
    setNotAvailable();
}

void QOnvifEdgeRecordingView::readChannelState()
{
    auto cmd = QOnvifViews::create<IfKolsGetEdgeRecording>(m_app);
    if (!cmd || !executeObjectCmd(channelObject(), cmd.get(), this, m_app, QString())) {
        setNotAvailable();
        return;
    }
    setAvailable(cmd->res().available);
    setEnabledState(cmd->res().enabled);
}

void QOnvifEdgeRecordingView::setNotAvailable()
{
    m_notAvailable->show();
    for (QWidget* w : { static_cast<QWidget*>(m_scheduledHeader), static_cast<QWidget*>(m_recordingsHeader),
             static_cast<QWidget*>(m_scheduled), static_cast<QWidget*>(m_recordings),
             static_cast<QWidget*>(m_download) }) {
        w->hide();
    }
    m_scheduled->setEnabled(false);
    m_recordings->setEnabled(false);
    m_download->setEnabled(false);
    m_switch->setChecked(false);
    m_scheduled->clear();
    m_recordings->clear();
    m_timer->stop();
}

void QOnvifEdgeRecordingView::setAvailable(bool available)
{
    m_notAvailable->setVisible(!available);
    for (QWidget* w : { static_cast<QWidget*>(m_scheduledHeader), static_cast<QWidget*>(m_recordingsHeader),
             static_cast<QWidget*>(m_scheduled), static_cast<QWidget*>(m_recordings) })
        w->setVisible(available);
    m_download->setVisible(available && m_manualDownload);
}

void QOnvifEdgeRecordingView::setEnabledState(bool enabled)
{
    m_scheduled->setEnabled(enabled);
    m_recordings->setEnabled(enabled);
    m_download->setEnabled(enabled);
    m_switch->setChecked(enabled);
    if (enabled && m_channel >= 0) {
        reloadScheduled();
        reloadRecordings();
        m_timer->start();
        return;
    }
    m_scheduled->clear();
    m_recordings->clear();
    m_timer->stop();
}

void QOnvifEdgeRecordingView::refreshChannelInfo()
{
    if (m_channel < 0)
        return;
    reloadScheduled();
    reloadRecordings();
}

QString QOnvifEdgeRecordingView::stateText(const QOnvifScheduledPlayback& playback)
{
    if (playback.progress < 1 || playback.progress > 99)
        return playback.state;
    const qint64 span = playback.options.to - playback.options.from;
    const qint64 left = qint64(100 - playback.progress) * span / 100;
    return QStringLiteral("%1 (%2 left )").arg(playback.state, QHuxUtils::durationToString(left));
}

void QOnvifEdgeRecordingView::reloadScheduled()
{
    auto cmd = QOnvifViews::create<IfOnvifGetScheduledPlaybacks>(m_app);
    if (!cmd || !m_proxy)
        return;
    cmd->req().playbackChannel = m_channel;
    // Both lists are asked again on the view's timer: the log keeps only a changed failure.
    cmd->setRepeated();
    m_proxy->send(cmd.get());
    if (!executeCmd(cmd.get(), this, m_app->log(), QString()))
        return;
    m_scheduled->setEnabled(true);
    m_scheduled->clear();
    for (const QOnvifScheduledPlayback& playback : cmd->res().playbacks) {
        auto* row = new QTreeWidgetItem(m_scheduled);
        row->setData(0, Qt::DisplayRole, playback.options.from);
        row->setData(0, Qt::UserRole, playback.options.to);
        row->setText(1, QHuxUtils::intervalToString(playback.options.from, playback.options.to));
        row->setToolTip(1, QTimestamp::toString(playback.options.to));
        auto* bar = new QProgressBar;
        bar->setRange(0, 100);
        bar->setValue(qBound(0, playback.progress, 100));
        m_scheduled->setItemWidget(row, 2, bar);
        row->setText(3, stateText(playback));
    }
    for (int c = 0; c < m_scheduled->columnCount(); ++c)
        m_scheduled->resizeColumnToContents(c);
}

void QOnvifEdgeRecordingView::reloadRecordings()
{
    auto cmd = QOnvifViews::create<IfOnvifGetRecordings>(m_app);
    if (!cmd || !m_proxy)
        return;
    cmd->req().playbackChannel = m_channel;
    cmd->setRepeated();
    m_proxy->send(cmd.get());
    if (!executeCmd(cmd.get(), this, m_app->log(), QString()))
        return;
    m_recordings->setEnabled(true);
    m_recordings->clear();
    for (const QOnvifRecording& recording : cmd->res().recordings) {
        auto* row = new QTreeWidgetItem(m_recordings);
        row->setData(0, Qt::DisplayRole, recording.earliestRecording);
        row->setData(1, Qt::DisplayRole, recording.latestRecording);
        row->setText(2, recording.status);
        row->setText(3, recording.description);
    }
    for (int c = 0; c < m_recordings->columnCount(); ++c)
        m_recordings->resizeColumnToContents(c);
}

void QOnvifEdgeRecordingView::setEdgeRecordingSettings()
{
    if (m_channel < 0)
        return;
    const bool wish = m_switch->isChecked();
    if (!wish) {
        const auto answer = QHuxUtils::showMessage(QMessageBox::Question, this, tr("Edge recordings"),
            tr("You want to disable saving edge recordings when camera signal loss. All scheduled downloads "
               "will be "
               "canceled. Do you wish to continue?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
        if (answer != QMessageBox::Yes) {
            m_switch->setChecked(true);
            return;
        }
    } else if (!m_notAvailable->isHidden()) {
        QHuxUtils::showMessage(QMessageBox::Critical, this, tr("Edge recordings"),
            tr("This function is not supported on this camera"));
        m_switch->setChecked(false);
        return;
    }
    auto cmd = QOnvifViews::create<IfKolsSetEdgeRecording>(m_app);
    if (!cmd)
        return;
    cmd->req().enabled = wish;
    if (executeObjectCmd(channelObject(), cmd.get(), this, m_app, QStringLiteral("DEFAULT_MESSAGE")))
        setEnabledState(wish);
}

void QOnvifEdgeRecordingView::downloadEdgeRecordings()
{
    if (m_channel < 0)
        return;
    auto cmd = QOnvifViews::create<IfOnvifStartPlayback>(m_app);
    if (!cmd)
        return;
    QTimeRangeDialog dialog;
    if (QModalLoops::execDialog(&dialog) != QDialog::Accepted)
        return;
    cmd->req().options.from = QTimeRangeDialog::begin();
    cmd->req().options.to = QTimeRangeDialog::end();
    executeObjectCmd(channelObject(), cmd.get(), this, m_app, QStringLiteral("DEFAULT_MESSAGE"));
}

bool QOnvifEdgeRecordingView::cancelOffered(const QPoint& pos) const
{
    return m_scheduled->itemAt(pos) != nullptr;
}

void QOnvifEdgeRecordingView::cancelDownloadAt(const QPoint& pos)
{
    QTreeWidgetItem* row = m_scheduled->itemAt(pos);
    auto cmd = row ? QOnvifViews::create<IfOnvifStopPlayback>(m_app) : QIfPtr<IfOnvifStopPlayback>();
    if (!cmd || !m_proxy)
        return;
    cmd->req().playbackChannel = m_channel;
    cmd->req().startTime = row->data(0, Qt::DisplayRole).toLongLong();
    cmd->req().endTime = row->data(0, Qt::UserRole).toLongLong();
    m_proxy->send(cmd.get());
    executeCmd(cmd.get(), this, m_app->log(), QStringLiteral("DEFAULT_MESSAGE"));
}

void QOnvifEdgeRecordingView::showPlaybackContextMenu(const QPoint& pos)
{
    if (!cancelOffered(pos))
        return;
    QMenu menu(this);
    QAction* cancel
        = menu.addAction(QOnvifViews::icon(m_app, QStringLiteral("cancel")), tr("Cancel download"));
    if (QHuxUtils::execMenu(&menu, m_scheduled->viewport()->mapToGlobal(pos)) == cancel)
        cancelDownloadAt(pos);
}
