#include "qonvifcameraconfigview.h"
#include "dialogs/qviewhostdialog.h"

#include "qonvifviewsupport.h"

#include "channels/qchannelinfo.h"
#include "dialogs/qcmddialog.h"
#include "general/qptzmessages.h"
#include "hardware/qhardwaremessages.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/viewmanagerinterface.h"
#include "qassert.h"
#include "qhuxutils.h"
#include "interfaces/settingsinterface.h"
#include "dialogs/qmodalloops.h"
#include "dialogs/qmodalprompts.h"

#include <QtCore/QPointer>
#include <QtCore/QSignalBlocker>
#include <QtGui/QStandardItemModel>
#include <QtGui/QValidator>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

const char* const kModeNames[] = { QT_TRANSLATE_NOOP("QOnvifCameraConfigView", "Single stream"),
    QT_TRANSLATE_NOOP("QOnvifCameraConfigView", "Dual stream"),
    QT_TRANSLATE_NOOP("QOnvifCameraConfigView", "Triple stream") };

QTreeWidget* makePresetTree(const QString& title, const QString& objectName, QWidget* parent)
{
    auto* tree = new QTreeWidget(parent);
    tree->setObjectName(objectName);
    tree->setColumnCount(2);
    tree->setHeaderLabels({ QString(), title });
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    tree->setRootIsDecorated(false);
    return tree;
}

} // namespace

QOnvifCameraConfigView::QOnvifCameraConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    buildForm();
    delete localSettings;
    delete globalSettings;
    QOnvifViews::connectHostApply(parent, this, SLOT(applyChanges()));

    const QChannelInfo channelInfo(QOnvifViews::objectOfViewName(name));
    IfObjectManager* objects = m_app && m_app->core() ? m_app->core()->objects() : nullptr;
    if (objects)
        Q_VERIFY(m_app->core()->objects()->object(channelInfo.name(), &m_proxy));
    if (m_app && m_app->views())
        m_videoView = m_app->views()->createView(m_videoFrame,
            QStringLiteral("VideoStream.") + channelInfo.name(), nullptr, nullptr, QContextData());
    if (m_videoView)
        m_videoFrame->layout()->addWidget(m_videoView);
    if (objects)
        Q_VERIFY(m_app->core()->objects()->object("object.onvif.cameras", &m_managerProxy));
    loadConfig();
    connect(m_mode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &QOnvifCameraConfigView::streamModeChanged);
    connect(m_trace, &QCheckBox::clicked, this, &QOnvifCameraConfigView::traceStateChanged);
}

QOnvifCameraConfigView::~QOnvifCameraConfigView()
{
    if (m_proxy)
        m_proxy->release();
    if (m_managerProxy)
        m_managerProxy->release();
}

const QOnvifCameraConfigView::StreamTab& QOnvifCameraConfigView::stream(int index) const
{
    const_cast<QOnvifCameraConfigView*>(this)->ensureRows(index);
    return m_streams[index];
}

