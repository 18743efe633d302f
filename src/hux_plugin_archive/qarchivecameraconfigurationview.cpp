#include "qarchivecameraconfigurationview.h"

#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"
#include "devices/qconfigiteminfo.h"
#include "dialogs/qcmddialog.h"
#include "ifmsg.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifvideochannelservice.h"
#include "interfaces/settingsinterface.h"
#include "qarchiveviewsupport.h"
#include "qassert.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QVBoxLayout>

using namespace QArchiveViewSupport;

QArchiveCameraConfigurationView::QArchiveCameraConfigurationView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_callback(new QCoreCallback(app ? app->guiThread() : nullptr))
{
    buildForm();
    m_stream->setCurrentIndex(2);
    m_bufferSize->setSuffix(tr(" sec"));
    setObjectName(QStringLiteral("ArchiveCameraConfigView"));
    delete localSettings;
    delete globalSettings;
    m_channelId = name.section(QLatin1Char('.'), 1);
    Q_ASSERTL(!m_channelId.isEmpty());
    m_storage = bindObject(app, QConfigItemInfo::localArchiveStorage(localDevice()));
    m_status = bindObject(app, QConfigItemInfo::localArchiveStatus(localDevice()));
    updateAvailability();
    if (m_storage)
        m_callback->connect(
            m_storage->messageNotify(), this, &QArchiveCameraConfigurationView::onStorageMessage);
    // The hosting tab view shows its Apply button for pages that ask and relays its apply() here.
    if (parent) {
        parent->setProperty("applyButton", true);
        if (parent->metaObject()->indexOfSignal("apply()") >= 0)
            connect(parent, SIGNAL(apply()), this, SLOT(apply()));
    }
}

QArchiveCameraConfigurationView::~QArchiveCameraConfigurationView()
{
    m_callback->disconnectAll();
    if (m_status)
        m_status->release();
    if (m_storage)
        m_storage->release();
}

