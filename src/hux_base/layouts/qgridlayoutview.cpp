#include "layouts/qgridlayoutview.h"
#include "dialogs/qmodalloops.h"
#include "layouts/qgridlayoutviewnames.h"
#include "qhuxutils.h"

#include "interfaces/admininterface.h"
#include "interfaces/apploginterface.h"
#include "interfaces/archiveinterface.h"
#include "interfaces/gridlayoutmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "qassert.h"
#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"
#include "qgenericviewfactory.h"
#include "layouts/qgridlayoutsettings.h"
#include "layouts/qgridlayouttoolbar.h"
#include "layouts/qgridlayoutwheel.h"
#include "widgets/qitemcontextmenu.h"
#include "video/qvideodisplay.h"
#include "video/qvideodisplaygeometry.h"
#include "video/qvideodisplaygridlayout.h"
#include "video/renderer/qvideorenderergl.h"
#include "interfaces/viewmanagerinterface.h"
#include "interfaces/windowmanagerinterface.h"

#include <QtCore/QDebug>
#include <QtCore/QMutexLocker>
#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QFont>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>
#include <QtGui/QOpenGLTextureBlitter>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QOpenGLWidget>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <atomic>
#include <utility>

namespace {

const QString kEmpty = QStringLiteral("empty");
const QString kMainView = QStringLiteral("WindowMainView");
std::atomic<int> g_lateCheckMsec { 250 };
// The rounds in which the loops of an area view that left the grid are ended, as the logout's.
const int kLoopEndInterval = 10;

} // namespace

QGridLayoutViewProxy::QGridLayoutViewProxy(HuxInterface* app, QWidget* parent, int area, bool withoutCloseButton)
    : QWidget(parent)
    , m_area(area)
{
    setMouseTracking(true);
    if (withoutCloseButton)
        return;
    m_closeButton = new QPushButton(this);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setFlat(true);
    if (IconManagerInterface* icons = app ? app->icons() : nullptr)
        m_closeButton->setIcon(icons->icon(QStringLiteral("button_delete")));
    m_closeButton->setIconSize(QSize(20, 20));
    m_closeButton->raise();
    connect(m_closeButton, &QPushButton::clicked, this, &QGridLayoutViewProxy::onClose);
}

void QGridLayoutViewProxy::setView(QWidget* view)
{
    m_view = view;
    if (!m_view)
        return;
    m_view->setParent(this);
    m_view->setGeometry(rect().adjusted(0, 3, 0, 0));
    if (m_closeButton)
        m_view->stackUnder(m_closeButton);
    m_view->show();
}

void QGridLayoutViewProxy::setAreaRect(const QRect& rect)
{
    setGeometry(rect.adjusted(0, 1, 0, 0));
    if (m_closeButton)
        m_closeButton->setGeometry(width() - 24, 0, 24, 24);
}

void QGridLayoutViewProxy::showCloseButton()
{
    if (m_closeButton)
        m_closeButton->show();
}

void QGridLayoutViewProxy::hideCloseButton()
{
    if (m_closeButton)
        m_closeButton->hide();
}

void QGridLayoutViewProxy::onClose() { emit closed(m_area); }

void QGridLayoutViewProxy::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_view)
        m_view->setGeometry(rect().adjusted(0, 3, 0, 0));
    if (m_closeButton)
        m_closeButton->setGeometry(width() - 24, 0, 24, 24);
}

void QGridLayoutViewProxy::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
}

// Moves go on to the grid view underneath.
void QGridLayoutViewProxy::mouseMoveEvent(QMouseEvent* event) { event->ignore(); }