bool QOnvifCameraConfigView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        for (int s = 0; s < QOnvifCameraState::StreamCount; ++s) {
            if (watched == m_streams[s].page)
                ensureRows(s);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QOnvifCameraConfigView::ensureRows(int s)
{
    StreamTab& tab = m_streams[s];
    if (tab.profile)
        return;
    const QString prefix = QStringLiteral("stream%1").arg(s + 1);
    auto* form = new QFormLayout(tab.page);
    form->setContentsMargins(3, 3, 3, 3);
    tab.profile = new QComboBox(tab.page);
    tab.profile->setObjectName(prefix + QStringLiteral("ProfileBox"));
    tab.transport = new QComboBox(tab.page);
    tab.transport->setObjectName(prefix + QStringLiteral("TransportBox"));
    tab.codec = new QLineEdit(tab.page);
    tab.resolution = new QLineEdit(tab.page);
    tab.framerate = new QLineEdit(tab.page);
    tab.bitrate = new QLineEdit(tab.page);
    for (QLineEdit* e : { tab.codec, tab.resolution, tab.framerate, tab.bitrate })
        e->setReadOnly(true);
    tab.multicastAddress = new QLineEdit(tab.page);
    tab.multicastAddress->setObjectName(prefix + QStringLiteral("MulticastAddress"));
    tab.multicastAddress->setValidator(m_ipv4);
    tab.multicastPort = new QSpinBox(tab.page);
    tab.multicastPort->setRange(0, 65535);
    tab.multicastTtl = new QSpinBox(tab.page);
    tab.multicastTtl->setRange(0, 255);
    form->addRow(tr("Profile:"), tab.profile);
    form->addRow(tr("RTSP transport:"), tab.transport);
    form->addRow(tr("Video codec:"), tab.codec);
    form->addRow(tr("Resolution:"), tab.resolution);
    form->addRow(tr("Max. framerate [fps]:"), tab.framerate);
    form->addRow(tr("Max. bitrate [kbps]:"), tab.bitrate);
    form->addRow(tr("Multicast address:"), tab.multicastAddress);
    form->addRow(tr("Multicast port:"), tab.multicastPort);
    form->addRow(tr("Multicast TTL:"), tab.multicastTtl);
    void (QOnvifCameraConfigView::*const profileSlots[])(int)
        = { &QOnvifCameraConfigView::currentProfileChanged, &QOnvifCameraConfigView::currentProfileChanged2,
              &QOnvifCameraConfigView::currentProfileChanged3 };
    void (QOnvifCameraConfigView::*const transportSlots[])()
        = { &QOnvifCameraConfigView::rtspTransportChanged, &QOnvifCameraConfigView::rtspTransportChanged2,
              &QOnvifCameraConfigView::rtspTransportChanged3 };
    connect(tab.profile, QOverload<int>::of(&QComboBox::currentIndexChanged), this, profileSlots[s]);
    connect(tab.transport, QOverload<int>::of(&QComboBox::currentIndexChanged), this, transportSlots[s]);
    showChoices(s);
    // Made while its page is being shown: widgets added to a shown page would only show later.
    if (tab.page->isVisible()) {
        for (QWidget* w : tab.page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            w->show();
        form->activate();
    }
}

// What loading chose for the stream, into its boxes (nothing before a load).
void QOnvifCameraConfigView::showChoices(int s)
{
    StreamTab& tab = m_streams[s];
    if (m_transportItems) {
        tab.transport->setModel(m_transportItems);
        tab.transport->setCurrentIndex(m_transportIndex[s]);
        // The first box took its first item unannounced, as its own model was filled.
        transportChanged(s);
    }
    if (m_profileItems) {
        // Set quietly, then the current item announced once.
        tab.profile->blockSignals(true);
        // The first box has these items already: setting its own model again changes nothing.
        tab.profile->setModel(m_profileItems);
        tab.profile->setCurrentIndex(m_profileIndex[s]);
        tab.profile->blockSignals(false);
        emit tab.profile->currentIndexChanged(tab.profile->currentIndex());
    }
}

void QOnvifCameraConfigView::buildForm()
{
    resize(1113, 750);
    // One validator serves every address field: it holds no per-field state.
    m_ipv4 = QOnvifViews::makeIpv4Validator(this);
    auto* grid = new QGridLayout(this);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 2);
    m_header = QOnvifViews::makeHeader(QString(), 13, 3, 5, this);
    m_header->setObjectName(QStringLiteral("headerLabel"));
    grid->addWidget(m_header, 0, 0, 1, 3);

    auto* identity = new QFormLayout;
    m_name = new QLineEdit(this);
    m_address = new QLineEdit(this);
    m_address->setValidator(m_ipv4);
    m_firmware = new QLineEdit(this);
    m_version = new QLineEdit(this);
    // The channel name stays read-only here: the hardware manager's channel pages rename channels.
    for (QLineEdit* e : { m_name, m_address, m_firmware, m_version })
        e->setReadOnly(true);
    identity->addRow(tr("Name:"), m_name);
    identity->addRow(tr("Address:"), m_address);
    identity->addRow(tr("Firmware:"), m_firmware);
    identity->addRow(tr("ONVIF version:"), m_version);
    grid->addLayout(identity, 1, 0);

    grid->addWidget(QOnvifViews::makeHeader(tr("Stream settings"), 10, 1, 3, this), 2, 0);
    auto* modeRow = new QHBoxLayout;
    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("modeBox"));
    for (const char* mode : kModeNames)
        m_mode->addItem(tr(mode));
    modeRow->addWidget(new QLabel(tr("Mode:"), this));
    modeRow->addWidget(m_mode, 1);
    grid->addLayout(modeRow, 3, 0);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("streamTabs"));
    for (int s = 0; s < QOnvifCameraState::StreamCount; ++s) {
        // In the tabs before its rows: the first tab shows its page, which would lay out full rows.
        auto* page = new QWidget(this);
        m_tabs->addTab(page, tr("Stream %1").arg(s + 1));
        m_streams[s].page = page;
        page->installEventFilter(this);
    }
    m_tabs->setCurrentIndex(0);
    grid->addWidget(m_tabs, 4, 0);
    // The first tab is the one a user sees first.
    ensureRows(0);

    m_trace = new QCheckBox(tr("Debug trace"), this);
    m_trace->setObjectName(QStringLiteral("traceBox"));
    grid->addWidget(m_trace, 5, 0);

    m_pictureHeader = QOnvifViews::makeHeader(tr("Picture settings"), 10, 1, 3, this);
    grid->addWidget(m_pictureHeader, 6, 0);
    auto* picture = new QFormLayout;
    const QString labels[PictureCount]
        = { tr("Brightness:"), tr("Contrast:"), tr("Color Saturation:"), tr("Sharpness:") };
    for (int p = 0; p < PictureCount; ++p) {
        m_sliders[p] = new QSlider(Qt::Horizontal, this);
        m_sliders[p]->setRange(0, 10000);
        m_sliders[p]->setSingleStep(100);
        m_sliders[p]->setPageStep(500);
        m_sliderLabels[p] = new QLabel(labels[p], this);
        picture->addRow(m_sliderLabels[p], m_sliders[p]);
    }
    grid->addLayout(picture, 7, 0);
    grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding), 8, 0);

    m_lists = new QHBoxLayout;
    grid->addLayout(m_lists, 9, 0);

    m_videoFrame = new QFrame(this);
    m_videoFrame->setObjectName(QStringLiteral("videoFrame"));
    m_videoFrame->setFrameShape(QFrame::StyledPanel);
    m_videoFrame->setFrameShadow(QFrame::Raised);
    auto* videoLayout = new QVBoxLayout(m_videoFrame);
    videoLayout->setContentsMargins(0, 0, 0, 0);
    videoLayout->setAlignment(Qt::AlignTop);
    grid->addWidget(m_videoFrame, 1, 2, 9, 1);
}

