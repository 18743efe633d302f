#include "qmainplayerwindow.h"

#include "archive/qarchivemessages.h"
#include "dialogs/qmodalloops.h"
#include "dialogs/qviewhooks.h"
#include "ifapp.h"
#include "ifapplog.h"
#include "ifiomanager.h"
#include "interfaces/archiveinterface.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/connectionmanagerinterface.h"
#include "interfaces/gridlayoutmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qplayerstartup.h"
#include "tasks/qcmdwait.h"
#include "views/mainview/qmainviewwidget.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QProgressDialog>

namespace {

int g_statusWaitMsec = 60000;
int g_pollIntervalMsec = 500;

const QString StorageObject = QStringLiteral("object.archive.file.storage");
const QString StatusObject = QStringLiteral("object.archive.file.status");

IfObjectProxy* bindObject(HuxInterface* app, const QString& object)
{
    IfApp* core = app ? app->core() : nullptr;
    IfObjectManager* objects = core ? core->objects() : nullptr;
    IfObjectProxy* proxy = nullptr;
    const QString name = object + QStringLiteral("..") + QPlayerStartup::localDevice();
    if (!objects || !objects->object(name, &proxy))
        return nullptr;
    return proxy;
}

template <class I> I* createCmd(HuxInterface* app)
{
    IfApp* core = app ? app->core() : nullptr;
    IfIoManager* io = core ? core->ioManager() : nullptr;
    I* cmd = nullptr;
    if (!io || !io->create(&cmd))
        return nullptr;
    return cmd;
}

} // namespace

void QMainPlayerWindow::setStatusWaitMsec(int msec) { g_statusWaitMsec = msec > 0 ? msec : 60000; }

void QMainPlayerWindow::setPollIntervalMsec(int msec) { g_pollIntervalMsec = msec > 0 ? msec : 500; }

QMainPlayerWindow::QMainPlayerWindow(const QString& folder, HuxInterface* app)
    : QWidget(nullptr)
    , m_app(app)
    , m_id(QStringLiteral("window.n") + QString::number(0))
    , m_folder(folder)
{
    setWindowTitle(tr("Revuon"));
    setAttribute(Qt::WA_DeleteOnClose, true);
    setWindowState(windowState() | Qt::WindowMaximized);
    m_context.setValue(QStringLiteral("window"), m_id);
    m_context.setValue(QStringLiteral("winnum"), 0);
    m_context.setValue(QStringLiteral("archmode"), 1);
    m_context.setValue(QStringLiteral("archnum"), 1);
    m_context.setValue(QStringLiteral("GridLayoutToolBar.InputDeviceContextActions"), true);

    m_progress = new QProgressDialog(this);
    m_progress->setMinimumDuration(0);
    m_progress->setRange(0, 0);
    m_progress->setMinimumWidth(500);
    // A new dialog shows itself after its minimum duration; it waits for the open.
    m_progress->reset();
    m_progress->hide();
    connect(m_progress, &QProgressDialog::canceled, this, &QMainPlayerWindow::openCancel);

    if (m_app && m_app->settings()) {
        m_settings = m_app->settings()->localSettings(QStringLiteral("playerWindow"));
        const QByteArray geometry = m_settings->value(QStringLiteral("geometry")).toByteArray();
        if (!geometry.isEmpty())
            restoreGeometry(geometry);
    }
    if (auto* connection = m_app ? dynamic_cast<QObject*>(m_app->connection()) : nullptr)
        connect(connection, SIGNAL(connectionStateChanged(ConnectionState)), this, SLOT(onConnectionStateChanged()));
    m_storage = bindObject(m_app, StorageObject);
    m_status = bindObject(m_app, StatusObject);
    if (m_app && m_app->windows())
        m_app->windows()->registerWindow(m_id, m_context.overrides(), this);
}

QMainPlayerWindow::~QMainPlayerWindow()
{
    if (m_app && m_app->windows())
        m_app->windows()->unregisterWindow(m_id);
    delete m_settings;
    if (m_open)
        m_open->release();
    if (m_status)
        m_status->release();
    if (m_storage)
        m_storage->release();
}

