#include "qhuxpluginapi.h"

#include "callbacks/qobjectproxyobserver.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/archiveinterface.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/connectionmanagerinterface.h"
#include "interfaces/gridlayoutmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxyservice.h"
#include "interfaces/ifuserex.h"
#include "interfaces/windowmanagerinterface.h"
#include "layouts/qgridlayoutsettings.h"
#include "qassert.h"

#include <QtCore/QBitArray>
#include <QtCore/QDateTime>
#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QWidget>

namespace {

const int StartOptionsDelayMs = 1000;
const char GroupPrefix[] = "layoutGroup.";
const char LayoutPrefix[] = "layout.";
const char RemoteWindowSuffix[] = "remoteWindow";
// The player's speed is 2 to the power of the step; steps beyond this would overflow the int.
const int MaxSpeedStep = 30;

template <class T> QObject* asObject(T* p) { return dynamic_cast<QObject*>(p); }

template <class Cmd> void complete(Cmd* cmd, bool ok)
{
    if (ok)
        cmd->setResult(true);
    else
        cmd->setError(IfCmdBase::InvalidArgument);
}

} // namespace

QHuxPluginApi::QHuxPluginApi(QObject* parent, const QString& deviceId)
    : QObject(parent)
    , m_deviceId(deviceId)
{
    setObjectName(QStringLiteral("GuiApi"));
}

QHuxPluginApi::~QHuxPluginApi()
{
    m_proxy.reset();
    if (m_device)
        m_device->release();
}

QString QHuxPluginApi::windowId(int monitor) { return QStringLiteral("window.n%1").arg(monitor); }

QString QHuxPluginApi::apiObjectName() const
{
    return m_device ? m_device->configItemObject(QStringLiteral("object.api")) : QString();
}

bool QHuxPluginApi::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    IfApp* core = app ? app->core() : nullptr;
    IfDeviceManager* devices = core ? core->devices() : nullptr;
    if (!devices || !devices->device(m_deviceId, &m_device) || !m_device) {
        m_device = nullptr;
        return false;
    }
    registerRemoteGuiMessages(core->ioManager());
    m_device->addConfigItem(QString(), QStringLiteral("object.api"), QStringLiteral("Hux Graphical User Interface API"),
        QStringLiteral("layout"), QString());
    m_proxy = std::make_unique<QObjectProxyObserver>(app->guiThread(), m_device->id(), 0);
    Q_VERIFY(m_proxy->registerHandlerForDeviceUser(this, &QHuxPluginApi::setLayout));
    Q_VERIFY(m_proxy->registerHandlerForDeviceUser(this, &QHuxPluginApi::setLayoutByName));
    Q_VERIFY(m_proxy->registerHandlerForDeviceUser(this, &QHuxPluginApi::getLayoutList));
    Q_VERIFY(m_proxy->registerHandlerForDeviceUser(this, &QHuxPluginApi::setLayoutEx));
    Q_VERIFY(m_proxy->registerHandlerForDeviceUser(this, &QHuxPluginApi::getTabList));
    Q_VERIFY(m_proxy->registerHandlerForDeviceUser(this, &QHuxPluginApi::setCurrentTab));
    Q_VERIFY(m_proxy->registerHandlerForDeviceUser(this, &QHuxPluginApi::getCurrentTab));
    Q_VERIFY(m_proxy->registerHandlerForDeviceUser(this, &QHuxPluginApi::setWindowState));
    Q_VERIFY(m_proxy->registerHandlerForDeviceUser(this, &QHuxPluginApi::getWindowState));
    Q_VERIFY(m_proxy->registerHandlerForDeviceUser(this, &QHuxPluginApi::resizeWindow));
    Q_VERIFY(m_proxy->registerHandlerForDeviceUser(this, &QHuxPluginApi::activateWindow));
    Q_VERIFY(m_proxy->registerHandlerForDeviceUser(this, &QHuxPluginApi::getCameraList));
    Q_VERIFY(m_proxy->registerHandlerForDeviceUser(this, &QHuxPluginApi::setAutoShowPanels));
    Q_VERIFY(m_proxy->registerHandlerForDeviceUser(this, &QHuxPluginApi::archiveSeek));
    Q_VERIFY(m_proxy->registerHandlerForDeviceUser(this, &QHuxPluginApi::archiveSeekDate));
    Q_VERIFY(m_proxy->registerHandlerForDeviceUser(this, &QHuxPluginApi::archivePlay));
    Q_VERIFY(m_proxy->registerHandlerForDeviceUser(this, &QHuxPluginApi::archiveStop));
    Q_VERIFY(m_proxy->connectEx(m_app->core()->objects(), m_device->configItemObject("object.api")));
    if (QObject* layouts = asObject(app->layouts()))
        Q_VERIFY(connect(layouts, SIGNAL(layoutChanged(QString, int)), this, SLOT(onLayoutChanged(QString, int))));
    if (QObject* connection = asObject(app->connection()))
        Q_VERIFY(connect(connection, SIGNAL(loadSettings()), this, SLOT(onLoadSettings())));
    return true;
}