template <class I> bool QOnvifCameraConfigView::runOnChannel(I* cmd, const QString& errorText)
{
    if (!m_proxy)
        return false;
    m_proxy->send(cmd);
    return executeCmd(cmd, this, m_app->log(), errorText);
}

void QOnvifCameraConfigView::loadConfig()
{
    if (auto name = QOnvifViews::create<IfHardwareGetChannelName>(m_app)) {
        if (runOnChannel(name.get(), QStringLiteral("DEFAULT_MESSAGE")))
            m_name->setText(name->res().name);
    }
    auto data = QOnvifViews::create<IfOnvifGetVideoChannelData>(m_app);
    if (!data || !runOnChannel(data.get(), tr("Unable to get the camera configuration!")))
        return;
    m_state.load(data->res());
    const QOnvifCameraData& camera = m_state.camera();
    m_header->setText(QStringLiteral("%1 %2").arg(camera.manufacturer, camera.model));
    m_address->setText(camera.address);
    m_firmware->setText(camera.firmware);
    m_version->setText(QStringLiteral("%1.%2").arg(camera.onvifVersion.major).arg(camera.onvifVersion.minor));

    const QOnvifVideoSource& source = m_state.videoSource();
    fillTransportBoxes(source);
    fillProfileBoxes(source);
    for (int s = 0; s < QOnvifCameraState::StreamCount; ++s) {
        if (m_streams[s].profile)
            showChoices(s);
    }

    while (m_mode->count() > m_state.offeredModes())
        m_mode->removeItem(m_mode->count() - 1);
    const int mode = m_state.initialMode();
    m_mode->setCurrentIndex(mode);
    ensureTabs(mode + 1);

    const QOnvifImagingConfig& imaging = source.imagingConfig;
    const QOnvifIntRange ranges[PictureCount]
        = { imaging.brightnessRange, imaging.contrastRange, imaging.saturationRange, imaging.sharpnessRange };
    const int values[PictureCount]
        = { imaging.brightness, imaging.contrast, imaging.saturation, imaging.sharpness };
    bool anyShown = false;
    for (int p = 0; p < PictureCount; ++p) {
        const QOnvifSliderSetup setup = QOnvifCameraState::slider(ranges[p]);
        m_sliders[p]->setVisible(!setup.hidden);
        m_sliderLabels[p]->setVisible(!setup.hidden);
        m_sliders[p]->setRange(setup.minimum, setup.maximum);
        m_sliders[p]->setSingleStep(setup.singleStep);
        m_sliders[p]->setPageStep(setup.pageStep);
        m_sliders[p]->setValue(values[p]);
        // What the slider shows: a value outside the camera's range is not sent back unasked.
        m_loadedPicture[p] = m_sliders[p]->value();
        anyShown = anyShown || !setup.hidden;
    }
    m_pictureHeader->setVisible(anyShown);

    auto trace = QOnvifViews::create<IfOnvifGetDebugTrace>(m_app);
    if (!trace || !m_managerProxy)
        return;
    trace->req().hardwareId = camera.hardwareId;
    m_managerProxy->send(trace.get());
    if (executeCmd(trace.get(), this, m_app->log(), QStringLiteral("DEFAULT_MESSAGE")))
        m_trace->setChecked(trace->res().trace);
    else
        m_trace->hide();
}