// The OpenGL child of a view on a machine whose OpenGL has a device of its own: it copies the
// display's published picture and takes no input (the view under it does).
class QGridLayoutSurface : public QOpenGLWidget
{
public:
    explicit QGridLayoutSurface(QGridLayoutView* view)
        : QOpenGLWidget(view)
        , m_view(view)
    {
        setObjectName(QStringLiteral("videoSurface"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Every paint writes each pixel (the picture copied, or a clear when there is none); Qt's
        // default would clear colour, depth and stencil first.
        setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    }

    ~QGridLayoutSurface() override
    {
        makeCurrent();
        m_blitter.destroy();
        doneCurrent();
    }

protected:
    void initializeGL() override
    {
        m_blitter.create();
        m_view->surfaceInitialized();
    }

    void paintGL() override
    {
        QVideoDisplay* display = m_view->display();
        auto* renderer = display ? dynamic_cast<QVideoRendererGl*>(display->glRenderer()) : nullptr;
        if (renderer && m_blitter.isCreated())
            renderer->drawPresented(&m_blitter);
        if (m_view->m_showsLate) {
            QPainter painter(this);
            m_view->paintLateTiles(painter);
        }
    }

private:
    QGridLayoutView* m_view;
    QOpenGLTextureBlitter m_blitter;
};

namespace {

QGridLayoutView::Surface g_surface = QGridLayoutView::Surface::Auto;

} // namespace

void QGridLayoutView::setSurface(Surface surface) { g_surface = surface; }

void QGridLayoutView::setLateCheckMsec(int msec) { g_lateCheckMsec.store(msec > 0 ? msec : 250); }

QString QGridLayoutView::lateText() { return tr("Video is late"); }

QWidget* QGridLayoutView::surface() const { return m_surface; }

QGridLayoutView::QGridLayoutView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_context(context)
    , m_callbacks(new QCoreCallback(app ? app->guiThread() : nullptr))
{
    Q_UNUSED(name)
    Q_ASSERTL(app);
    setObjectName(QStringLiteral("GridLayoutView"));
    setAcceptDrops(true);
    // The paint covers every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Made first, so that the panel, the toolbar and the hosted views lie over it.
    const bool image = g_surface == Surface::Image
        || (g_surface == Surface::Auto && QVideoRendererGl::drawsInSystemMemory());
    if (!image)
        m_surface = new QGridLayoutSurface(this);
    m_groupTimer = new QTimer(this);
    m_groupTimer->setSingleShot(true);
    m_lateTimer = new QTimer(this);
    connect(m_lateTimer, &QTimer::timeout, this, &QGridLayoutView::followLateness);
    // The view keeps no state of its own; the groups go with it.
    m_localSettings = localSettings;
    m_globalSettings = globalSettings;
    if (localSettings)
        localSettings->setParent(this);
    if (globalSettings)
        globalSettings->setParent(this);
    m_showCameraToolbar = m_context.value(QStringLiteral("showCameraToolbar"), true).toBool();
    m_showContextMenu = m_context.value(QStringLiteral("showContextMenu"), true).toBool();

    connect(m_groupTimer, &QTimer::timeout, this, &QGridLayoutView::nextLayout);
    if (auto* admin = dynamic_cast<QObject*>(m_app ? m_app->admin() : nullptr))
        connect(admin, SIGNAL(loginChanged(bool)), this, SLOT(setEditMode(bool)));
    WindowManagerInterface* windows = m_app ? m_app->windows() : nullptr;
    m_state = windows ? windows->windowState(m_context.value(QStringLiteral("window")).toString()) : nullptr;
    m_panel = new QGridLayoutPanel(m_state, this, m_context);
    m_toolBar = new QGridLayoutToolBar(m_app, this, m_localSettings, m_globalSettings, m_context);
    if (auto* state = dynamic_cast<QObject*>(m_state))
        connect(state, SIGNAL(currentViewChanged(QString)), this, SLOT(setGridLayoutSettings(QString)),
            Qt::QueuedConnection);

    setGridLayoutSettings(m_state ? m_state->view() : QString());
    setEditMode(isAdmin());
    setMouseTracking(true);
}

QGridLayoutView::~QGridLayoutView()
{
    deleteProxies();
    // An area view whose loops still run outlives the grid until they have ended; the others go
    // with the grid's children.
    for (const QPointer<QGridLayoutViewProxy>& proxy : qAsConst(m_leaving))
        if (proxy && QModalLoops::runsLoop(proxy))
            proxy->setParent(nullptr);
    delete m_panel;
    m_panel = nullptr;
    delete m_toolBar;
    m_toolBar = nullptr;
    m_groupTimer->stop();
    // The shown display's end and those a switch left to the loop are waited for together, one stop
    // wait for the whole end (each display whose stop did not run is left to its thread), and are not
    // followed past the view's surface; another view's are not waited for here.
    QVideoDisplay::endLater(takeDisplay());
    QVideoDisplay::settleEnds(this);
    delete m_surface;
    m_surface = nullptr;
}

ViewFactoryInterface* QGridLayoutView::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QGridLayoutView>(root, flags);
}

bool QGridLayoutView::isAdmin() const
{
    AdminManagerInterface* admin = m_app ? m_app->admin() : nullptr;
    return admin && admin->isLoggedIn();
}

void QGridLayoutView::setGridLayoutSettings(const QString& id)
{
    m_groupTimer->stop();
    qDebug("setGridLayoutSettings %s", qPrintable(id));
    m_beforePreviousId = m_previousId;
    m_previousId = m_currentId;
    m_currentId = id.isEmpty() ? kEmpty : id;
    m_group.clear();
    if (m_currentId.startsWith(QLatin1String("layoutGroup"))) {
        startGroup();
        return;
    }
    GridLayoutManagerInterface* layouts = m_app ? m_app->layouts() : nullptr;
    setSettings(layouts ? layouts->layoutSettingsObject(m_currentId) : nullptr);
}

void QGridLayoutView::startGroup()
{
    if (m_editMode)
        return;
    GridLayoutManagerInterface* layouts = m_app ? m_app->layouts() : nullptr;
    m_group = layouts ? layouts->groupLayouts(m_currentId) : QList<QPair<QString, int>>();
    if (m_group.isEmpty()) {
        m_position = 0;
        m_currentId = kEmpty;
        setSettings(layouts ? layouts->layoutSettingsObject(kEmpty) : nullptr);
        return;
    }
    // Back from a camera shown out of this group: the group goes on where it was.
    const bool returning = m_previousId.startsWith(QLatin1String("video")) && m_currentId == m_beforePreviousId;
    if (!returning || m_position >= m_group.count())
        m_position = 0;
    showGroupEntry();
}

void QGridLayoutView::showGroupEntry()
{
    if (m_position < 0 || m_position >= m_group.count())
        return;
    const QPair<QString, int>& entry = m_group.at(m_position);
    GridLayoutManagerInterface* layouts = m_app ? m_app->layouts() : nullptr;
    setSettings(layouts ? layouts->layoutSettingsObject(entry.first) : nullptr);
    m_groupTimer->start(qMax(qint64(entry.second) * 1000, qint64(1000)));
}

void QGridLayoutView::nextLayout()
{
    if (m_editMode || m_group.isEmpty())
        return;
    m_groupTimer->stop();
    m_position = (m_position + 1) % m_group.count();
    showGroupEntry();
}

void QGridLayoutView::previousLayout()
{
    if (m_editMode || m_group.isEmpty())
        return;
    m_groupTimer->stop();
    const int count = m_group.count();
    m_position = (m_position + count - 1) % count;
    showGroupEntry();
}

void QGridLayoutView::setSettings(QGridLayoutSettings* settings)
{
    if (!Q_ASSERTL(settings) || settings == m_settings)
        return;
    // The old layout's views take no input from now on, not only once the new display's areas come.
    deleteProxies();
    endDisplayLater();
    m_settings = settings;
    m_layout = std::make_shared<QVideoDisplayGridLayout>(settings);
    createDisplay();
}

bool QGridLayoutView::isEmapLayout() const
{
    return m_settings && m_settings->areaCount() == 1 && m_settings->view(0).startsWith(QLatin1String("emap."));
}

void QGridLayoutView::createDisplay()
{
    if (m_display || !isVisible() || !m_settings)
        return;
    if (isEmapLayout()) {
        updateGrid();
        positionAreaViews();
        return;
    }
    VideoDisplayFactoryInterface* factory = m_app ? m_app->video() : nullptr;
    if (!factory)
        return;
    // The display's video thread draws with a context of its own.
    if (m_surface)
        m_surface->doneCurrent();
    VideoDisplayInterfaceEx* made = factory->createDisplay(m_app, nullptr, this, m_context);
    m_display = dynamic_cast<QVideoDisplay*>(made);
    if (!m_display) {
        delete made;
        return;
    }
    m_display->setLayout(m_layout);
    m_callbacks->connectEmpty(m_display->areasNotifier(), this, &QGridLayoutView::updateGrid);
    m_callbacks->connectEmpty(m_display->resizeNotifier(), this, &QGridLayoutView::refreshAreas);
    m_display->setSize(size(), qRound(devicePixelRatioF()));
    // Not waited for: a held video thread starts the display once it runs again (the display says
    // so when it does not within its wait), and the tiles say meanwhile that the video is late.
    m_display->startLater();
    m_lateTimer->setInterval(g_lateCheckMsec.load());
    m_lateTimer->start();
}

QVideoDisplay* QGridLayoutView::takeDisplay()
{
    m_callbacks->disconnectAll();
    m_lateTimer->stop();
    m_showsLate = false;
    return std::exchange(m_display, nullptr);
}

void QGridLayoutView::destroyDisplay()
{
    // A display whose video thread is held is left to that thread, not freed here.
    QVideoDisplay::destroy(takeDisplay());
}

void QGridLayoutView::endDisplayLater()
{
    // Its stop is followed from the loop and it is left to its thread when the stop does not come in
    // time: a switch never waits for a late video thread.
    QVideoDisplay::endLater(takeDisplay());
    update();
}

void QGridLayoutView::followLateness()
{
    const bool late = m_display && m_display->isLate();
    if (late == m_showsLate)
        return;
    m_showsLate = late;
    update();
    if (m_surface)
        m_surface->update();
}

QList<QRect> QGridLayoutView::cameraTiles() const
{
    QList<QRect> tiles;
    if (!m_settings)
        return tiles;
    QSize grid;
    QList<QRect> rects;
    m_settings->gridData(grid, rects);
    for (int area = 0; area < rects.count(); ++area)
        if (m_settings->view(area).startsWith(QLatin1String("video.")))
            tiles << QVideoDisplayGeometry::mapFromGrid(rects.at(area), size(), grid, 1);
    return tiles;
}

void QGridLayoutView::paintLateTiles(QPainter& painter) const
{
    // As a camera's status is shown: the tile black, a pale band across it, the text on the band.
    const QString text = lateText();
    QFont font(QStringLiteral("Arial"), text.size() <= 20 ? 20 : 10);
    painter.setFont(font);
    for (const QRect& tile : cameraTiles()) {
        if (tile.isEmpty())
            continue;
        painter.fillRect(tile, Qt::black);
        QRect band(tile.left() + 5, 0, tile.width() - 10, qMax(tile.height() / 5, 1));
        band.moveCenter(QPoint(band.center().x(), tile.center().y()));
        painter.fillRect(band, QColor(255, 255, 255, 128));
        painter.setPen(Qt::black);
        painter.drawText(band, Qt::AlignCenter | Qt::TextWordWrap, text);
    }
}

void QGridLayoutView::deleteProxies()
{
    for (QGridLayoutViewProxy*& proxy : m_items) {
        retireProxy(proxy);
        proxy = nullptr;
    }
}

void QGridLayoutView::retireProxy(QGridLayoutViewProxy* proxy)
{
    if (!proxy)
        return;
    disconnect(proxy, nullptr, this, nullptr);
    proxy->hide();
    proxy->setEnabled(false);
    m_leaving.erase(std::remove_if(m_leaving.begin(), m_leaving.end(),
                        [](const QPointer<QGridLayoutViewProxy>& p) { return p.isNull(); }),
        m_leaving.end());
    m_leaving.append(proxy);
    AppLogInterface* log = m_app ? m_app->log() : nullptr;
    QModalLoops::deleteAfterLoops(proxy, kLoopEndInterval, [log](QWidget* widget) {
        if (log)
            log->write(QStringLiteral("Closing %1 (%2) of an area view that left the grid")
                           .arg(widget->objectName(), QString::fromLatin1(widget->metaObject()->className())));
    });
}

void QGridLayoutView::updateGrid()
{
    deleteProxies();
    if (m_display) {
        m_rects = m_display->areaRects();
        m_items = QVector<QGridLayoutViewProxy*>(m_rects.count(), nullptr);
        for (int area = 0; area < m_rects.count(); ++area) {
            const QString name = m_settings ? m_settings->view(area) : QString();
            if (!name.isEmpty() && !name.startsWith(QLatin1String("video.")))
                createAreaView(area, name);
        }
        if (m_editMode) {
            for (QGridLayoutViewProxy* proxy : m_items)
                if (proxy)
                    proxy->showCloseButton();
            return;
        }
    } else {
        if (!isEmapLayout())
            return;
        m_rects = { rect() };
        m_items = QVector<QGridLayoutViewProxy*>(1, nullptr);
        createAreaView(0, m_settings->view(0));
    }
    for (QGridLayoutViewProxy* proxy : m_items)
        if (proxy)
            proxy->hideCloseButton();
}

void QGridLayoutView::refreshAreas()
{
    if (!m_display)
        return;
    m_rects = m_display->areaRects();
    positionAreaViews();
}

void QGridLayoutView::positionAreaViews()
{
    Q_ASSERTL(m_rects.count() == m_items.count());
    const int n = qMin(m_rects.count(), m_items.count());
    for (int area = 0; area < n; ++area)
        if (m_items.at(area))
            m_items.at(area)->setAreaRect(m_rects.at(area));
}

bool QGridLayoutView::createAreaView(int area, const QString& name)
{
    if (m_currentId.isEmpty() || m_currentId == kMainView || area < 0 || area >= m_rects.count())
        return false;
    if (area >= m_items.count())
        m_items.resize(m_rects.count());
    removeAreaView(area);
    if (!isHostableAreaViewName(name) || !m_settings)
        return false;
    ViewManagerInterface* views = m_app ? m_app->views() : nullptr;
    if (!views)
        return false;
    const bool withoutClose = name.startsWith(QLatin1String("emap.")) && area == 0 && m_settings->areaCount() == 1;
    auto* proxy = new QGridLayoutViewProxy(m_app, this, area, withoutClose);
    QWidget* view = views->createView(
        proxy, name, m_settings->areaLocalSettings(area), m_settings->areaGlobalSettings(area), m_context);
    if (!view) {
        delete proxy;
        return false;
    }
    proxy->setView(view);
    proxy->setAreaRect(m_rects.at(area));
    // Under the panel and the toolbar, over the pictures.
    proxy->lower();
    if (m_surface)
        m_surface->lower();
    proxy->show();
    m_items[area] = proxy;
    connect(proxy, &QGridLayoutViewProxy::closed, this, &QGridLayoutView::removeView);
    return true;
}

void QGridLayoutView::removeAreaView(int area)
{
    if (area < 0 || area >= m_items.count() || !m_items.at(area))
        return;
    retireProxy(m_items.at(area));
    m_items[area] = nullptr;
    if (m_settings) {
        m_settings->removeAreaLocalSettings(area);
        m_settings->removeAreaGlobalSettings(area);
    }
}

void QGridLayoutView::removeView(int area)
{
    if (area < 0 || area >= m_items.count() || !m_settings || m_settings->view(area).isEmpty())
        return;
    QPointer<QGridLayoutSettings> settings(m_settings);
    bool ok = false;
    if (m_confirm) {
        ok = m_confirm();
    } else {
        QMessageBox box(QMessageBox::Question, tr("Hux"), tr("Are you sure you want to remove this item?"),
            QMessageBox::Ok | QMessageBox::Cancel, nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
        QHuxUtils::placeOnScreenOf(&box, this);
        ok = QModalLoops::execDialog(&box) == QMessageBox::Ok;
    }
    // The layout may have changed while the question was open.
    if (ok && settings && settings == m_settings)
        m_settings->setView(area, QString());
}

void QGridLayoutView::setEditMode(bool on)
{
    if (on == m_editMode)
        return;
    m_editMode = on;
    positionAreaViews();
    for (QGridLayoutViewProxy* proxy : m_items) {
        if (!proxy)
            continue;
        if (on)
            proxy->showCloseButton();
        else
            proxy->hideCloseButton();
    }
    if (!on) {
        unsetCursor();
        if (m_currentId.startsWith(QLatin1String("layoutGroup")))
            startGroup();
    }
}

int QGridLayoutView::areaAt(const QPoint& pos) const
{
    for (int area = 0; area < m_rects.count(); ++area)
        if (m_rects.at(area).contains(pos))
            return area;
    return -1;
}

QRect QGridLayoutView::areaRect(int area) const { return area >= 0 && area < m_rects.count() ? m_rects.at(area) : QRect(); }

bool QGridLayoutView::event(QEvent* event)
{
    if (event->type() == QEvent::MouseMove && static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton)
        hoverArea(static_cast<QMouseEvent*>(event)->pos());
    else if (event->type() == QEvent::DragMove)
        hoverArea(static_cast<QDragMoveEvent*>(event)->pos());
    if (m_display && m_display->handleEvent(event)) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void QGridLayoutView::hoverArea(const QPoint& pos)
{
    if (m_groupTimer->isActive() || !m_showCameraToolbar || !m_display || !m_settings || !m_toolBar)
        return;
    const int area = m_display->areaAt(pos);
    if (area < 0 || area >= m_settings->areaCount())
        return;
    const QRect rect = m_display->areaRect(area);
    if (rect.width() <= QGridLayoutToolBar::Width || QGridLayoutToolBar::Height >= 0.25 * rect.height())
        return;
    // From the display's published copy: the video thread may hold its mutex.
    const QString channel = m_display->areaName(area);
    if (!channel.startsWith(QLatin1String("video")))
        return;
    m_toolBar->showFor(pos, rect, channel);
}

void QGridLayoutView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!m_settings || !m_state)
        return;
    const int area = areaAt(event->pos());
    m_state->enlargeRestoreView(area < 0 ? QString() : m_settings->view(area));
}

void QGridLayoutView::wheelEvent(QWheelEvent* event)
{
    // The wheel drives playback only over a camera tile that shows recorded video, and not while
    // the input context zooms.
    const int area = m_display ? m_display->areaAt(event->position().toPoint()) : -1;
    if (area >= 0 && m_display->inputContext() != 3 && m_display->hasVideoChannel(area) && m_display->isArchive(area))
        QGridLayoutWheel::apply(archivePlayer(area), event->angleDelta().y());
    event->accept();
}

ArchivePlayerInterface* QGridLayoutView::archivePlayer(int area) const
{
    ArchiveInterface* archive = m_app ? m_app->archive() : nullptr;
    if (!archive || !m_settings)
        return nullptr;
    int index = m_settings->context(area).value(QStringLiteral("archnum"), -1).toInt();
    if (index < 0 || index >= archive->playerCount())
        index = 0;
    return archive->player(index);
}

void QGridLayoutView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_surface)
        m_surface->setGeometry(rect());
    if (m_display)
        m_display->setSize(size(), qRound(devicePixelRatioF()));
    else if (isEmapLayout() && m_rects.count() == 1)
        m_rects[0] = QRect(QPoint(0, 0), size());
    positionAreaViews();
}

