#include "dialog/qvcacameraconfigurationdialog.h"
#include "dialogs/qmodalloops.h"
#include "qhuxutils.h"

#include "editors/qvcazoneeditdialog.h"
#include "interfaces/gridlayoutmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/inputdevicecontextinterface.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/videodisplayinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "interfaces/windowmanagerinterface.h"
#include "layouts/qgridlayoutsettings.h"
#include "qassert.h"
#include "qitemcontext.h"
#include "qvcaudpchannelcontroller.h"

#include <QtCore/QScopedValueRollback>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>

#include <memory>

namespace {

const QRect WholePicture(0, 0, 10000, 10000);

QVcaUdpPoint point(int x, int y)
{
    QVcaUdpPoint p;
    p.x = x;
    p.y = y;
    return p;
}

int indexOfZone(const QList<QVcaUdpZone>& zones, int id)
{
    for (int i = 0; i < zones.size(); ++i)
        if (zones.at(i).id == id)
            return i;
    return -1;
}

} // namespace

QVcaCameraConfigurationDialog::QVcaCameraConfigurationDialog(QVcaUdpChannelController* controller,
    HuxInterface* app, const QString& videoChannel, QVcaUdpChannelInfo* channelInfo, QWidget* parent)
    : QDialog(parent)
    , m_controller(controller)
    , m_app(app)
    , m_videoChannel(videoChannel)
    , m_channelInfo(channelInfo)
{
    Q_ASSERTL(m_controller);
    Q_ASSERTL(m_channelInfo);
    // Read the channel before anything edits it: a setter on a channel never read starts it empty,
    // and Apply would then wipe the zones and rules the manager holds.
    if (m_controller) {
        m_controller->zones(m_videoChannel);
        // The editor starts empty, so the shared selection does too: a zone left current by an
        // earlier dialog would otherwise never be reported again when it is chosen or re-added.
        m_controller->setCurrentZone(m_videoChannel, -1, -1);
    }
    if (m_channelInfo) {
        m_calibration = m_channelInfo->calibration;
        m_classes = m_channelInfo->classes;
        m_tamper = m_channelInfo->tamperInfo;
        m_advanced = m_channelInfo->advancedInfo;
        m_sceneChange = m_channelInfo->sceneChangeInfo;
    }

    // Zone editing wants plain mouse input over the whole, unzoomed, stretched picture.
    if (InputDeviceContextInterface* input = m_app ? m_app->input() : nullptr) {
        const int context = input->context();
        if (context != InputContextDefault) {
            m_savedInputContext = context;
            input->setContext(InputContextDefault);
        }
    }
    if (GridLayoutManagerInterface* layouts = m_app ? m_app->layouts() : nullptr) {
        if (QGridLayoutSettings* settings = layouts->layoutSettings(m_videoChannel)) {
            m_savedZoom = settings->zoom(0);
            settings->setZoom(0, WholePicture);
        }
    }
    if (VideoDisplayFactoryInterface* video = m_app ? m_app->video() : nullptr) {
        m_hadVideoFactory = true;
        m_savedKeepAspectRatio = video->keepAspectRatio();
        video->setKeepAspectRatio(false);
    }

    buildForm();
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    connectSettingsWidgets();
    loadSettingsWidgets();

    connect(m_sceneChangeModeGroup, &QButtonGroup::idClicked, this,
        &QVcaCameraConfigurationDialog::sceneChangeButtonClicked);
    if (m_controller) {
        connect(m_controller, &QVcaUdpChannelController::currentZoneChanged, this,
            &QVcaCameraConfigurationDialog::currentZoneChanged);
        connect(m_controller, &QVcaUdpChannelController::calibrationChanged, this,
            &QVcaCameraConfigurationDialog::calibrationChanged);
    }
    connect(m_addZoneButton, &QPushButton::clicked, this, &QVcaCameraConfigurationDialog::addZone);
    connect(m_addLineButton, &QPushButton::clicked, this, &QVcaCameraConfigurationDialog::addLine);
    connect(m_removeZoneButton, &QPushButton::clicked, this, &QVcaCameraConfigurationDialog::removeZone);
    connect(m_removeAllButton, &QPushButton::clicked, this, &QVcaCameraConfigurationDialog::removeAll);
    connect(m_buttonBox->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
        &QVcaCameraConfigurationDialog::applySettings);
}