void QHuxPluginApi::exit() { m_proxy.reset(); }

void QHuxPluginApi::onLoadSettings()
{
    if (QObject* connection = asObject(m_app->connection()))
        disconnect(connection, SIGNAL(loadSettings()), this, SLOT(onLoadSettings()));
    QTimer::singleShot(StartOptionsDelayMs, this, &QHuxPluginApi::readAppParameters);
}

void QHuxPluginApi::readAppParameters()
{
    CmdLineInterface* options = m_app ? m_app->cmdLine() : nullptr;
    if (!options)
        return;
    bool ok = false;
    const int tab = options->value(QStringLiteral("o"), 0).toInt(&ok);
    if (ok && tab > 0)
        selectTab(0, tab);
    const QString layout = options->value(QStringLiteral("l"), QString()).toString();
    if (!layout.isEmpty()) {
        GridLayoutManagerInterface* layouts = m_app->layouts();
        if (layouts && layouts->contains(layout))
            showLayout(windowId(0), layout);
        else
            showLayoutByName(0, layout);
    }
    const QString time = options->value(QStringLiteral("t"), QString()).toString();
    if (!time.isEmpty()) {
        const QDateTime at = QDateTime::fromString(time, QStringLiteral("yyyy.MM.dd.hh.mm.ss"));
        if (at.isValid() && at.toMSecsSinceEpoch() > 0) {
            if (ArchivePlayerInterface* p = player(0))
                p->seek(at.toMSecsSinceEpoch());
            else if (m_app->archive())
                Q_ASSERTL(m_app->archive()->player(0));
        }
    }
    const int play = options->value(QStringLiteral("p"), 0).toInt(&ok);
    if (!ok || play == 0)
        return;
    const int mode = options->value(QStringLiteral("pm"), 0).toInt();
    playArchive(0, qAbs(play), play < 0, mode == 1);
}

void QHuxPluginApi::onLayoutChanged(const QString&, int reason)
{
    if (reason < 2 || reason > 5 || !m_proxy || !m_proxy->isConnected())
        return;
    IfApp* core = m_app->core();
    IfGuiLayoutListChangedMsg* msg = nullptr;
    if (!core->ioManager()->create(&msg) || !msg)
        return;
    const QIfPtr<IfGuiLayoutListChangedMsg> held = QIfPtr<IfGuiLayoutListChangedMsg>::adopt(msg);
    IfObjectProxyService* service = nullptr;
    if (core->objects()
        && core->objects()->object(apiObjectName(), IfObjectProxyService::IID, reinterpret_cast<void**>(&service))
        && service) {
        const QIfPtr<IfObjectProxyService> object = QIfPtr<IfObjectProxyService>::adopt(service);
        object->post(msg);
    }
}

MainApplicationWindowInterface* QHuxPluginApi::window(int monitor) const
{
    WindowManagerInterface* windows = m_app ? m_app->windows() : nullptr;
    return windows ? windows->window(windowId(monitor)) : nullptr;
}

