#include "qgrovanthttpserver.h"

#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/archiveinterface.h"
#include "interfaces/gridlayoutmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/windowmanagerinterface.h"
#include "layouts/qgridlayoutsettings.h"
#include "qgrovantrequest.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtCore/QUrlQuery>
#include <QtNetwork/QTcpSocket>
#include <QtXml/QDomDocument>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char NoCache[]
    = "Cache-Control: no-cache, no-store, must-revalidate\r\nPragma: no-cache\r\nExpires: 0\r\n\r\n";
const char Answered[] = "grovantAnswered";
const char IdleTimer[] = "grovantIdleTimer";
const char ServeQueued[] = "grovantServeQueued";

const char* connectionHeader(bool keepAlive)
{
    return keepAlive ? "Connection: keep-alive\r\n" : "Connection: Close\r\n";
}

} // namespace

QGrovantGuiCaller::QGrovantGuiCaller(IfTaskQueue* gui)
    : m_gui(gui)
{
}

void QGrovantGuiCaller::open()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = true;
}

void QGrovantGuiCaller::abandon()
{
    QIfPtr<QCoreFunctionTaskBase<bool>> pending;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = false;
        pending = m_pending;
    }
    if (pending) {
        // Never run now (it may still sit in the GUI queue), and its waiter wakes with false.
        pending->cancel();
        pending->dropped();
    }
}

bool QGrovantGuiCaller::run(const QIfPtr<QCoreFunctionTaskBase<bool>>& task)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_open || !m_gui)
            return false;
        m_pending = task;
    }
    bool result = false;
    if (m_gui->queue(task.get()))
        result = task->wait(QCoreFunctionTaskBase<bool>::Infinite, false);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending.reset();
    return result;
}

QGrovantHttpServer::QGrovantHttpServer(
    HuxInterface* app, LocalSettingsInterface* settings, QGrovantGuiCaller* gui, QObject* parent)
    : QTcpServer(parent)
    , m_app(app)
    , m_settings(settings)
    , m_gui(gui)
{
    setPageFile(defaultPageFile());
}

void QGrovantHttpServer::setPageFile(const QString& path)
{
    m_pageFile = path;
    m_pagePath = QFile::encodeName(path);
    m_pageStamp = PageStamp();
    m_indexClose.clear();
    m_indexKeep.clear();
}

QString QGrovantHttpServer::defaultPageFile()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/http"))
        + QStringLiteral("/index.htm");
}

QByteArray QGrovantHttpServer::okAnswer(const QString& message, bool keepAlive)
{
    const QByteArray body
        = "<h3>" + message.toUtf8() + "</h3><a href=\"javascript:history.back()\">Wstecz</a>\r\n";
    // A kept connection needs the body's length: its end is no longer the connection's.
    const QByteArray length
        = keepAlive ? "Content-Length:" + QByteArray::number(body.size()) + "\r\n" : QByteArray();
    return QByteArrayLiteral("HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=\"utf-8\"\r\n")
        + connectionHeader(keepAlive) + length + NoCache + body;
}

QByteArray QGrovantHttpServer::badRequestAnswer(const QString& message)
{
    return QByteArrayLiteral("HTTP/1.0 400 Bad request\r\nConnection: Close\r\n") + NoCache + "<h3>"
        + message.toUtf8() + "</h3>\r\n";
}

QByteArray QGrovantHttpServer::indexAnswer(const QByteArray& page, bool keepAlive)
{
    return QByteArrayLiteral("HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=\"utf-8\"\r\n")
        + connectionHeader(keepAlive) + "Content-Length:" + QByteArray::number(page.size()) + "\r\n" + NoCache
        + page;
}

QByteArray QGrovantHttpServer::answer(const QByteArray& line, bool keepAlive, bool* kept)
{
    if (kept)
        *kept = false;
    const QGrovantRequest request = qParseGrovantRequestLine(line);
    if (request.kind == QGrovantRequest::Invalid)
        return badRequestAnswer(tr("Invalid argument provided!"));
    return processCmd(request.query, keepAlive, kept);
}

const QByteArray* QGrovantHttpServer::indexPage(bool keepAlive)
{
    struct stat status;
    if (m_pagePath.isEmpty() || ::stat(m_pagePath.constData(), &status) != 0 || !S_ISREG(status.st_mode)) {
        setPageFile(m_pageFile);
        return nullptr;
    }
    PageStamp stamp;
    stamp.inode = quint64(status.st_ino);
    stamp.size = qint64(status.st_size);
    stamp.mtimeNs = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    if (!(stamp == m_pageStamp) || m_indexClose.isEmpty()) {
        QFile page(m_pageFile);
        if (!page.open(QIODevice::ReadOnly)) {
            setPageFile(m_pageFile);
            return nullptr;
        }
        const QByteArray bytes = page.readAll();
        m_indexClose = indexAnswer(bytes, false);
        m_indexKeep = indexAnswer(bytes, true);
        // A file rewritten while it was read is read again next time.
        m_pageStamp = bytes.size() == stamp.size ? stamp : PageStamp();
    }
    return keepAlive ? &m_indexKeep : &m_indexClose;
}