QVcaCameraConfigurationDialog::~QVcaCameraConfigurationDialog()
{
    if (GridLayoutManagerInterface* layouts = m_app ? m_app->layouts() : nullptr) {
        QGridLayoutSettings* settings = layouts->layoutSettings(m_videoChannel);
        if (settings && !m_savedZoom.isNull())
            settings->setZoom(0, m_savedZoom);
    }
    if (VideoDisplayFactoryInterface* video = m_app ? m_app->video() : nullptr) {
        if (m_hadVideoFactory)
            video->setKeepAspectRatio(m_savedKeepAspectRatio);
    }
    if (InputDeviceContextInterface* input = m_app ? m_app->input() : nullptr) {
        if (m_savedInputContext != InputContextDefault)
            input->setContext(static_cast<InputContext>(m_savedInputContext));
    }
}

bool QVcaCameraConfigurationDialog::configure(QVcaUdpChannelController* controller, HuxInterface* app,
    const QString& videoChannel, QVcaUdpChannelInfo& info, QWidget* parent)
{
    QVcaCameraConfigurationDialog dialog(controller, app, videoChannel, &info, parent);
    return QModalLoops::execDialog(&dialog) == QDialog::Accepted;
}

void QVcaCameraConfigurationDialog::buildForm()
{
    setObjectName(QStringLiteral("QVcaCameraConfigurationDialog"));
    setWindowTitle(tr("VCA Camera Configuration"));
    resize(1075, 677);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    m_tabWidget = new QTabWidget(this);
    m_tabWidget->setObjectName(QStringLiteral("tabWidget"));
    grid->addWidget(m_tabWidget, 0, 0, 1, 2);
    m_buttonBox = new QDialogButtonBox(this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    m_buttonBox->setOrientation(Qt::Horizontal);
    m_buttonBox->setStandardButtons(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply);
    grid->addWidget(m_buttonBox, 1, 0, 1, 2);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QVcaCameraConfigurationDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QVcaCameraConfigurationDialog::reject);

    buildZonesTab();
    buildCalibrationTab();
    buildClassificationTab();
    buildTamperTab();
    buildAdvancedTab();
    buildSceneChangeTab();
    m_tabWidget->setCurrentIndex(0);
    setFocusOrder();
}

QWidget* QVcaCameraConfigurationDialog::makeVideoView(
    QWidget* parent, const QString& window, int editingLayer)
{
    ViewManagerInterface* views = m_app ? m_app->views() : nullptr;
    if (!views)
        return nullptr;
    if (WindowManagerInterface* windows = m_app->windows()) {
        if (WindowStateInterface* state = windows->windowState(window))
            state->setView(m_videoChannel);
    }
    QItemContext context;
    context.setWindow(window);
    context.setWindowNumber(0);
    context.setArchMode(0);
    context.setArchNumber(-1);
    context.setValue(QStringLiteral("showObjectTracking"), true);
    context.setValue(QStringLiteral("showContextMenu"), false);
    context.setValue(QStringLiteral("showCameraToolbar"), false);
    context.setValue(QStringLiteral("videoLayerMaxPriority"), 30);
    context.setValue(QStringLiteral("videoLayerEnable"), QVariantList { 35, editingLayer });
    SettingsManagerInterface* settings = m_app->settings();
    return views->createView(parent, QStringLiteral("WindowMainView"),
        settings ? settings->localSettings(window) : nullptr,
        settings ? settings->globalSettings(window) : nullptr, context.data());
}

void QVcaCameraConfigurationDialog::buildZonesTab()
{
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("displayTab"));
    auto* layout = new QGridLayout(tab);
    layout->setObjectName(QStringLiteral("displayLayout"));
    layout->setContentsMargins(5, 5, 5, 5);

    // No "WindowMainView" (not registered) leaves the cell empty; the rest of the tab still works.
    m_zonesView = makeVideoView(tab, QStringLiteral("vcaConfigWindow"), 10000);
    if (m_zonesView) {
        m_zonesView->setMinimumSize(352, 288);
        m_zonesView->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(m_zonesView, &QWidget::customContextMenuRequested, this,
            &QVcaCameraConfigurationDialog::showZoneMenu);
        layout->addWidget(m_zonesView, 0, 0);
    }

    m_zoneEditWidget = new QVcaZoneEditDialog(this);
    m_zoneEditWidget->setWindowFlags(Qt::Widget);
    m_zoneEditWidget->setEmbedded();
    m_zoneEditWidget->setEnabled(false);
    layout->addWidget(m_zoneEditWidget, 0, 1);

    auto* tools = new QWidget(tab);
    tools->setObjectName(QStringLiteral("zoneToolWidget"));
    auto* row = new QHBoxLayout(tools);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setContentsMargins(0, 0, 0, 0);
    auto button = [tools, row](const char* name, const QString& text, const char* icon) {
        auto* b = new QPushButton(QIcon(QString::fromLatin1(icon)), text, tools);
        b->setObjectName(QString::fromLatin1(name));
        row->addWidget(b);
        return b;
    };
    m_addZoneButton = button("addZoneButton", tr("Add Zone"), ":/icons/add.png");
    m_addLineButton = button("addLineButton", tr("Add Line"), ":/icons/add.png");
    m_removeZoneButton = button("removeZoneButton", tr("Remove "), ":/icons/delete.png");
    m_removeAllButton = button("removeAllButton", tr("Remove All"), ":/icons/delete.png");
    row->addStretch();
    layout->addWidget(tools, 1, 0);
    layout->setColumnStretch(0, 2);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(0, 1);

    m_tabWidget->addTab(tab, tr("Zones and Rules"));
}