void QOnvifCameraConfigView::makePresetLists()
{
    m_presets = makePresetTree(tr("Presets"), QStringLiteral("presetList"), this);
    m_tours = makePresetTree(tr("Preset tours"), QStringLiteral("tourList"), this);
    m_lists->addWidget(m_presets);
    m_lists->addWidget(m_tours);
    connect(m_presets, &QTreeWidget::customContextMenuRequested, this,
        &QOnvifCameraConfigView::showPresetContextMenu);
    connect(m_tours, &QTreeWidget::customContextMenuRequested, this,
        &QOnvifCameraConfigView::showPresetTourContextMenu);
    for (QTreeWidget* list : { m_presets, m_tours })
        list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
}

namespace {

// The items of a box's own model, added in one step: the box hears of them once. The model then
// belongs to the view, for the other boxes of its kind share it and may outlive this box.
QStandardItemModel* fillOwnModel(QComboBox* box, QList<QStandardItem*> items, QObject* owner)
{
    auto* model = qobject_cast<QStandardItemModel*>(box->model());
    if (!Q_ASSERTL(model))
        return nullptr;
    model->setParent(owner);
    const QSignalBlocker blocker(box);
    model->invisibleRootItem()->appendRows(items);
    return model;
}

} // namespace

// The three boxes of a kind offer the same items: they share the first box's model (each keeps
// its own current item).
void QOnvifCameraConfigView::fillTransportBoxes(const QOnvifVideoSource& source)
{
    const QStringList names = m_state.transports();
    QList<QStandardItem*> items;
    items.reserve(names.size());
    for (const QString& name : names)
        items << new QStandardItem(name);
    m_transportItems = fillOwnModel(m_streams[0].transport, items, this);
    for (int s = 0; s < QOnvifCameraState::StreamCount; ++s)
        m_transportIndex[s] = QOnvifCameraState::transportIndex(names, source.streams[s].transport);
}