void QGridLayoutView::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_display || !m_settings || !m_showContextMenu)
        return;
    const int area = areaAt(event->pos());
    const QString view = area < 0 ? QString() : m_settings->view(area);
    const QContextData context = area < 0 ? QContextData() : m_settings->context(area);
    const QList<QAction*> actions = m_display->actions(event->pos(), area);
    // The menu is the view's child on the heap: the program closing while it runs deletes the view
    // and the menu with it, which a menu on the stack would then destroy a second time.
    QPointer<QItemContextMenu> menu = new QItemContextMenu(context, m_app, view, this);
    for (QAction* action : actions) {
        if (!action)
            continue;
        action->setParent(menu);
        menu->addAction(action);
    }
    // A display whose late thread has not run its start yet offers no action of its own: the tile's
    // menu says why instead of not opening.
    if (actions.isEmpty() && area >= 0 && !m_display->isStarted())
        menu->addAction(lateText())->setEnabled(false);
    menu->addSeparator();
    if (isAdmin())
        menu->addAdvancedActions();
    if (menu->actions().count() <= 1) {
        delete menu;
        return;
    }
    QPointer<QGridLayoutSettings> settings(m_settings);
    QModalLoops::execMenu(menu, event->globalPos());
    if (!menu)
        return; // gone with the view: nothing of the view may be touched
    if (area >= 0 && settings && settings == m_settings)
        m_settings->setContext(area, menu->context());
    delete menu;
}