void QVcaCameraConfigurationDialog::addZone() { addShape(true); }

void QVcaCameraConfigurationDialog::addLine() { addShape(false); }

void QVcaCameraConfigurationDialog::addShape(bool polygon)
{
    if (!m_controller)
        return;
    const int count = m_controller->zones(m_videoChannel).size();
    if (count + 1 > MaxZones) {
        QHuxUtils::showMessage(QMessageBox::Warning, this, tr("VCA"),
            tr("Maximum number of supported VCA zones is used."), QMessageBox::Ok);
        return;
    }
    QVcaUdpZone zone = newVcaUdpZone();
    zone.name = tr("Zone %1").arg(count + 1);
    zone.polygon = polygon;
    if (polygon) {
        zone.color.g = 255;
        zone.points = { point(4000, 4000), point(6000, 4000), point(6000, 6000), point(4000, 6000) };
    } else {
        zone.color.b = 255;
        zone.points = { point(3000, 5000), point(7000, 5000) };
    }
    // The controller's current-zone report loads the new zone into the editor.
    m_controller->addZone(m_videoChannel, zone);
}

void QVcaCameraConfigurationDialog::removeZone()
{
    if (m_controller)
        m_controller->removeZone(m_videoChannel, m_zoneEditWidget->zoneId());
}

void QVcaCameraConfigurationDialog::removeAll()
{
    const auto answer = QHuxUtils::showMessage(QMessageBox::Question, this, tr("Warning!"),
        tr("Are you sure you want to remove all zones and lines ?"), QMessageBox::Ok | QMessageBox::Cancel);
    if (answer != QMessageBox::Ok || !m_controller)
        return;
    m_controller->setRules(m_videoChannel, {});
    m_controller->setZones(m_videoChannel, {});
}

void QVcaCameraConfigurationDialog::currentZoneChanged(const QString& videoChannel, int zoneId)
{
    saveEditedZoneChanges();
    if (videoChannel == m_videoChannel && zoneId != -1 && m_controller) {
        m_zoneEditWidget->setEnabled(true);
        const QList<QVcaUdpZone> zones = m_controller->zones(m_videoChannel);
        const int index = indexOfZone(zones, zoneId);
        QVcaUdpZone zone = index >= 0 ? zones.at(index) : newVcaUdpZone();
        QList<QVcaUdpRule> rules;
        for (const QVcaUdpRule& rule : m_controller->rules(m_videoChannel))
            if (rule.zoneId == zoneId)
                rules << rule;
        m_zoneEditWidget->setZone(zone, rules, m_classes);
        m_zoneEditWidget->setColorFilterEnabled(m_peopleTrackingCheckBox->isChecked());
        m_zoneEditWidget->setAbandonedObjectEnabled(m_abandonedObjectCheckBox->isChecked());
        m_zoneEditWidget->setCountingLineEnabled(m_countingLineCheckBox->isChecked());
        m_zoneEditWidget->setSmokeFireEnabled(m_smokeAndFireCheckBox->isChecked());
        return;
    }
    m_zoneEditWidget->setZone(newVcaUdpZone(), {}, {});
    m_zoneEditWidget->setEnabled(false);
}

void QVcaCameraConfigurationDialog::saveEditedZoneChanges()
{
    if (!m_controller)
        return;
    m_zoneEditWidget->collectEdits();
    const QVcaUdpZone edited = m_zoneEditWidget->zone();
    if (edited.id == -1)
        return;
    QList<QVcaUdpZone> zones = m_controller->zones(m_videoChannel);
    const int index = indexOfZone(zones, edited.id);
    if (index < 0)
        return;
    // Shape and kind belong to the zone layer, which edits them on the picture.
    zones[index].name = edited.name;
    zones[index].color = edited.color;
    zones[index].detect = edited.detect;
    QList<QVcaUdpRule> rules;
    for (const QVcaUdpRule& rule : m_controller->rules(m_videoChannel))
        if (rule.zoneId != edited.id)
            rules << rule;
    rules << m_zoneEditWidget->rules();
    m_controller->setRules(m_videoChannel, rules);
    m_controller->setZones(m_videoChannel, zones);
}

