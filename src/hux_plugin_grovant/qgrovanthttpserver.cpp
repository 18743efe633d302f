#include "qgrovanthttpserver.h"

#include "ifapp.h"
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

namespace {

const char NoCache[]
    = "Cache-Control: no-cache, no-store, must-revalidate\r\nPragma: no-cache\r\nExpires: 0\r\n\r\n";
const char Answered[] = "grovantAnswered";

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
    , m_pageFile(defaultPageFile())
{
}

QString QGrovantHttpServer::defaultPageFile()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/http"))
        + QStringLiteral("/index.htm");
}

QByteArray QGrovantHttpServer::okAnswer(const QString& message)
{
    return QByteArrayLiteral(
               "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=\"utf-8\"\r\nConnection: Close\r\n")
        + NoCache + "<h3>" + message.toUtf8() + "</h3><a href=\"javascript:history.back()\">Wstecz</a>\r\n";
}

QByteArray QGrovantHttpServer::badRequestAnswer(const QString& message)
{
    return QByteArrayLiteral("HTTP/1.0 400 Bad request\r\nConnection: Close\r\n") + NoCache + "<h3>"
        + message.toUtf8() + "</h3>\r\n";
}

QByteArray QGrovantHttpServer::indexAnswer(const QByteArray& page)
{
    return QByteArrayLiteral("HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=\"utf-8\"\r\nConnection: "
                             "Close\r\nContent-Length:")
        + QByteArray::number(page.size()) + "\r\n" + NoCache + page;
}

QByteArray QGrovantHttpServer::answer(const QByteArray& line)
{
    const QGrovantRequest request = qParseGrovantRequestLine(line);
    if (request.kind == QGrovantRequest::Invalid)
        return badRequestAnswer(tr("Invalid argument provided!"));
    return processCmd(request.query);
}

QByteArray QGrovantHttpServer::processCmd(const QUrlQuery& query)
{
    if (query.isEmpty()) {
        QFile page(m_pageFile);
        if (!page.open(QIODevice::ReadOnly))
            return badRequestAnswer(tr("Bad request!"));
        return indexAnswer(page.readAll());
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
    return okAnswer(tr("Archive playback started."));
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
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    connect(socket, &QTcpSocket::readyRead, this, &QGrovantHttpServer::readClient);
    connect(socket, &QTcpSocket::disconnected, this, &QGrovantHttpServer::discardClient);
}

void QGrovantHttpServer::readClient()
{
    auto* socket = qobject_cast<QTcpSocket*>(sender());
    if (!socket)
        return;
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
    finish(socket, answer(line));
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