QByteArray QGrovantHttpServer::processCmd(const QUrlQuery& query, bool keepAlive, bool* kept)
{
    if (query.isEmpty()) {
        const QByteArray* page = indexPage(keepAlive);
        if (!page)
            return badRequestAnswer(tr("Bad request!"));
        if (kept)
            *kept = keepAlive;
        return *page;
    }
    LocalSettingsInterface* settings = m_settings;
    const QGrovantParameters parameters(
        query, [settings](const QString& key) { return settings ? settings->value(key) : QVariant(); });
    const QGrovantCommand command = qGrovantCommand(parameters, QDateTime::currentMSecsSinceEpoch());
    const QString windowId = QStringLiteral("window.n%1").arg(command.monitor);
    if (!m_gui || !m_gui->call(this, &QGrovantHttpServer::setLayout, windowId, command.cameras))
        return badRequestAnswer(tr("Bad request!"));
    if (!m_gui->call(this, &QGrovantHttpServer::startPlayback, command.time, command.speed))
        return badRequestAnswer(tr("Bad request!"));
    if (kept)
        *kept = keepAlive;
    return okAnswer(tr("Archive playback started."), keepAlive);
}

bool QGrovantHttpServer::setLayout(const QString& windowId, const QStringList& camNames)
{
    WindowManagerInterface* windows = m_app ? m_app->windows() : nullptr;
    // Checked here rather than on the server's thread: the window manager is the GUI thread's.
    if (!windows || !windows->isWindowRegistered(windowId))
        return false;
    MainApplicationWindowInterface* window = windows->window(windowId);
    GridLayoutManagerInterface* layouts = m_app->layouts();
    if (!window || !layouts)
        return false;
    const QStringList channels = findVideoChannels(camNames);
    const QString layoutId = qGrovantLayoutId(channels.value(0));
    QGridLayoutSettings* settings = layouts->layoutSettings(layoutId);
    if (!settings)
        return false;
    for (int i = 0; i < 4; ++i)
        settings->setView(i, channels.value(i));
    if (WindowStateInterface* state = windows->windowState(windowId))
        state->setView(layoutId);
    const int archiveTab = window->tabList().indexOf(QStringLiteral("ArchView"));
    if (archiveTab >= 0)
        window->setCurrTab(archiveTab);
    window->bringToFront();
    return true;
}

bool QGrovantHttpServer::startPlayback(qint64 startPos, int speed)
{
    ArchiveInterface* archive = m_app ? m_app->archive() : nullptr;
    ArchivePlayerInterface* player = archive && archive->playerCount() > 0 ? archive->player(0) : nullptr;
    if (!Q_ASSERTL(player))
        return false;
    player->stop();
    player->seek(startPos);
    const int value = qGrovantSpeedValue(speed);
    if (value > 0)
        player->setPlaybackSpeed(value);
    if (value >= 0)
        player->playForw();
    return true;
}

QStringList QGrovantHttpServer::findVideoChannels(const QStringList& camNames)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("item"));
    document.appendChild(root);
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (IfDeviceManager* devices = core ? core->devices() : nullptr)
        devices->defaultTree(QString(), QStringLiteral("video"), root, 3);
    QStringList channels;
    for (const QString& name : camNames)
        channels << qFindGrovantChannel(root, name);
    return channels;
}

void QGrovantHttpServer::incomingConnection(qintptr descriptor)
{
    if (m_clients >= m_maxClients) {
        // No answer: the server drives the GUI without a login, and a flood gets nothing from it.
        ::close(int(descriptor));
        if (!m_fullLogged)
            log(QStringLiteral("HTTP server - too many clients (%1): further connections are refused until one closes")
                    .arg(m_maxClients));
        m_fullLogged = true;
        return;
    }
    m_fullLogged = false;
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    ++m_clients;
    connect(socket, &QObject::destroyed, this, [this] { --m_clients; });
    connect(socket, &QTcpSocket::readyRead, this, &QGrovantHttpServer::readClient);
    connect(socket, &QTcpSocket::disconnected, this, &QGrovantHttpServer::discardClient);
    startIdleTimer(socket, m_firstLineMs);
}

void QGrovantHttpServer::log(const QString& text) const
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (IfAppLog* appLog = core ? core->log() : nullptr)
        appLog->warning(text, QStringLiteral("HuxPluginGrovant"), QString());
}

void QGrovantHttpServer::readClient()
{
    if (auto* socket = qobject_cast<QTcpSocket*>(sender()))
        serve(socket);
}