QMenu* QVcaCameraConfigurationDialog::makeZoneMenu()
{
    auto* menu = new QMenu(m_zonesView ? m_zonesView : this);
    if (!m_controller)
        return menu;
    const QList<QVcaUdpZone> zones = m_controller->zones(m_videoChannel);
    if (m_controller->currentVertex() != -1) {
        Q_ASSERTL(m_controller->currentChannel() == m_videoChannel);
        Q_ASSERTL(m_zoneEditWidget->zoneId() == m_controller->currentZone());
        const int index = m_controller->currentChannel() == m_videoChannel
            ? indexOfZone(zones, m_controller->currentZone())
            : -1;
        if (index >= 0) {
            const QVcaUdpZone& zone = zones.at(index);
            if ((zone.polygon && zone.points.size() > 3) || (!zone.polygon && zone.points.size() > 2)) {
                menu->addAction(tr("Remove vertex"), this, &QVcaCameraConfigurationDialog::removeVertex);
                menu->addSeparator();
            }
        }
    }
    for (const QVcaUdpZone& zone : zones) {
        QAction* action = menu->addAction(zone.name);
        action->setData(zone.id);
        if (zone.id == m_zoneEditWidget->zoneId()) {
            action->setCheckable(true);
            action->setChecked(true);
        }
    }
    return menu;
}

void QVcaCameraConfigurationDialog::zoneMenuChosen(QAction* action)
{
    if (action && action->data().isValid() && m_controller)
        m_controller->setCurrentZone(m_videoChannel, action->data().toInt(), -1);
}

void QVcaCameraConfigurationDialog::showZoneMenu(const QPoint& pos)
{
    const std::unique_ptr<QMenu> menu(makeZoneMenu());
    QWidget* origin = m_zonesView ? m_zonesView : this;
    zoneMenuChosen(QModalLoops::execMenu(menu.get(), origin->mapToGlobal(pos)));
}

void QVcaCameraConfigurationDialog::removeVertex()
{
    if (!m_controller || m_controller->currentChannel() != m_videoChannel)
        return;
    QList<QVcaUdpZone> zones = m_controller->zones(m_videoChannel);
    const int index = indexOfZone(zones, m_controller->currentZone());
    const int vertex = m_controller->currentVertex();
    if (index < 0 || vertex < 0 || vertex >= zones.at(index).points.size())
        return;
    QVcaUdpZone& zone = zones[index];
    zone.points.removeAt(vertex);
    Q_ASSERTL((zone.polygon && zone.points.size() >= 3) || (!zone.polygon && zone.points.size() >= 2));
    m_controller->setZones(m_videoChannel, zones);
}

void QVcaCameraConfigurationDialog::applySettings()
{
    if (!m_controller || !m_channelInfo)
        return;
    readSettingsWidgets();
    saveEditedZoneChanges();
    const QVcaUdpChannelInfo before = *m_channelInfo;
    m_channelInfo->calibration = m_calibration;
    m_channelInfo->classes = m_classes;
    m_channelInfo->tamperInfo = m_tamper;
    m_channelInfo->advancedInfo = m_advanced;
    m_channelInfo->sceneChangeInfo = m_sceneChange;
    m_controller->setChannelInfo(m_videoChannel, *m_channelInfo);

    // The controller reports a save only after the manager took it and the channel was read back.
    bool saved = false;
    const QString channel = m_videoChannel;
    const QMetaObject::Connection watch = connect(
        m_controller, &QVcaUdpChannelController::vcaChannelSaved, this, [&saved, channel](const QString& c) {
            if (c == channel)
                saved = true;
        });
    m_controller->saveChannel(m_videoChannel);
    disconnect(watch);
    m_lastSaveSucceeded = saved;
    // A refused save leaves the caller with what the manager holds, not with values it refused.
    *m_channelInfo = saved ? m_controller->channelInfo(m_videoChannel) : before;
}

void QVcaCameraConfigurationDialog::accept()
{
    applySettings();
    // After a refused save the dialog stays open with the values entered; Cancel drops them.
    if (m_lastSaveSucceeded)
        QDialog::accept();
}
