#include "video/qptzcontrolview.h"

#include "interfaces/apploginterface.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ptzmanagerinterface.h"
#include "layouts/qdvrgridlayoutmanagerplugin.h"
#include "app/qhux.h"
#include "qhuxutils.h"
#include "interfaces/settingsinterface.h"

QPtzControlView::QPtzControlView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent)
    : QToolAreaView(app, name, localSettings, globalSettings, context, parent)
{
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    setWindowTitle(tr("PTZ"));
    setDragEnabled(false);
    setDropEnabled(false);
    setContextMenuEnabled(false);
    const QSize size(Columns * GridSize, Rows * GridSize);
    resize(size);
    setMinimumSize(size);
    setMaximumSize(size);
    if (m_localSettings) {
        move(m_localSettings->value(QStringLiteral("x"), 0).toInt(), m_localSettings->value(QStringLiteral("y"), 0).toInt());
        QHuxUtils::fitToScreen(this);
    }
    for (const auto& item : padItems())
        addItem(QRect(item.first, QSize(1, 1)), item.second, 0);
    if (auto* current = m_app ? dynamic_cast<QObject*>(m_app->current()) : nullptr)
        connect(current, SIGNAL(videoChannelChanged()), this, SLOT(currentVideoChannelChanged()));
    currentVideoChannelChanged();
}

QPtzControlView::~QPtzControlView()
{
    if (m_localSettings) {
        m_localSettings->setValue(QStringLiteral("x"), pos().x());
        m_localSettings->setValue(QStringLiteral("y"), pos().y());
    }
    // Our save leaves the group unlocked, so the tool area's own save after it writes nothing.
    saveSettings();
    delete m_presetArea;
}

QVector<QPair<QPoint, QString>> QPtzControlView::padItems()
{
    return {
        { { 0, 0 }, QStringLiteral("PtzMove.up_left") },
        { { 1, 0 }, QStringLiteral("PtzMove.up") },
        { { 2, 0 }, QStringLiteral("PtzMove.up_right") },
        { { 0, 1 }, QStringLiteral("PtzMove.left") },
        { { 2, 1 }, QStringLiteral("PtzMove.right") },
        { { 0, 2 }, QStringLiteral("PtzMove.down_left") },
        { { 1, 2 }, QStringLiteral("PtzMove.down") },
        { { 2, 2 }, QStringLiteral("PtzMove.down_right") },
        { { 0, 3 }, QStringLiteral("PtzZoom.zoom_in") },
        { { 2, 3 }, QStringLiteral("PtzZoom.zoom_out") },
        { { 0, 8 }, QStringLiteral("PtzAutopan") },
        { { 2, 8 }, QStringLiteral("PtzMenu") },
    };
}

bool QPtzControlView::save(GlobalSettingsInterface* settings)
{
    // Nothing of the pad is written; the group is only opened and closed.
    if (!settings || !settings->lockForWrite())
        return false;
    return settings->commit();
}

void QPtzControlView::load(GlobalSettingsInterface* settings)
{
    if (settings)
        settings->setValid();
}

void QPtzControlView::currentVideoChannelChanged()
{
    m_channelName = m_app && m_app->current() ? m_app->current()->videoChannel() : QString();
    PTZManagerInterface* ptz = m_app ? m_app->ptz() : nullptr;
    setEnabled(ptz && ptz->isPTZ());
    if (isVisible())
        rebuildPresetArea();
}

void QPtzControlView::showEvent(QShowEvent* event)
{
    QToolAreaView::showEvent(event);
    rebuildPresetArea();
}

void QPtzControlView::rebuildPresetArea()
{
    delete m_presetArea;
    if (m_channelName.isEmpty() || !m_globalSettings)
        return;
    const QString group = QDvrGridLayoutManagerPlugin::groupSettingsName(m_channelName);
    if (group.isEmpty()) {
        // The name would not make a settings group; the camera gets no stored area at all.
        if (AppLogInterface* log = m_app ? m_app->log() : nullptr)
            log->error(QStringLiteral("no preset area for '%1': not a settings group name").arg(m_channelName),
                QStringLiteral("PtzControlView"));
        return;
    }
    auto* area = new QToolAreaView(m_app, QStringLiteral("ToolAreaView"), nullptr, m_globalSettings->subgroup(group),
        QContextData(), this);
    area->setGeometry(0, 4 * GridSize, Columns * GridSize, 4 * GridSize);
    if (area->items().isEmpty()) {
        for (int n = 0; n < 9; ++n)
            area->addItem(QRect(n % 3, n / 3, 1, 1), QStringLiteral("PtzPreset.recall.%1").arg(n), 0);
    }
    area->show();
    m_presetArea = area;
}

QPtzControlViewAction::QPtzControlViewAction(HuxInterface* app, const QString&, const QContextData&, QObject* parent)
    : QAction(parent)
    , m_app(app)
{
    setText(tr("PTZ Control"));
    if (IconManagerInterface* icons = app ? app->icons() : nullptr)
        setIcon(icons->icon(QStringLiteral("ptz"), 0, 0));
    connect(this, &QAction::triggered, this, &QPtzControlViewAction::showPtzControlView);
}

void QPtzControlViewAction::showPtzControlView()
{
    auto* root = dynamic_cast<QHux*>(m_app);
    QWidget* view = root ? root->ptzControlView() : nullptr;
    if (!view)
        return;
    view->showNormal();
    view->activateWindow();
}