bool QGridLayoutView::isHostableViewDrop(const QDropEvent* event) const
{
    // A drag from another program carries no source widget.
    if (!event->source() || !event->mimeData())
        return false;
    const QString text = event->mimeData()->text();
    if (!isViewNameDropText(text))
        return false;
    ViewManagerInterface* views = m_app ? m_app->views() : nullptr;
    return views && views->hasFactory(text) && m_settings && isAdmin();
}

void QGridLayoutView::dragEnterEvent(QDragEnterEvent* event)
{
    const QString text = event->mimeData() ? event->mimeData()->text() : QString();
    if (text.startsWith(QLatin1String("video.")) || text.startsWith(QLatin1String("layout."))
        || text.startsWith(QLatin1String("layoutGroup.")) || isHostableViewDrop(event))
        event->acceptProposedAction();
}

void QGridLayoutView::dropEvent(QDropEvent* event)
{
    const int area = areaAt(event->pos());
    if (area < 0 || !isHostableViewDrop(event))
        return;
    m_settings->setView(area, event->mimeData()->text());
    event->acceptProposedAction();
}

void QGridLayoutView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    QTimer::singleShot(50, this, &QGridLayoutView::createDisplay);
}

void QGridLayoutView::hideEvent(QHideEvent* event)
{
    // Hidden also for a moment, as the window's flags change when it is brought to the front: the
    // display's end is not waited for.
    endDisplayLater();
    QWidget::hideEvent(event);
}

void QGridLayoutView::surfaceInitialized()
{
    if (m_display && !m_display->renderer()) {
        endDisplayLater();
        QTimer::singleShot(0, this, &QGridLayoutView::createDisplay);
    }
}

void QGridLayoutView::paintEvent(QPaintEvent* event)
{
    if (m_surface)
        return;
    auto* renderer = m_display ? dynamic_cast<QVideoRendererGl*>(m_display->glRenderer()) : nullptr;
    const QImage picture = renderer ? renderer->presentedImage() : QImage();
    QPainter painter(this);
    // A copy, pixel for pixel, of what the display drew; black where it has not drawn (yet, or
    // since a resize).
    if (!picture.isNull())
        painter.drawImage(QPoint(0, 0), picture);
    const QSize drawn = picture.isNull() ? QSize() : picture.size() / picture.devicePixelRatio();
    for (const QRect& r : event->region() - QRect(QPoint(0, 0), drawn))
        painter.fillRect(r, Qt::black);
    if (m_showsLate)
        paintLateTiles(painter);
}