void QOnvifCameraConfigView::fillProfileBoxes(const QOnvifVideoSource& source)
{
    const auto profiles = m_state.profileItems();
    QList<QStandardItem*> items;
    items.reserve(profiles.size());
    for (const auto& profile : profiles) {
        auto* item = new QStandardItem(profile.first);
        item->setData(profile.second, Qt::UserRole);
        items << item;
    }
    m_profileItems = fillOwnModel(m_streams[0].profile, items, this);
    for (int s = 0; s < QOnvifCameraState::StreamCount; ++s) {
        const QString& token = source.streams[s].profile;
        int current = 0;
        for (int i = 0; i < profiles.size(); ++i) {
            if (profiles[i].second == token) {
                current = i;
                break;
            }
        }
        m_profileIndex[s] = profiles.isEmpty() ? -1 : current;
    }
}

void QOnvifCameraConfigView::currentProfileChanged(int index) { showProfile(0, index); }
void QOnvifCameraConfigView::currentProfileChanged2(int index) { showProfile(1, index); }
void QOnvifCameraConfigView::currentProfileChanged3(int index) { showProfile(2, index); }

void QOnvifCameraConfigView::showProfile(int s, int index)
{
    StreamTab& tab = m_streams[s];
    if (index < 0 || index >= tab.profile->count())
        return;
    const QString token = tab.profile->itemData(index).toString();
    const QOnvifProfile profile = m_state.profile(token);
    const QOnvifVideoEncoder encoder = m_state.encoder(profile.videoEncoder);
    if (s > 0 && token.isEmpty()) {
        for (QLineEdit* e : { tab.codec, tab.resolution, tab.framerate, tab.bitrate, tab.multicastAddress })
            e->clear();
        tab.multicastPort->clear();
        tab.multicastTtl->clear();
    } else {
        tab.codec->setText(encoder.codec);
        tab.resolution->setText(QStringLiteral("%1 x %2").arg(encoder.cx).arg(encoder.cy));
        tab.framerate->setText(QString::number(encoder.framerateLimit));
        tab.bitrate->setText(QString::number(encoder.bitrateLimit));
        tab.multicastAddress->setText(encoder.multicastSettings.address);
        tab.multicastPort->setValue(encoder.multicastSettings.port);
        tab.multicastTtl->setValue(encoder.multicastSettings.ttl);
    }
    if (s == 0) {
        fillPresetLists(profile);
        return;
    }
    for (QWidget* w : { static_cast<QWidget*>(tab.codec), static_cast<QWidget*>(tab.resolution),
             static_cast<QWidget*>(tab.framerate), static_cast<QWidget*>(tab.bitrate),
             static_cast<QWidget*>(tab.transport) })
        w->setEnabled(!token.isEmpty());
}

void QOnvifCameraConfigView::rtspTransportChanged() { transportChanged(0); }
void QOnvifCameraConfigView::rtspTransportChanged2() { transportChanged(1); }
void QOnvifCameraConfigView::rtspTransportChanged3() { transportChanged(2); }

void QOnvifCameraConfigView::transportChanged(int s)
{
    StreamTab& tab = m_streams[s];
    const bool multicast = tab.transport->currentText() == QLatin1String("Multicast");
    tab.multicastAddress->setEnabled(multicast);
    tab.multicastPort->setEnabled(multicast);
    tab.multicastTtl->setEnabled(multicast);
}

void QOnvifCameraConfigView::ensureTabs(int count)
{
    if (count >= 2 && m_tabs->count() < 2)
        m_tabs->insertTab(1, m_streams[1].page, tr("Stream 2"));
    if (count >= 3 && m_tabs->count() < 3)
        m_tabs->insertTab(2, m_streams[2].page, tr("Stream 3"));
    while (m_tabs->count() > count)
        m_tabs->removeTab(m_tabs->count() - 1);
}

