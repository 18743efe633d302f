#include "windows/qmainapplicationwindow.h"
#include "dialogs/qmodalloops.h"

#include "interfaces/gridlayoutmanagerinterface.h"
#include "ifapp.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifvideochannelservice.h"
#include "ifunknown.h"
#include "platform/framelesswindow/qframelesswindow.h"
#include "qassert.h"
#include "app/connection/qconnectionmanager.h"
#include "services/qcurrentitem.h"
#include "app/qhux.h"
#include "app/qhuxstyle.h"
#include "qhuxutils.h"
#include "services/qinputdevicecontext.h"
#include "views/mainview/qmainviewwidget.h"
#include "app/qpluginmanager.h"
#include "services/settings/qsettingsmanager.h"
#include "services/qviewmanager.h"
#include "windows/qwindowmanager.h"
#include "windows/qwindowsettingsdialog.h"
#include "windows/qwindowstate.h"

#include <QtCore/QSettings>
#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

namespace {

QMainApplicationWindow::ScreenSource g_screenSource;
int g_saveDelay = 500;
int g_restoreDelay = 1000;

const QColor CurrentBorder(175, 103, 0);

} // namespace

void QMainApplicationWindow::setScreenSource(ScreenSource source) { g_screenSource = std::move(source); }

QVector<QScreenArea> QMainApplicationWindow::screens()
{
    if (g_screenSource)
        return g_screenSource();
    QVector<QScreenArea> result;
    for (QScreen* screen : QGuiApplication::screens())
        result.append({ screen->geometry(), screen->availableGeometry() });
    return result;
}

void QMainApplicationWindow::setGeometryDelays(int saveMsec, int restoreMsec)
{
    g_saveDelay = saveMsec;
    g_restoreDelay = restoreMsec;
}

QString QMainApplicationWindow::geometryKey(const char* what, int screenCount)
{
    return QStringLiteral("geometry%1.%2").arg(screenCount).arg(QLatin1String(what));
}