void QGrovantHttpServer::serve(QTcpSocket* socket)
{
    // A kept connection may bring several requests at once: each is answered in turn, a few now and
    // the rest after whatever else the thread has to do.
    for (int taken = 0; socket->state() == QAbstractSocket::ConnectedState; ++taken) {
        if (taken >= m_requestsPerRead) {
            if (!socket->property(ServeQueued).toBool()) {
                socket->setProperty(ServeQueued, true);
                QMetaObject::invokeMethod(
                    socket,
                    [this, socket] {
                        socket->setProperty(ServeQueued, false);
                        serve(socket);
                    },
                    Qt::QueuedConnection);
            }
            return;
        }
        if (socket->property(Answered).toBool()) {
            // Answered: whatever else the client sends is dropped until it closes or its time is up.
            socket->readAll();
            return;
        }
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > MaxHeadBytes)
                finish(socket, badRequestAnswer(tr("Invalid argument provided!")));
            return;
        }
        const QByteArray line = socket->readLine(MaxHeadBytes + 1);
        if (!line.endsWith('\n')) {
            finish(socket, badRequestAnswer(tr("Invalid argument provided!")));
            return;
        }
        if (QObject* idle = socket->property(IdleTimer).value<QObject*>())
            static_cast<QTimer*>(idle)->stop();
        bool kept = false;
        const QByteArray bytes = answer(line, takeKeepAliveHead(socket, line), &kept);
        if (!kept) {
            finish(socket, bytes);
            return;
        }
        keep(socket, bytes);
    }
}

bool QGrovantHttpServer::takeKeepAliveHead(QTcpSocket* socket, const QByteArray& line)
{
    // Only a versioned request has header lines; the answer stays HTTP/1.0, whose connections end
    // after one answer unless the client asks otherwise.
    const QByteArray version = line.trimmed().right(8);
    if (version != "HTTP/1.0" && version != "HTTP/1.1")
        return false;
    // The head must be here whole: answering waits for no header line that is still on its way (the
    // connection then closes after the answer, as it always did).
    const qint64 size = socket->peek(m_head.data(), qint64(m_head.size()));
    if (size <= 0)
        return false;
    qint64 end = 0;
    // A body would be read as the next request: such a connection ends after its answer.
    if (!qGrovantKeepAliveHead(m_head.data(), size, &end))
        return false;
    socket->skip(end);
    return true;
}

void QGrovantHttpServer::keep(QTcpSocket* socket, const QByteArray& bytes)
{
    socket->write(bytes);
    // Out now, not once the requests behind it have run.
    socket->flush();
    startIdleTimer(socket, m_keepAliveMs);
}

void QGrovantHttpServer::startIdleTimer(QTcpSocket* socket, int ms)
{
    auto* idle = qobject_cast<QTimer*>(socket->property(IdleTimer).value<QObject*>());
    if (!idle) {
        idle = new QTimer(socket);
        idle->setSingleShot(true);
        connect(idle, &QTimer::timeout, this, &QGrovantHttpServer::closeIdleClient);
        socket->setProperty(IdleTimer, QVariant::fromValue<QObject*>(idle));
    }
    idle->start(ms);
}

void QGrovantHttpServer::closeIdleClient()
{
    auto* timer = qobject_cast<QTimer*>(sender());
    auto* socket = timer ? qobject_cast<QTcpSocket*>(timer->parent()) : nullptr;
    if (!socket)
        return;
    // Between requests nothing is unread: the answers are out or on their way, and a close after
    // them loses nothing.
    socket->disconnectFromHost();
    if (socket->state() != QAbstractSocket::UnconnectedState)
        QTimer::singleShot(m_drainMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
}

void QGrovantHttpServer::finish(QTcpSocket* socket, const QByteArray& bytes)
{
    socket->setProperty(Answered, true);
    socket->write(bytes);
    // Closing on unread input would reset the connection and could destroy the answer on its way
    // (a client still sending its header lines): the server half-closes once the answer is out and
    // drops what still comes until the client closes, or the drain time ends.
    socket->readAll();
    auto* timer = new QTimer(socket);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &QGrovantHttpServer::drainClient);
    timer->start(m_drainMs);
    connect(socket, &QIODevice::bytesWritten, this, [this, socket] { shutdownWhenSent(socket); });
    shutdownWhenSent(socket);
}

void QGrovantHttpServer::shutdownWhenSent(QTcpSocket* socket)
{
    if (socket->bytesToWrite() > 0 || socket->state() != QAbstractSocket::ConnectedState)
        return;
    socket->flush();
    if (socket->bytesToWrite() == 0)
        ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
}

void QGrovantHttpServer::drainClient()
{
    auto* timer = qobject_cast<QTimer*>(sender());
    auto* socket = timer ? qobject_cast<QTcpSocket*>(timer->parent()) : nullptr;
    if (!socket)
        return;
    socket->abort();
    socket->deleteLater();
}

void QGrovantHttpServer::discardClient()
{
    if (QObject* socket = sender())
        socket->deleteLater();
}