bool QHuxPluginApi::isRegistered(int monitor) const
{
    WindowManagerInterface* windows = m_app ? m_app->windows() : nullptr;
    return windows && windows->isWindowRegistered(windowId(monitor));
}

ArchivePlayerInterface* QHuxPluginApi::player(int number) const
{
    ArchiveInterface* archive = m_app ? m_app->archive() : nullptr;
    if (!archive || number < 0 || number >= archive->playerCount())
        return nullptr;
    return archive->player(number);
}

bool QHuxPluginApi::selectTab(int monitor, int tab)
{
    MainApplicationWindowInterface* w = window(monitor);
    if (!w || tab < 0 || tab >= w->tabList().size())
        return false;
    w->setCurrTab(tab);
    w->bringToFront();
    return true;
}

void QHuxPluginApi::showLayout(const QString& windowId, const QString& layoutId)
{
    if (!m_app->windows() || !Q_ASSERTL(m_app->windows()->isWindowRegistered(windowId)))
        return;
    if (WindowStateInterface* state = m_app->windows()->windowState(windowId))
        state->setView(layoutId);
    if (MainApplicationWindowInterface* w = m_app->windows()->window(windowId))
        w->bringToFront();
}

bool QHuxPluginApi::showLayoutByName(int monitor, const QString& text)
{
    GridLayoutManagerInterface* layouts = m_app->layouts();
    if (!isRegistered(monitor) || !layouts)
        return false;
    for (const auto& item : layouts->groupLayoutTexts(layouts->rootGroupId())) {
        if (!item.second.isEmpty() && item.second.startsWith(text, Qt::CaseSensitive)) {
            showLayout(windowId(monitor), item.first);
            return true;
        }
    }
    return false;
}

bool QHuxPluginApi::playArchive(int number, int speed, bool backward, bool fast)
{
    ArchivePlayerInterface* p = player(number);
    if (!p)
        return false;
    p->setPlaybackSpeed(ArchivePlayerInterface::Speed(1) << qBound(0, speed, MaxSpeedStep));
    if (backward)
        fast ? p->fastPlayBack() : p->playBack();
    else
        fast ? p->fastPlayForw() : p->playForw();
    return true;
}

void QHuxPluginApi::setLayout(int, IfGuiSetLayout* cmd)
{
    GridLayoutManagerInterface* layouts = m_app->layouts();
    const QGuiSetLayoutReq& r = cmd->req();
    const bool ok = layouts && !r.layoutId.isEmpty() && layouts->contains(r.layoutId) && isRegistered(r.monitor);
    if (ok)
        showLayout(windowId(r.monitor), r.layoutId);
    complete(cmd, ok);
}

void QHuxPluginApi::setLayoutByName(int, IfGuiSetLayoutByName* cmd)
{
    complete(cmd, showLayoutByName(cmd->req().monitor, cmd->req().layoutName));
}

void QHuxPluginApi::getLayoutList(int, IfGuiGetLayoutList* cmd)
{
    GridLayoutManagerInterface* layouts = m_app->layouts();
    QList<QGuiLayoutListItem>& out = cmd->res().layouts;
    out.clear();
    if (layouts) {
        const QString root = layouts->rootGroupId();
        QString group = cmd->req().groupId.isEmpty() ? root : cmd->req().groupId;
        if (group != root && !group.startsWith(QLatin1String(GroupPrefix)))
            group.prepend(QLatin1String(GroupPrefix));
        for (const auto& item : layouts->groupLayoutTexts(group))
            out.append(QGuiLayoutListItem { item.first, item.second });
    }
    cmd->setResult(true);
}