void QOnvifCameraConfigView::streamModeChanged(int index)
{
    if (index < 0 || index > 2)
        return;
    ensureTabs(index + 1);
}

void QOnvifCameraConfigView::fillPresetLists(const QOnvifProfile& profile)
{
    if (profile.ptzToken.isEmpty() || !m_state.hasPtzNode(profile.ptzToken)) {
        if (m_presets) {
            m_presets->hide();
            m_tours->hide();
        }
        return;
    }
    // Built for the first profile with a PTZ node: most cameras never show them.
    if (!m_presets)
        makePresetLists();
    const QOnvifPtzNode node = m_state.ptzNode(profile.ptzToken);
    const auto fill = [](QTreeWidget* list, bool shown, const QList<QOnvifTokenName>& entries) {
        list->setVisible(shown);
        if (!shown)
            return;
        list->clear();
        QList<QTreeWidgetItem*> rows;
        rows.reserve(entries.size());
        for (int i = 0; i < entries.size(); ++i) {
            auto* row = new QTreeWidgetItem;
            row->setText(0, QString::number(i));
            row->setText(1, entries[i].name);
            row->setData(1, Qt::UserRole, entries[i].name);
            rows << row;
        }
        list->addTopLevelItems(rows);
    };
    fill(m_presets, node.maxPresets > 0, profile.presets);
    fill(m_tours, node.maxPresetTours > 0, profile.presetTours);
}

QStringList QOnvifCameraConfigView::presetMenuEntries() const
{
    QStringList entries { tr("Add preset") };
    if (m_presets && m_presets->currentItem())
        entries << tr("Remove preset");
    return entries;
}

void QOnvifCameraConfigView::showPresetContextMenu(const QPoint& pos)
{
    if (!m_presets)
        return;
    QMenu menu(this);
    QAction* add = menu.addAction(QOnvifViews::icon(m_app, QStringLiteral("add")), tr("Add preset"));
    QAction* remove = nullptr;
    if (m_presets->currentItem())
        remove = menu.addAction(QOnvifViews::icon(m_app, QStringLiteral("delete")), tr("Remove preset"));
    QAction* chosen = QHuxUtils::execMenu(&menu, m_presets->viewport()->mapToGlobal(pos));
    if (chosen && chosen == add)
        addPreset();
    else if (chosen && chosen == remove)
        removePreset();
}

// The view offers no operation on preset tours.
void QOnvifCameraConfigView::showPresetTourContextMenu(const QPoint&) { }

void QOnvifCameraConfigView::addPreset()
{
    auto cmd = QOnvifViews::create<IfPtzSetPresetNameCmd>(m_app);
    if (!cmd)
        return;
    bool ok = false;
    // A prompt ended by the closing, or under which the view went, is answered by no box.
    QPointer<QOnvifCameraConfigView> self(this);
    QString name = QModalPrompts::getText(
        this, tr("Add preset"), tr("Preset name:"), QLineEdit::Normal, QString(), &ok);
    if (!self || QModalLoops::ending())
        return;
    if (!ok)
        name.clear();
    if (name.isEmpty()) {
        QHuxUtils::showMessage(
            QMessageBox::Warning, this, tr("Warning"), tr("Cannot add preset without name!"));
        return;
    }
    cmd->req().preset = 0;
    cmd->req().name = name;
    runOnChannel(cmd.get(), QStringLiteral("DEFAULT_MESSAGE"));
}

void QOnvifCameraConfigView::removePreset()
{
    QTreeWidgetItem* item = m_presets ? m_presets->currentItem() : nullptr;
    if (!Q_ASSERTL(item))
        return;
    auto cmd = QOnvifViews::create<IfPtzDelPresetNameCmd>(m_app);
    if (!cmd)
        return;
    cmd->req().preset = item->text(0).toInt();
    runOnChannel(cmd.get(), QStringLiteral("DEFAULT_MESSAGE"));
}

