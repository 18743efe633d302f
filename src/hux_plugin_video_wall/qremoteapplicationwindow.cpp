#include "qremoteapplicationwindow.h"

#include "devices/qconfigiteminfo.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "ifnetworkcmddispatcher.h"
#include "interfaces/gridlayoutmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "layouts/qgridlayoutsettings.h"
#include "qassert.h"

#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtCore/QTimerEvent>

namespace {

const int CommandTimeoutMs = 60000;
const char LayoutPrefix[] = "layout.";
const char RemoteSuffix[] = "remoteWindow";

bool isPort(int port) { return port >= 1 && port <= 65535; }

} // namespace

QRemoteApplicationWindow::QRemoteApplicationWindow(HuxInterface* app, const QString& deviceId, QObject* parent)
    : QObject(parent)
    , m_app(app)
    , m_target(QConfigItemInfo(QStringLiteral("object.api"), deviceId).name())
{
    m_monitor.monitor = -1;
    IfApp* core = app ? app->core() : nullptr;
    if (core) {
        m_io = core->ioManager();
        m_dispatcher = core->cmdDispatcher();
    }
}

QRemoteApplicationWindow::~QRemoteApplicationWindow() = default;

bool QRemoteApplicationWindow::isValid() const
{
    return !m_monitor.address.isEmpty() && isPort(m_monitor.port) && m_monitor.monitor >= 0;
}

void QRemoteApplicationWindow::setMonitor(const QVideoWallMonitor& monitor)
{
    m_monitor = monitor;
    Q_ASSERTL(!m_monitor.address.isEmpty());
    Q_ASSERTL(isPort(m_monitor.port));
    Q_ASSERTL(m_monitor.monitor >= 0);
    m_timer.stop();
    if (!isValid())
        return;
    pollTabs();
    pollState();
    pollTab();
    m_timer.start(m_pollIntervalMs, Qt::CoarseTimer, this);
}

QString QRemoteApplicationWindow::title()
{
    if (!m_monitor.title.isEmpty())
        return m_monitor.title;
    return QStringLiteral("%1:%2 - Monitor %3").arg(m_monitor.address).arg(m_monitor.port).arg(m_monitor.monitor + 1);
}

template <class I> QIfPtr<I> QRemoteApplicationWindow::create()
{
    I* cmd = nullptr;
    if (!m_io || !m_io->create(&cmd) || !cmd)
        return QIfPtr<I>();
    QIfPtr<I> held = QIfPtr<I>::adopt(cmd);
    held->req().monitor = m_monitor.monitor;
    return held;
}

void QRemoteApplicationWindow::checkMonitor() const { Q_ASSERTL(m_monitor.monitor >= 0); }

void QRemoteApplicationWindow::send(IfMsgBase* cmd)
{
    if (!cmd)
        return;
    Q_ASSERTL(!m_monitor.address.isEmpty());
    Q_ASSERTL(isPort(m_monitor.port));
    if (m_dispatcher && !m_monitor.address.isEmpty() && isPort(m_monitor.port))
        m_dispatcher->post(m_target, cmd, m_monitor.address, m_monitor.port, QString(), QString(), CommandTimeoutMs, 0, 0);
    else
        cmd->cancel();
}

QStringList QRemoteApplicationWindow::tabList()
{
    checkMonitor();
    return m_tabs;
}

void QRemoteApplicationWindow::setCurrTab(int index)
{
    checkMonitor();
    if (QIfPtr<IfGuiSetCurrentTab> cmd = create<IfGuiSetCurrentTab>()) {
        cmd->req().tabNumber = index;
        send(cmd.get());
    }
}

void QRemoteApplicationWindow::setAutoShowPanels(bool on)
{
    checkMonitor();
    if (QIfPtr<IfGuiSetAutoShowPanels> cmd = create<IfGuiSetAutoShowPanels>()) {
        cmd->req().enable = on;
        send(cmd.get());
    }
}