void QMainPlayerWindow::setAutoShowPanels(bool on)
{
    if (auto* tabs = qobject_cast<QMainViewWidget*>(m_view.data()))
        tabs->setAutoShowPanels(on);
}

QString QMainPlayerWindow::icon() { return QPlayerStartup::localDevice(); }

bool QMainPlayerWindow::isStaysOnTop() { return windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

void QMainPlayerWindow::bringToFront()
{
    if (QWidget::isMinimized())
        QWidget::showNormal();
    raise();
    activateWindow();
}

void QMainPlayerWindow::setStaysOnTop(bool on)
{
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    QWidget::show();
}

void QMainPlayerWindow::onConnectionStateChanged()
{
    delete m_view.data();
    m_view = nullptr;
    ConnectionManagerInterface* connection = m_app ? m_app->connection() : nullptr;
    if (!connection)
        return;
    const int state = connection->state();
    QString name;
    LocalSettingsInterface* local = nullptr;
    GlobalSettingsInterface* global = nullptr;
    switch (state) {
    case Disconnected:
        m_closing = true;
        QCoreApplication::quit();
        return;
    case Connecting:
        name = QStringLiteral("ConnectionBeginView");
        break;
    case Connected:
        name = QStringLiteral("UserPlayerView");
        if (m_app->settings()) {
            local = m_app->settings()->localSettings(QStringLiteral("player"));
            global = m_app->settings()->globalSettings(QStringLiteral("player"));
        }
        break;
    case Disconnecting:
        openCancel();
        name = QStringLiteral("ConnectionEndView");
        break;
    default:
        return;
    }
    if (m_app->views())
        m_view = m_app->views()->createView(this, name, local, global, m_context.data());
    if (m_view) {
        m_view->show();
        m_view->setGeometry(contentsRect());
    }
    if (state == Connected)
        openFolder();
}

bool QMainPlayerWindow::waitForArchiveModule()
{
    if (!m_storage || m_storage->isConnected())
        return true;
    QProgressDialog wait(tr("Loading archive module ..."), tr("Cancel"), 0, 0);
    wait.setWindowModality(Qt::ApplicationModal);
    wait.setMinimumDuration(0);
    wait.show();
    // Paused through the loop seam: the closing (a signal) ends the pause, and the window going
    // meanwhile ends it too, before anything of it is touched.
    while (!m_storage->isConnected() && !wait.wasCanceled()) {
        if (!QModalLoops::wait(this, 10))
            return false;
        wait.setValue(wait.value() + 1);
    }
    return true;
}

void QMainPlayerWindow::closeLater() { QTimer::singleShot(0, this, &QWidget::close); }

void QMainPlayerWindow::openFolder()
{
    if (!waitForArchiveModule())
        return;
    if (m_folder.isEmpty()) {
        closeLater();
        return;
    }
    setWindowTitle(m_folder + QStringLiteral(" - ") + tr("Revuon"));
    if (m_open) {
        m_open->release();
        m_open = nullptr;
    }
    m_open = createCmd<IfArchiveOpen>(m_app);
    if (!m_open)
        return;
    m_open->req().masterPath = m_folder;
    if (m_storage)
        m_storage->send(m_open);
    else
        m_open->setError(IfCmdBase::NoObject);
    m_progress->setWindowTitle(tr("Opening %1. Please wait...").arg(m_folder));
    m_progress->setValue(0);
    m_progress->show();
    openCheckProgress();
}

void QMainPlayerWindow::openCheckProgress()
{
    if (m_open && !m_open->isFinished()) {
        m_progress->setLabelText(statusText());
        QTimer::singleShot(g_pollIntervalMsec, this, &QMainPlayerWindow::openCheckProgress);
        return;
    }
    m_progress->hide();
    if (!m_open)
        return;
    if (m_open->state() == IfCmdBase::Success) {
        showArchive();
        return;
    }
    // Through the box seam, so that the closing knows the box's loop and ends it first.
    QPointer<QMainPlayerWindow> self(this);
    QViewHooks::message(QMessageBox::Critical, this, tr("Error !"), statusText(), QMessageBox::Ok);
    if (self)
        closeLater();
}

bool QMainPlayerWindow::queryStatus(QArchiveGetStatusRes* answer)
{
    IfArchiveGetStatus* cmd = createCmd<IfArchiveGetStatus>(m_app);
    if (!cmd)
        return false;
    if (!m_status) {
        cmd->release();
        return false;
    }
    m_status->send(cmd);
    IfApp* core = m_app->core();
    const bool ok = QCmdWait::execute(cmd, core ? core->log() : nullptr, quint32(g_statusWaitMsec), true)
        && cmd->state() == IfCmdBase::Success;
    // The wait is bounded: a file-archive object that does not answer is left, and said so.
    if (cmd->state() == IfCmdBase::Timeout && core && core->log())
        core->log()->warning(QStringLiteral("Archive status not answered within %1 ms, left to the archive object")
                                 .arg(g_statusWaitMsec),
            QStringLiteral("Revuon"), QStringLiteral("Hux"));
    if (ok && answer)
        *answer = cmd->res();
    cmd->release();
    return ok;
}

QString QMainPlayerWindow::statusText()
{
    QArchiveGetStatusRes answer;
    if (queryStatus(&answer))
        return answer.status;
    return tr("Unknown error !");
}

void QMainPlayerWindow::showArchive()
{
    // The player of the window's own archive number: the folder's channels play on archive 1, so
    // the range and playback go to the player that shows them.
    ArchiveInterface* archive = m_app->archive();
    const int number = m_context.archNumber();
    ArchivePlayerInterface* player
        = archive && number >= 0 && number < archive->playerCount() ? archive->player(number) : nullptr;
    if (!player)
        return;
    QArchiveGetStatusRes answer;
    if (!queryStatus(&answer))
        return;
    const qint64 span = answer.time2 - answer.time1;
    player->setMapRange(answer.time1 - span / 5, answer.time2);
    CmdLineInterface* cmdLine = m_app->cmdLine();
    if (!cmdLine || !cmdLine->parameters().contains(QStringLiteral("play")))
        return;
    player->seek(answer.time1);
    player->playForw();
    // The folder's devices bring their layouts when the GUI has taken the new device list, which may
    // come after the open: without a layout yet, the first change of the layout tree shows one.
    if (!showLastLayout())
        if (auto* layouts = dynamic_cast<QObject*>(m_app->layouts()))
            connect(layouts, SIGNAL(layoutChanged(QString, int)), this, SLOT(onLayoutsChanged()), Qt::UniqueConnection);
}

bool QMainPlayerWindow::showLastLayout()
{
    GridLayoutManagerInterface* layouts = m_app->layouts();
    if (!layouts)
        return false;
    const QList<QPair<QString, QString>> all = layouts->groupLayoutTexts(layouts->rootGroupId());
    WindowStateInterface* state = m_app->windows() ? m_app->windows()->windowState(m_id) : nullptr;
    if (all.isEmpty() || !state)
        return false;
    state->setView(all.last().first);
    return true;
}

void QMainPlayerWindow::onLayoutsChanged()
{
    WindowStateInterface* state = m_app->windows() ? m_app->windows()->windowState(m_id) : nullptr;
    // Once a layout is shown (this one or the user's), later changes are the user's own.
    const bool done = (state && !state->view().isEmpty()) || showLastLayout();
    if (done)
        if (auto* layouts = dynamic_cast<QObject*>(m_app->layouts()))
            disconnect(layouts, SIGNAL(layoutChanged(QString, int)), this, SLOT(onLayoutsChanged()));
}

void QMainPlayerWindow::openCancel()
{
    IfArchiveCancelOperation* cmd = createCmd<IfArchiveCancelOperation>(m_app);
    if (!cmd)
        return;
    if (m_status)
        m_status->send(cmd);
    cmd->release();
}

void QMainPlayerWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_view)
        m_view->setGeometry(contentsRect());
}

void QMainPlayerWindow::closeEvent(QCloseEvent* event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    if (m_settings)
        m_settings->setValue(QStringLiteral("geometry"), saveGeometry());
    ConnectionManagerInterface* connection = m_app ? m_app->connection() : nullptr;
    const int state = connection ? connection->state() : Disconnected;
    if (state == Connecting || state == Disconnecting) {
        event->ignore();
        return;
    }
    if (connection)
        connection->closeAllDialogsAndDisconnect();
    event->accept();
}