void QOnvifCameraConfigView::traceStateChanged(bool checked)
{
    auto cmd = QOnvifViews::create<IfOnvifSetDebugTrace>(m_app);
    if (!cmd || !m_managerProxy)
        return;
    cmd->req().hardwareId = m_state.camera().hardwareId;
    cmd->req().trace = checked;
    m_managerProxy->send(cmd.get());
}

// No control of the form reaches the next three; they are kept for the camera's own maintenance.
void QOnvifCameraConfigView::reconnectCamera()
{
    auto cmd = QOnvifViews::create<IfOnvifReloadDeviceConfiguration>(m_app);
    if (!cmd || !m_managerProxy)
        return;
    cmd->req().hardwareId = m_state.camera().hardwareId;
    m_managerProxy->send(cmd.get());
    executeCmd(cmd.get(), this, m_app->log(), QStringLiteral("DEFAULT_MESSAGE"));
}

void QOnvifCameraConfigView::sendLogRequest(const QString& type)
{
    auto cmd = QOnvifViews::create<IfOnvifGetSystemLog>(m_app);
    if (!cmd)
        return;
    cmd->req().logType = type;
    runOnChannel(cmd.get(), QStringLiteral("DEFAULT_MESSAGE"));
}

void QOnvifCameraConfigView::getSystemLog(bool run)
{
    if (run)
        sendLogRequest(QStringLiteral("System"));
}

void QOnvifCameraConfigView::getAccessLog(bool run)
{
    if (run)
        sendLogRequest(QStringLiteral("Access"));
}

void QOnvifCameraConfigView::applyChanges()
{
    QOnvifStreamFormValues forms[QOnvifCameraState::StreamCount];
    for (int s = 0; s < QOnvifCameraState::StreamCount; ++s) {
        const StreamTab& tab = stream(s);
        forms[s].profileToken = tab.profile->currentData().toString();
        forms[s].transport = tab.transport->currentText();
        forms[s].multicastAddress = tab.multicastAddress->text();
        forms[s].multicastPort = tab.multicastPort->value();
        forms[s].multicastTtl = tab.multicastTtl->value();
    }
    // A change the camera refused (its box says why) keeps the host dialog open with the form.
    bool applied = true;
    for (const QOnvifVideoEncoder& encoder : m_state.encoderWrites(forms)) {
        auto cmd = QOnvifViews::create<IfOnvifSetVideoEncoder>(m_app);
        if (!cmd)
            break;
        cmd->req().encoder = encoder;
        applied = runOnChannel(cmd.get(), QStringLiteral("DEFAULT_MESSAGE")) && applied;
    }
    QOnvifSetStreamProfilesReq selection;
    if (QOnvifCameraState::streamProfiles(forms, m_mode->currentIndex(), &selection)) {
        if (auto cmd = QOnvifViews::create<IfOnvifSetStreamProfiles>(m_app)) {
            cmd->req() = selection;
            applied = runOnChannel(cmd.get(), QStringLiteral("DEFAULT_MESSAGE")) && applied;
        }
    }
    bool pictureChanged = false;
    for (int p = 0; p < PictureCount; ++p)
        pictureChanged = pictureChanged || m_sliders[p]->value() != m_loadedPicture[p];
    if (pictureChanged) {
        if (auto cmd = QOnvifViews::create<IfOnvifSetPictureSettings>(m_app)) {
            cmd->req().brightness = m_sliders[Brightness]->value();
            cmd->req().contrast = m_sliders[Contrast]->value();
            cmd->req().saturation = m_sliders[Saturation]->value();
            cmd->req().sharpness = m_sliders[Sharpness]->value();
            applied = runOnChannel(cmd.get(), QStringLiteral("DEFAULT_MESSAGE")) && applied;
        }
    }
    if (!applied)
        QViewHostDialog::refuseApplyOf(this);
}

void QOnvifCameraConfigView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_videoView) {
        const int width = m_videoFrame->width();
        m_videoView->resize(width, int(width * 0.75));
    }
}