void QRemoteApplicationWindow::resize(const QSize& size)
{
    checkMonitor();
    if (QIfPtr<IfGuiResizeWindow> cmd = create<IfGuiResizeWindow>()) {
        cmd->req().width = size.width();
        cmd->req().height = size.height();
        send(cmd.get());
    }
}

void QRemoteApplicationWindow::bringToFront()
{
    if (QIfPtr<IfGuiActivateWindow> cmd = create<IfGuiActivateWindow>())
        send(cmd.get());
}

void QRemoteApplicationWindow::sendState(bool minimized, bool maximized, bool fullScreen)
{
    checkMonitor();
    if (QIfPtr<IfGuiSetWindowState> cmd = create<IfGuiSetWindowState>()) {
        cmd->req().minimized = minimized;
        cmd->req().maximized = maximized;
        cmd->req().fullScreen = fullScreen;
        send(cmd.get());
    }
}

void QRemoteApplicationWindow::showMaximized() { sendState(false, true, false); }
void QRemoteApplicationWindow::showMinimized() { sendState(true, false, false); }
void QRemoteApplicationWindow::showFullScreen() { sendState(false, false, true); }
void QRemoteApplicationWindow::showNormal() { sendState(false, false, false); }

void QRemoteApplicationWindow::onCurrentViewChanged(const QString& view)
{
    checkMonitor();
    QIfPtr<IfGuiSetLayoutEx> cmd = create<IfGuiSetLayoutEx>();
    if (!cmd)
        return;
    QGuiLayoutDefinition& layout = cmd->req().layout;
    layout.clear();
    layout.id = view;
    GridLayoutManagerInterface* layouts = m_app ? m_app->layouts() : nullptr;
    if (layouts && view.startsWith(QLatin1String(LayoutPrefix)) && layouts->contains(view)) {
        layout.id += QLatin1String(RemoteSuffix);
        if (QGridLayoutSettings* settings = layouts->layoutSettings(view)) {
            for (int area = 0; area < settings->areaCount(); ++area)
                layout.views << settings->view(area);
            QSize size;
            QList<QRect> rects;
            settings->gridData(size, rects);
            for (const QRect& r : rects)
                layout.gridRects << QGuiGridRect { r.left(), r.top(), r.width(), r.height() };
        }
    }
    send(cmd.get());
}

// A poll of each kind: the finished one's answer is taken, then the next is sent; one still in
// flight is left alone. Each is marked as repeated: the log keeps only a changed failure.
void QRemoteApplicationWindow::pollState()
{
    if (m_statePoll && m_statePoll->isSuccess()) {
        m_minimized = m_statePoll->res().minimized;
        m_maximized = m_statePoll->res().maximized;
        m_fullScreen = m_statePoll->res().fullScreen;
    }
    if (m_statePoll && !m_statePoll->isFinished())
        return;
    m_statePoll = create<IfGuiGetWindowState>();
    if (m_statePoll)
        m_statePoll->setRepeated();
    send(m_statePoll.get());
}

void QRemoteApplicationWindow::pollTab()
{
    if (m_tabPoll && m_tabPoll->isSuccess())
        m_currentTab = m_tabPoll->res().tabNumber;
    if (m_tabPoll && !m_tabPoll->isFinished())
        return;
    m_tabPoll = create<IfGuiGetCurrentTab>();
    if (m_tabPoll)
        m_tabPoll->setRepeated();
    send(m_tabPoll.get());
}

void QRemoteApplicationWindow::pollTabs()
{
    if (m_tabsPoll && m_tabsPoll->isSuccess())
        m_tabs = m_tabsPoll->res().tabs;
    if (m_tabsPoll && !m_tabsPoll->isFinished())
        return;
    m_tabsPoll = create<IfGuiGetTabList>();
    if (m_tabsPoll)
        m_tabsPoll->setRepeated();
    send(m_tabsPoll.get());
}

void QRemoteApplicationWindow::poll()
{
    pollState();
    pollTab();
    pollTabs();
}

void QRemoteApplicationWindow::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer.timerId())
        poll();
    else
        QObject::timerEvent(event);
}