void QHuxPluginApi::setLayoutEx(int, IfGuiSetLayoutEx* cmd)
{
    const QGuiSetLayoutExReq& r = cmd->req();
    const QString& id = r.layout.id;
    GridLayoutManagerInterface* layouts = m_app->layouts();
    if (!isRegistered(r.monitor) || id.isEmpty() || !layouts) {
        cmd->setError(IfCmdBase::InvalidArgument);
        return;
    }
    QString shown = id;
    if (id.startsWith(QLatin1String(LayoutPrefix))) {
        // A peer changes only the catalogue's layouts: the settings object an unknown id would get
        // on first use is a stored group of its own, one per request.
        if (!layouts->contains(id))
            shown = remoteLayoutId(r.monitor, id);
        if (shown.isEmpty()) {
            cmd->setError(IfCmdBase::InvalidArgument);
            return;
        }
        if (QGridLayoutSettings* settings = layouts->layoutSettings(shown)) {
            // Only the layout's own areas: surplus rectangles and views are ignored.
            const int areas = settings->areaCount();
            for (int i = 0; i < r.layout.gridRects.size() && i < areas; ++i) {
                const QGuiGridRect& g = r.layout.gridRects.at(i);
                settings->setRect(i, QRect(g.x, g.y, g.w, g.h));
            }
            const int count = settings->areaCount();
            for (int i = 0; i < r.layout.views.size() && i < count; ++i)
                settings->setView(i, r.layout.views.at(i));
        }
    }
    showLayout(windowId(r.monitor), shown);
    cmd->setResult(true);
}

QString QHuxPluginApi::remoteLayoutId(int monitor, const QString& id) const
{
    // A video-wall controller sends its own layout's id with this suffix, unknown here. Every such
    // id lands on one layout per window and grid type, so that the stored layouts stay bounded.
    GridLayoutManagerInterface* layouts = m_app->layouts();
    const QString gridId = id.section(QLatin1Char('.'), 0, 1);
    if (!id.endsWith(QLatin1String(RemoteWindowSuffix)) || !layouts || !layouts->gridData(gridId))
        return QString();
    return QStringLiteral("%1.n%2%3").arg(gridId).arg(monitor).arg(QLatin1String(RemoteWindowSuffix));
}

void QHuxPluginApi::getTabList(int, IfGuiGetTabList* cmd)
{
    MainApplicationWindowInterface* w = window(cmd->req().monitor);
    if (w)
        cmd->res().tabs = w->tabList();
    complete(cmd, w != nullptr);
}

void QHuxPluginApi::setCurrentTab(int, IfGuiSetCurrentTab* cmd)
{
    complete(cmd, selectTab(cmd->req().monitor, cmd->req().tabNumber));
}

void QHuxPluginApi::getCurrentTab(int, IfGuiGetCurrentTab* cmd)
{
    MainApplicationWindowInterface* w = window(cmd->req().monitor);
    if (w)
        cmd->res().tabNumber = w->currTab();
    complete(cmd, w != nullptr);
}

void QHuxPluginApi::setWindowState(int, IfGuiSetWindowState* cmd)
{
    const QGuiSetWindowStateReq& r = cmd->req();
    MainApplicationWindowInterface* w = window(r.monitor);
    if (!w || int(r.minimized) + int(r.maximized) + int(r.fullScreen) > 1) {
        cmd->setError(IfCmdBase::InvalidArgument);
        return;
    }
    if (r.fullScreen) {
        w->showFullScreen();
        w->bringToFront();
    } else if (r.maximized) {
        w->showMaximized();
        w->bringToFront();
    } else if (r.minimized) {
        w->showMinimized();
    } else {
        w->showNormal();
        w->bringToFront();
    }
    cmd->setResult(true);
}

void QHuxPluginApi::getWindowState(int, IfGuiGetWindowState* cmd)
{
    MainApplicationWindowInterface* w = window(cmd->req().monitor);
    if (w) {
        cmd->res().minimized = w->isMinimized();
        cmd->res().maximized = w->isMaximized();
        cmd->res().fullScreen = w->isFullScreen();
    }
    complete(cmd, w != nullptr);
}