void QArchiveCameraConfigurationView::buildForm()
{
    resize(966, 821);
    setWindowTitle(tr("Form"));
    auto* outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_3"));

    m_configuration = new QWidget(this);
    m_configuration->setObjectName(QStringLiteral("configurationWidget"));
    auto* grid = new QGridLayout(m_configuration);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setVerticalSpacing(10);
    QWidget* w = m_configuration;
    int row = 0;
    grid->addWidget(makeHeading(w, "configLabel_2", tr("Recording configuration")), row++, 0, 1, 3);
    m_enable = new QCheckBox(tr("Enable local Hux4 recording of this video channel"), w);
    m_enable->setObjectName(QStringLiteral("enableCheckBox"));
    QFont bold = m_enable->font();
    bold.setPointSize(10);
    bold.setWeight(75);
    m_enable->setFont(bold);
    grid->addWidget(m_enable, row++, 0, 1, 3);
    grid->addWidget(makeHeading(w, "configLabel_5", tr("Advanced configuration")), row++, 0, 1, 3);

    auto* streamGrid = new QGridLayout();
    streamGrid->setObjectName(QStringLiteral("gridLayout_3"));
    auto* streamLabel = new QLabel(tr("Recorded stream:"), w);
    streamLabel->setObjectName(QStringLiteral("streamLabel"));
    m_stream = new QComboBox(w);
    m_stream->setObjectName(QStringLiteral("streamComboBox"));
    m_stream->addItems({ tr("Stream 1"), tr("Stream 2"), tr("Stream 3") });
    streamGrid->addWidget(streamLabel, 0, 0);
    streamGrid->addWidget(m_stream, 0, 1);
    grid->addLayout(streamGrid, row++, 0, 1, 3);

    auto* modes = new QGroupBox(tr("Recording mode"), w);
    modes->setObjectName(QStringLiteral("groupBox"));
    auto* modeColumn = new QVBoxLayout(modes);
    modeColumn->setObjectName(QStringLiteral("verticalLayout_2"));
    const struct
    {
        const char* name;
        QString text;
        QString tip;
    } modeRows[3] = {
        { "radioButtonRecModeAllFrames", tr("Always"), tr("Record always") },
        { "radioButtonRecModeDVR", tr("When DVR is recording"),
            tr("Will record according to DVR configuration. ") },
        { "radioButtonRecModeDisabled", tr("Only when activated by Task Scheduler event"),
            tr("Recording can be triggered by any Hux4 Task Scheduler event. Hux4 Task Scheduler has to be "
               "configured separately. Warning ! Do not use DVR Task Scheduler. DVR Task scheduler "
               "configures "
               "remote recording.") },
    };
    for (int i = 0; i < 3; ++i) {
        m_modes[i] = new QRadioButton(modeRows[i].text, modes);
        m_modes[i]->setObjectName(QString::fromLatin1(modeRows[i].name));
        m_modes[i]->setToolTip(modeRows[i].tip);
        modeColumn->addWidget(m_modes[i]);
        connect(
            m_modes[i], &QRadioButton::clicked, this, &QArchiveCameraConfigurationView::radioButtonClicked);
    }
    m_modes[0]->setChecked(true);
    auto* indent = new QHBoxLayout();
    indent->setObjectName(QStringLiteral("horizontalLayout_2"));
    indent->addItem(new QSpacerItem(40, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_disconnect = new QCheckBox(tr("Disconnect from DVR when not recording"), modes);
    m_disconnect->setObjectName(QStringLiteral("checkBoxDisconectFromDVRWhenNotRecording"));
    m_disconnect->setToolTip(
        tr(" will not transmit video stream over network while not recording, but may introduce "
           "latency when recording starts due to time needed to connect the camera and start "
           "transmission. Prealarm won't work in this mode."));
    indent->addWidget(m_disconnect);
    modeColumn->addLayout(indent);
    grid->addWidget(modes, row++, 0, 1, 3);

    auto* prealarm = new QGroupBox(tr("Prealarm"), w);
    prealarm->setObjectName(QStringLiteral("groupBox_2"));
    auto* prealarmGrid = new QGridLayout(prealarm);
    prealarmGrid->setObjectName(QStringLiteral("gridLayout_2"));
    auto* bufferLabel = new QLabel(tr("Buffer size :"), prealarm);
    bufferLabel->setObjectName(QStringLiteral("labelBuferSize"));
    m_bufferSize = new QSpinBox(prealarm);
    m_bufferSize->setObjectName(QStringLiteral("spinBoxBufferSize"));
    m_bufferSize->setRange(0, 999);
    m_bufferIFrames = new QCheckBox(tr("Prebuffer I frames only"), prealarm);
    m_bufferIFrames->setObjectName(QStringLiteral("checkBoxBufferIFrames"));
    prealarmGrid->addWidget(bufferLabel, 0, 0);
    prealarmGrid->addWidget(m_bufferSize, 0, 1);
    prealarmGrid->addWidget(m_bufferIFrames, 1, 0, 1, 2);
    grid->addWidget(prealarm, row++, 0, 1, 3);
    auto* spacerLabel = new QLabel(w);
    spacerLabel->setObjectName(QStringLiteral("label_2"));
    grid->addWidget(spacerLabel, row++, 0, 1, 3);

    grid->addWidget(makeHeading(w, "configLabel_4", tr("Informations")), row++, 0, 1, 3);
    auto* stats = new QGroupBox(tr("Prealarm statistics"), w);
    stats->setObjectName(QStringLiteral("groupBox_3"));
    stats->setMinimumHeight(70);
    auto* statsGrid = new QGridLayout(stats);
    statsGrid->setObjectName(QStringLiteral("gridLayout_4"));
    const auto statLabel = [stats](const char* name, const QString& text) {
        auto* l = new QLabel(text, stats);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    m_queueSize = statLabel("labelQueueSize", QString());
    m_queueFrames = statLabel("labelQueueFrames", QString());
    statsGrid->addWidget(statLabel("labelQueueText", tr("Allocated memory :")), 0, 0);
    statsGrid->addWidget(m_queueSize, 0, 1);
    statsGrid->addWidget(statLabel("labelQueueFramesText", tr("Number of frames :")), 1, 0);
    statsGrid->addWidget(m_queueFrames, 1, 1);
    grid->addWidget(stats, row++, 0, 1, 3);
    m_statusText = new QTextEdit(w);
    m_statusText->setObjectName(QStringLiteral("statusTextEdit"));
    m_statusText->setReadOnly(true);
    m_statusText->setMinimumWidth(370);
    m_statusText->setMaximumHeight(100);
    grid->addWidget(m_statusText, row++, 0, 1, 3);
    auto* frame = new QFrame(w);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    frame->setMinimumHeight(50);
    grid->addWidget(frame, row++, 0, 1, 3);
    outer->addWidget(m_configuration);

    auto* notAvailableRow = new QHBoxLayout();
    notAvailableRow->setObjectName(QStringLiteral("horizontalLayout"));
    m_notAvailable = new QLabel(tr("Local recording is not available"), this);
    m_notAvailable->setObjectName(QStringLiteral("notAvailableLabel"));
    QFont big = m_notAvailable->font();
    big.setPointSize(16);
    m_notAvailable->setFont(big);
    notAvailableRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    notAvailableRow->addWidget(m_notAvailable);
    notAvailableRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    outer->addLayout(notAvailableRow);

    auto* help = new QLabel(this);
    help->setObjectName(QStringLiteral("descLabel_2"));
    help->setWordWrap(true);
    help->setTextFormat(Qt::RichText);
    const QString term = QStringLiteral("<span style=\" font-weight:600;\">%1</span>");
    help->setText(QStringLiteral("<p>")
        + tr("This function enables local Hux recording of video data for this camera. This settings are "
             "local "
             "and won't change DVR configuration. To use this function you have to configure local storage "
             "first. "
             "To configure local storage go to ")
        + term.arg(tr("Hux Client")) + tr(" settings and choose ") + term.arg(tr("Local archive"))
        + tr(" settings.") + QStringLiteral("</p>"));
    outer->addWidget(help);

    setTabOrder(m_enable, m_stream);
    setTabOrder(m_stream, m_modes[0]);
    setTabOrder(m_modes[0], m_modes[1]);
    setTabOrder(m_modes[1], m_modes[2]);
    setTabOrder(m_modes[2], m_bufferSize);
    setTabOrder(m_bufferSize, m_bufferIFrames);
    setTabOrder(m_bufferIFrames, m_statusText);
}

void QArchiveCameraConfigurationView::updateAvailability()
{
    const bool available = isBound(m_storage);
    m_notAvailable->setVisible(!available);
    m_configuration->setVisible(available);
    if (!available)
        return;
    loadChannel();
    refreshStatus();
}

void QArchiveCameraConfigurationView::loadChannel()
{
    IfArchiveGetChannel* cmd = createCmd<IfArchiveGetChannel>(m_app);
    if (Q_VERIFY(cmd) && m_storage) {
        cmd->req().id = m_channelId;
        m_storage->send(cmd);
        if (executeCmd(cmd, this, m_app->log())) {
            const QArchiveChannelInfo info = cmd->res().info;
            if (!info.id.isEmpty()) {
                m_enable->setChecked(true);
                m_stream->setCurrentIndex(qBound(0, int(info.streamNumber), m_stream->count() - 1));
                m_modes[radioOfRecMode(info.recMode)]->setChecked(true);
                m_bufferSize->setValue(info.bufferSize);
                m_bufferIFrames->setChecked(info.bufferIFrames);
                m_queueSize->setText(queueSizeText(info.allocatedMemory));
                m_queueFrames->setText(QString::number(info.elementsInQueue));
            } else {
                m_stream->setCurrentIndex(0);
                m_enable->setChecked(false);
                m_bufferSize->setValue(1);
            }
        }
    }
    if (cmd)
        cmd->release();
    radioButtonClicked();
}

qint32 QArchiveCameraConfigurationView::checkedRecMode() const
{
    if (m_modes[2]->isChecked())
        return 2;
    if (m_modes[0]->isChecked())
        return 0;
    if (m_modes[1]->isChecked())
        return 1;
    return 2;
}

void QArchiveCameraConfigurationView::apply()
{
    if (!isBound(m_storage))
        return;
    if (m_enable->isChecked()) {
        IfArchiveAddChannel* cmd = createCmd<IfArchiveAddChannel>(m_app);
        if (Q_VERIFY(cmd)) {
            QArchiveChannelInfo& info = cmd->req().info;
            info.id = m_channelId;
            info.streamNumber = m_stream->currentIndex();
            info.recMode = checkedRecMode();
            info.disconnectDVR = m_disconnect->isChecked();
            info.bufferSize = m_bufferSize->value();
            info.bufferIFrames = m_bufferIFrames->isChecked();
            IfVideoChannel* channel = nullptr;
            IfApp* core = m_app->core();
            if (core && core->objects() && core->objects()->object(m_channelId, &channel) && channel) {
                info.name = channel->name();
                channel->release();
            }
            m_storage->send(cmd);
            executeCmd(cmd, this, m_app->log());
            cmd->release();
        }
    } else {
        IfArchiveDelChannel* cmd = createCmd<IfArchiveDelChannel>(m_app);
        if (Q_VERIFY(cmd)) {
            cmd->req().id = m_channelId;
            m_storage->send(cmd);
            executeCmd(cmd, this, m_app->log());
            cmd->release();
        }
    }
    // The engine's list-changed notification reloads the form.
    refreshStatus();
}

void QArchiveCameraConfigurationView::refreshStatus()
{
    if (!isBound(m_status))
        return;
    QArchiveGetStatusRes res;
    if (pollStatus(m_app, m_status, &res))
        m_statusText->setPlainText(res.status);
}

void QArchiveCameraConfigurationView::radioButtonClicked()
{
    m_disconnect->setEnabled(m_modes[2]->isChecked());
}

void QArchiveCameraConfigurationView::onStorageMessage(IfMsg* message)
{
    if (!message || !message->interfaceId()
        || *message->interfaceId() != IfArchiveNotifyChannelListChanged::IID)
        return;
    loadChannel();
    refreshStatus();
}