int QMainApplicationWindow::screenIndexOf(const QRect& rect, const QVector<QScreenArea>& screens)
{
    int best = -1;
    qint64 bestArea = 0;
    for (int i = 0; i < screens.count(); ++i) {
        const QRect common = screens.at(i).geometry.intersected(rect);
        const qint64 area = qint64(common.width()) * common.height();
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    return best;
}

QMainApplicationWindow::QMainApplicationWindow(
    QHux* app, int number, const QString& id, const QWindowSettings& settings)
    : QFrame(nullptr, Qt::FramelessWindowHint)
    , m_id(id)
    , m_app(app)
    , m_settings(settings)
    , m_monitor(settings.monitor)
    , m_number(number)
{
    // 1.-2.
    Q_ASSERTL(app);
    setMinimumSize(50, 50);
    // 3. No system frame: the window draws a 2-px border of its own and resizes at its edges.
    m_margins = QMargins(2, 2, 2, 2);
    // 4.
    setObjectName(QStringLiteral("MainApplicationWindow"));
    setMouseTracking(true);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAttribute(Qt::WA_DeleteOnClose, true);
    // 5. "window.n0" keeps its settings in "windown0".
    m_group = QStringLiteral("window") + id.section(QLatin1Char('.'), 1, 2).remove(QLatin1Char('.'));
    if (m_app && m_app->settings())
        m_localSettings = m_app->settings()->localSettings(m_group);
    // 6.
    m_context.setValue(QStringLiteral("window"), id);
    m_context.setValue(QStringLiteral("winnum"), number);
    m_context.setValue(QStringLiteral("archmode"), 0);
    m_context.setValue(QStringLiteral("archnum"), 0);
    if (!m_app)
        return;
    QWindowManager* windows = m_app->windowManager();
    // 7.
    Q_VERIFY(windows->registerWindow(m_id, m_context.data(), this));
    // 8.
    connect(m_app->connectionManager(), QOverload<ConnectionState>::of(&QConnectionManager::connectionStateChanged),
        this, &QMainApplicationWindow::onConnectionStateChanged);
    if (auto* input = qobject_cast<QInputDeviceContext*>(m_app->property("input").value<QObject*>()))
        connect(input, &QInputDeviceContext::contextChanged, this, &QMainApplicationWindow::refreshWindowTitle);
    connect(windows->windowStateObject(m_id), &QWindowState::currentViewChanged, this,
        &QMainApplicationWindow::refreshWindowTitle);
    if (auto* current = qobject_cast<QCurrentItem*>(m_app->property("current").value<QObject*>())) {
        connect(current, &QCurrentItem::deviceChanged, this, &QMainApplicationWindow::refreshWindowTitle);
        connect(current, &QCurrentItem::videoChannelChanged, this, &QMainApplicationWindow::refreshWindowTitle);
    }
    connect(windows, &QWindowManager::currentWindowChanged, this, &QMainApplicationWindow::activateCurrentWindow);
    connect(qApp, &QGuiApplication::screenRemoved, this, &QMainApplicationWindow::screenRemoved);
    connect(qApp, &QGuiApplication::screenAdded, this, &QMainApplicationWindow::screenAdded);
    if (QObject* servers = m_app->pluginManager()->object(QStringLiteral("ServerManager")))
        connect(servers, SIGNAL(userChanged(IfUser*)), this, SLOT(refreshWindowTitle()));
    // 9.
    m_lazySave.setSingleShot(true);
    m_lazySave.setInterval(g_saveDelay);
    connect(&m_lazySave, &QTimer::timeout, this, &QMainApplicationWindow::saveWindowGeometry);
    m_lazyRestore.setSingleShot(true);
    m_lazyRestore.setInterval(g_restoreDelay);
    connect(&m_lazyRestore, &QTimer::timeout, this, &QMainApplicationWindow::restoreWindowGeometry);
    // 10.
    restoreWindowGeometry();
    refreshMainView();
    refreshWindowTitle();
}

QMainApplicationWindow::~QMainApplicationWindow()
{
    if (m_app)
        Q_VERIFY(m_app->windowManager()->unregisterWindow(m_id));
    delete m_mainView;
    m_mainView = nullptr;
    delete m_globalSettings;
    delete m_localSettings;
}

// The tabs are the tab container's, while the connected window shows one (none: no tabs).
QStringList QMainApplicationWindow::tabList()
{
    auto* tabs = qobject_cast<QMainViewWidget*>(m_mainView);
    return tabs ? tabs->tabNames() : QStringList();
}

void QMainApplicationWindow::setCurrTab(int index)
{
    if (auto* tabs = qobject_cast<QMainViewWidget*>(m_mainView))
        tabs->setCurrentTab(index);
}

int QMainApplicationWindow::currTab()
{
    auto* tabs = qobject_cast<QMainViewWidget*>(m_mainView);
    return tabs ? tabs->currentTab() : -1;
}

void QMainApplicationWindow::setAutoShowPanels(bool on)
{
    m_autoShowPanels = on;
    if (auto* tabs = qobject_cast<QMainViewWidget*>(m_mainView))
        tabs->setAutoShowPanels(on);
}

bool QMainApplicationWindow::isLocked() { return m_settings.locked || (m_app && m_app->isSystemShellMode()); }

bool QMainApplicationWindow::isStaysOnTop() { return windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

void QMainApplicationWindow::move(const QPoint& pos)
{
    if (isLocked() || QWidget::isMaximized())
        return;
    QWidget::move(pos);
    lazySaveWindowGeometry();
}

void QMainApplicationWindow::resize(const QSize& size)
{
    if (isLocked())
        return;
    QWidget::resize(size);
    lazySaveWindowGeometry();
}

void QMainApplicationWindow::bringToFront()
{
    if (QWidget::isMinimized())
        QWidget::showNormal();
    // Topmost for a moment puts it above every other window without moving or hiding it. Asked of
    // the shown window's own X window: a change of the widget's flags gives the window a new one,
    // hidden and shown again with its grid, and leaves any native child X window of the old one dead
    // under Qt.
    if (!isStaysOnTop()) {
        QWindow* handle = isVisible() ? windowHandle() : nullptr;
        if (handle) {
            handle->setFlags(windowFlags() | Qt::WindowStaysOnTopHint);
            handle->setFlags(windowFlags());
        } else {
            QWidget::show();
        }
    }
    raise();
    activateWindow();
}

void QMainApplicationWindow::showMaximized()
{
    if (isLocked())
        return;
    if (QWidget::isFullScreen())
        QWidget::showNormal();
    QWidget::showMaximized();
    lazySaveWindowGeometry();
}

void QMainApplicationWindow::showMinimized()
{
    if (isLocked())
        return;
    if (QWidget::isFullScreen())
        QWidget::showNormal();
    QWidget::showMinimized();
}

void QMainApplicationWindow::showFullScreen()
{
    if (isLocked())
        return;
    QWidget::showFullScreen();
    lazySaveWindowGeometry();
}

void QMainApplicationWindow::setStaysOnTop(bool on)
{
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    QWidget::show();
}

void QMainApplicationWindow::showNormal()
{
    if (isLocked())
        return;
    QWidget::showNormal();
    lazySaveWindowGeometry();
}

int QMainApplicationWindow::enabledWindowCount() const
{
    return m_app ? m_app->windowManager()->enabledStartupWindowCount() : 0;
}

QRect QMainApplicationWindow::viewRect() const { return rect().marginsRemoved(m_margins); }

void QMainApplicationWindow::refreshMainView()
{
    if (!m_app)
        return;
    QWidget* previous = m_mainView;
    if (previous)
        previous->hide();
    m_mainView = nullptr;
    delete m_globalSettings;
    m_globalSettings = nullptr;
    QConnectionManager* connection = m_app->connectionManager();
    QString name;
    if (connection->isConnected()) {
        m_globalSettings = m_app->settings()->globalSettings(m_group);
        Q_ASSERTL(!m_globalSettings->isDeleted());
        name = QStringLiteral("MainView");
    } else {
        switch (connection->state()) {
        case Connecting:
            name = QStringLiteral("ConnectionBeginView");
            break;
        case Disconnecting:
            name = QStringLiteral("ConnectionEndView");
            break;
        default:
            name = QStringLiteral("ConnectionView");
            break;
        }
    }
    m_mainViewName = name;
    LocalSettingsInterface* local = m_localSettings ? m_localSettings->subgroup(name) : nullptr;
    GlobalSettingsInterface* global = m_globalSettings ? m_globalSettings->subgroup(name) : nullptr;
    m_mainView = m_app->views()->createView(this, name, local, global, m_context.data());
    if (Q_ASSERTL(m_mainView)) {
        // The window's auto-show choice reaches each new tab container.
        if (auto* tabs = qobject_cast<QMainViewWidget*>(m_mainView))
            tabs->setAutoShowPanels(m_autoShowPanels);
        m_mainView->setGeometry(viewRect());
        m_mainView->show();
        m_mainView->repaint();
    }
    delete previous;
}

void QMainApplicationWindow::onConnectionStateChanged()
{
    QConnectionManager* connection = m_app->connectionManager();
    if (m_closingOnDisconnect) {
        if (connection->state() == Disconnected) {
            m_app->closeApplication();
            deleteLater();
            return;
        }
        if (connection->isConnected())
            m_closingOnDisconnect = false;
    }
    refreshMainView();
    if (connection->isConnected())
        setAutoShowPanels(m_autoShowPanels);
    refreshWindowTitle();
}

void QMainApplicationWindow::refreshWindowTitle()
{
    if (!m_app)
        return;
    const bool several = enabledWindowCount() > 1;
    QString result;
    auto add = [&result](const QString& piece) {
        if (piece.isEmpty())
            return;
        if (!result.isEmpty())
            result += QStringLiteral(" - ");
        result += piece;
    };
    if (m_app->connectionManager()->isConnected()) {
        if (several)
            result = QLatin1Char(' ') + m_settings.title;
        const QString deviceId = m_app->current() ? m_app->current()->device() : QString();
        if (!deviceId.isEmpty() && m_app->core() && m_app->core()->devices()) {
            IfDeviceInfo* raw = nullptr;
            if (m_app->core()->devices()->device(deviceId, &raw) && raw) {
                const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
                add(device->name());
            }
        }
        // The layout this window shows; its text is kept for the refreshes that do not change it.
        GridLayoutManagerInterface* layouts = m_app->layouts();
        WindowStateInterface* state = m_app->windowManager() ? m_app->windowManager()->windowState(m_id) : nullptr;
        if (layouts && state)
            m_layoutTitle = layouts->text(state->view());
        add(m_layoutTitle);
        const QString channelName = m_app->current() ? m_app->current()->videoChannel() : QString();
        if (!channelName.isEmpty() && m_app->core() && m_app->core()->objects()) {
            IfVideoChannel* raw = nullptr;
            if (m_app->core()->objects()->object(channelName, &raw) && raw) {
                const QIfPtr<IfVideoChannel> channel = QIfPtr<IfVideoChannel>::adopt(raw);
                QString title;
                channel->displayName(&title);
                add(title);
            }
        }
    } else if (several) {
        result = m_settings.title;
    }
    setWindowTitle(result);
}

void QMainApplicationWindow::saveWindowGeometry()
{
    m_lazySave.stop();
    const int count = screens().count();
    if (m_localSettings && geometry().isValid()) {
        const int state = int(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
        m_localSettings->setValue(geometryKey("state", count), state);
        if (!(state & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            m_localSettings->setValue(geometryKey("geometry", count), geometry());
    }
    bindToScreen(screenIndexOf(geometry(), screens()));
}

void QMainApplicationWindow::restoreWindowGeometry()
{
    if (m_lazyRestore.isActive())
        return;
    const QVector<QScreenArea> areas = screens();
    if (isLocked()) {
        bindToScreen(m_monitor);
        if (m_monitor >= 0 && m_monitor < areas.count())
            setGeometry(areas.at(m_monitor).geometry);
        QWidget::showFullScreen();
    } else {
        const int count = areas.count();
        const int state = m_localSettings ? m_localSettings->value(geometryKey("state", count), 0).toInt() : 0;
        const QRect stored
            = m_localSettings ? m_localSettings->value(geometryKey("geometry", count), QRect()).toRect() : QRect();
        if (!stored.isValid()) {
            bindToScreen(m_monitor);
            // An unknown monitor leaves the window where it is.
            int screen = m_monitor;
            if (screen < 0 || screen >= count)
                screen = qMax(0, screenIndexOf(geometry(), areas));
            if (screen < count)
                setGeometry(areas.at(screen).available.adjusted(50, 50, -50, -50));
            setVisible(true);
            QWidget::showMaximized();
        } else {
            QWidget::showNormal();
            setGeometry(stored);
            const int screen = screenIndexOf(stored, areas);
            bindToScreen(screen);
            if (screen >= 0)
                setGeometry(QHuxUtils::fitIntoArea(geometry(), areas.at(screen).available));
            else if (!areas.isEmpty())
                setGeometry(QHuxUtils::fitIntoArea(geometry(), areas.first().available));
            if (state & Qt::WindowFullScreen)
                QWidget::showFullScreen();
            else if (state & Qt::WindowMaximized)
                QWidget::showMaximized();
            else
                QWidget::showNormal();
        }
    }
    Q_ASSERTL(windowHandle() && windowHandle()->screen());
}

void QMainApplicationWindow::bindToScreen(int index)
{
    if (index < 0 || index >= screens().count())
        return;
    const QList<QScreen*> real = QGuiApplication::screens();
    if (index >= real.count())
        return;
    QScreen* screen = real.at(index);
    if (m_boundScreen)
        disconnect(m_boundScreen, &QScreen::geometryChanged, this, &QMainApplicationWindow::monitorGeometryChanged);
    if (!windowHandle())
        create();
    if (windowHandle())
        windowHandle()->setScreen(screen);
    m_boundScreen = screen;
    connect(screen, &QScreen::geometryChanged, this, &QMainApplicationWindow::monitorGeometryChanged,
        Qt::UniqueConnection);
}

void QMainApplicationWindow::lazySaveWindowGeometry()
{
    m_lazySave.setInterval(g_saveDelay);
    m_lazySave.start();
}

void QMainApplicationWindow::lazyRestoreWindowGeometry()
{
    m_lazyRestore.setInterval(g_restoreDelay);
    m_lazyRestore.start();
}

void QMainApplicationWindow::screenAdded(QScreen* screen)
{
    Q_UNUSED(screen)
    m_lazySave.stop();
    lazyRestoreWindowGeometry();
}

void QMainApplicationWindow::screenRemoved(QScreen* screen)
{
    Q_UNUSED(screen)
    m_lazySave.stop();
    lazyRestoreWindowGeometry();
}

void QMainApplicationWindow::monitorGeometryChanged(const QRect& rect)
{
    Q_UNUSED(rect)
    if (QWidget::isFullScreen()) {
        QWidget::showNormal();
        QWidget::showFullScreen();
    } else if (QWidget::isMaximized()) {
        QWidget::showNormal();
        QWidget::showMaximized();
    }
}

void QMainApplicationWindow::about()
{
    QAboutDialog dialog(m_app, this);
    QModalLoops::execDialog(&dialog);
}

void QMainApplicationWindow::followActivation()
{
    if (m_app && isActiveWindow() && m_app->windowManager()->current() != m_id)
        m_app->windowManager()->setCurrent(m_id);
}

void QMainApplicationWindow::activateCurrentWindow(const QString& windowName)
{
    const bool mine = windowName == m_id;
    if (mine && !isActiveWindow())
        activateWindow();
    if (mine == m_currentWindow)
        return;
    m_currentWindow = mine;
    if (enabledWindowCount() > 1) {
        const QRegion strip = QRegion(rect()).subtracted(QRegion(viewRect()));
        update(strip);
    }
}

void QMainApplicationWindow::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    switch (event->type()) {
    case QEvent::ActivationChange:
        followActivation();
        break;
    case QEvent::WindowStateChange:
        if (isLocked() && !QWidget::isMinimized() && !QWidget::isFullScreen())
            QWidget::showFullScreen();
        if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
            m_snapPending = true;
        emit windowStateChanged();
        break;
    default:
        break;
    }
}

void QMainApplicationWindow::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    followActivation();
}

void QMainApplicationWindow::moveEvent(QMoveEvent* event)
{
    QFrame::moveEvent(event);
    if (m_snapPending && windowHandle() && windowHandle()->screen()) {
        QScreen* screen = windowHandle()->screen();
        if (QWidget::isFullScreen())
            setGeometry(screen->geometry());
        else if (QWidget::isMaximized())
            setGeometry(screen->availableGeometry());
        m_snapPending = false;
    }
}

void QMainApplicationWindow::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    if (m_mainView)
        m_mainView->setGeometry(viewRect());
}

void QMainApplicationWindow::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    QColor colour;
    if (enabledWindowCount() > 1 && m_currentWindow)
        colour = CurrentBorder;
    else if (QHuxStyle::isDarkStyle())
        colour = Qt::black;
    QFramelessWindow::paintBorder(painter, rect(), colour);
}

void QMainApplicationWindow::closeEvent(QCloseEvent* event)
{
    m_lazySave.stop();
    saveWindowGeometry();
    // On the disk at once: the program may be about to end.
    if (auto* file = dynamic_cast<QSettings*>(m_localSettings))
        file->sync();
    if (!m_app) {
        event->accept();
        return;
    }
    // Closed (and deleted) only once every open box, dialog and menu has returned from its loop.
    if (QModalLoops::running()) {
        event->ignore();
        if (!m_closeAfterLoops) {
            m_closeAfterLoops = true;
            QModalLoops::endAll(this, LoopEndInterval, [this] {
                m_closeAfterLoops = false;
                close();
            });
        }
        return;
    }
    QConnectionManager* connection = m_app->connectionManager();
    switch (connection->state()) {
    case Connected:
        // The window goes (and the program with it) once the disconnection is complete.
        m_closingOnDisconnect = true;
        connection->closeAllDialogsAndDisconnect();
        event->ignore();
        return;
    case Connecting:
        if (QHuxUtils::showMessage(QMessageBox::Question, this, tr("Hux"), tr("Stop connecting?"),
                QMessageBox::Ok | QMessageBox::Cancel)
            == QMessageBox::Ok)
            connection->disconnect();
        event->ignore();
        return;
    case Disconnecting:
        event->ignore();
        return;
    case Disconnected:
        break;
    }
    if (!m_app->isClosing() && !isLocked())
        m_app->closeApplication();
    if (m_app->isClosing())
        event->accept();
    else
        event->ignore();
}

void QMainApplicationWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_edge != QFramelessWindow::NoEdge) {
        m_resizing = true;
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void QMainApplicationWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (m_resizing) {
        const QRect target = QFramelessWindow::resizedGeometry(geometry(), m_edge, event->globalPos());
        move(target.topLeft());
        resize(target.size());
        lazySaveWindowGeometry();
        event->accept();
        return;
    }
    const int edge = QFramelessWindow::hitTest(event->pos(), size(), m_margins, QWidget::isMaximized());
    if (edge != QFramelessWindow::NoEdge) {
        if (edge != m_edge) {
            setCursor(QFramelessWindow::cursorFor(edge));
            grabMouse(QFramelessWindow::cursorFor(edge));
        }
        m_edge = edge;
    } else if (m_edge != QFramelessWindow::NoEdge) {
        m_edge = QFramelessWindow::NoEdge;
        unsetCursor();
        releaseMouse();
    }
    QFrame::mouseMoveEvent(event);
}

void QMainApplicationWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_resizing) {
        m_resizing = false;
        event->accept();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}