void QHuxPluginApi::resizeWindow(int, IfGuiResizeWindow* cmd)
{
    MainApplicationWindowInterface* w = window(cmd->req().monitor);
    QSize size(cmd->req().width, cmd->req().height);
    if (!w || size.width() <= 0 || size.height() <= 0) {
        cmd->setError(IfCmdBase::InvalidArgument);
        return;
    }
    // A size beyond the screen would have the backing store allocate gigabytes. A remote window
    // passes the size on: its monitor's program limits it to its own screen.
    if (!w->isRemoteWindow()) {
        const QWidget* widget = dynamic_cast<QWidget*>(w);
        const QScreen* screen = widget ? widget->screen() : QGuiApplication::primaryScreen();
        if (screen)
            size = size.boundedTo(screen->availableGeometry().size());
    }
    w->resize(size);
    w->bringToFront();
    cmd->setResult(true);
}

void QHuxPluginApi::activateWindow(int, IfGuiActivateWindow* cmd)
{
    MainApplicationWindowInterface* w = window(cmd->req().monitor);
    if (w)
        w->bringToFront();
    complete(cmd, w != nullptr);
}

void QHuxPluginApi::setAutoShowPanels(int, IfGuiSetAutoShowPanels* cmd)
{
    MainApplicationWindowInterface* w = window(cmd->req().monitor);
    if (w)
        w->setAutoShowPanels(cmd->req().enable);
    complete(cmd, w != nullptr);
}

void QHuxPluginApi::getCameraList(int, IfGuiGetCameraList* cmd)
{
    QList<QGuiCameraListItem>& out = cmd->res().cameraList;
    out.clear();
    IfUserEx* rights = nullptr;
    QIfPtr<IfUserEx> heldRights;
    IfUnknownObject* user = cmd->user();
    if (user) {
        // A user without the rights interface sees no camera.
        if (!user->queryInterface(IfUserEx::IID, reinterpret_cast<void**>(&rights)) || !rights) {
            cmd->setResult(true);
            return;
        }
        heldRights = QIfPtr<IfUserEx>::adopt(rights);
    }
    IfDeviceManager* devices = m_app->core()->devices();
    for (const QString& deviceId : devices->enabledDevices()) {
        IfDeviceInfo* found = nullptr;
        if (!devices->device(deviceId, &found) || !found)
            continue;
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(found);
        const QBitArray video = device->mask(QStringLiteral("video"), 3, -1);
        for (int i = 0; i < video.size(); ++i) {
            if (!video.testBit(i) || (rights && !rights->hasRightByIndex(device->id(), 0, i)))
                continue;
            out.append(QGuiCameraListItem { device->channelObject(QStringLiteral("video"), i, -1),
                devices->channelName(device->id(), QStringLiteral("video"), i) });
        }
    }
    cmd->setResult(true);
}

void QHuxPluginApi::archiveSeek(int, IfGuiArchiveSeek* cmd)
{
    ArchivePlayerInterface* p = player(cmd->req().archivePlayer);
    if (p)
        p->seek(cmd->req().time);
    complete(cmd, p != nullptr);
}

void QHuxPluginApi::archiveSeekDate(int, IfGuiArchiveSeekDate* cmd)
{
    const QGuiArchiveSeekDateReq& r = cmd->req();
    ArchivePlayerInterface* p = player(r.archivePlayer);
    const QDateTime at(QDate(r.year, r.month, r.day), QTime(r.hour, r.min, r.sec, 0));
    const bool ok = p && at.date().isValid() && at.time().isValid() && at.isValid();
    if (ok)
        p->seek(at.toMSecsSinceEpoch());
    complete(cmd, ok);
}

void QHuxPluginApi::archivePlay(int, IfGuiArchivePlay* cmd)
{
    const QGuiArchivePlayReq& r = cmd->req();
    complete(cmd, playArchive(r.archivePlayer, r.speed, r.playBack, r.playFast));
}

void QHuxPluginApi::archiveStop(int, IfGuiArchiveStop* cmd)
{
    ArchivePlayerInterface* p = player(cmd->req().archivePlayer);
    if (p)
        p->stop();
    complete(cmd, p != nullptr);
}
