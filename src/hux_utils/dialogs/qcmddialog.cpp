#include "dialogs/qcmddialog.h"
#include "dialogs/qmodalloops.h"
#include "qhuxutils.h"

#include "interfaces/apploginterface.h"
#include "interfaces/huxinterface.h"
#include "ifapp.h"
#include "ifmsg.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "qassert.h"
#include "qcmdutils.h"
#include "tasks/qcmdwait.h"

#include <QtCore/QPointer>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>

#include <atomic>

// Outside any namespace: the macro declares the resource's own initialiser. Calling it also keeps
// the pictures in programs that link this static library.
static void initResources() { Q_INIT_RESOURCE(hux_utils); }

namespace {
std::atomic<int> g_silentWait { QCmdDialog::DefaultSilentWait };
std::atomic<int> g_pollInterval { QCmdDialog::DefaultPollInterval };
std::atomic<bool> g_builtInStyle { true };
const QString DefaultMessage = QStringLiteral("DEFAULT_MESSAGE");
} // namespace

void QCmdDialog::setDelays(int silentWaitMs, int pollIntervalMs)
{
    g_silentWait = silentWaitMs;
    g_pollInterval = pollIntervalMs;
}

void QCmdDialog::setBuiltInStyle(bool builtIn) { g_builtInStyle = builtIn; }

QCmdDialog::QCmdDialog(QWidget* parent, AppLogInterface* log)
    : QDialog(parent, Qt::FramelessWindowHint)
    , m_log(log)
{
    static const bool resourcesReady = (initResources(), true);
    Q_UNUSED(resourcesReady);
    buildForm();
    connect(m_cancelButton, &QPushButton::clicked, this, &QCmdDialog::cancelCmd);
    // The thick frame and the shadow of the window manager's frame have no X11 counterpart.
    winId();
}

QCmdDialog::~QCmdDialog()
{
    if (m_cmd)
        m_cmd->release();
    m_cmd = nullptr;
}

void QCmdDialog::buildForm()
{
    setObjectName(QStringLiteral("QCmdDialog"));
    resize(300, 165);
    setWindowTitle(QString());
    auto* outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    m_frame = new QFrame(this);
    m_frame->setObjectName(QStringLiteral("frame"));
    m_frame->setFrameShape(QFrame::StyledPanel);
    m_frame->setFrameShadow(QFrame::Plain);
    outer->addWidget(m_frame);

    auto* inner = new QVBoxLayout(m_frame);
    inner->setObjectName(QStringLiteral("verticalLayout"));
    inner->setSpacing(0);
    inner->setContentsMargins(0, 0, 0, 0);
    auto* grid = new QGridLayout();
    grid->setObjectName(QStringLiteral("gridLayout_2"));
    grid->setContentsMargins(20, 10, 20, 10);
    grid->setColumnStretch(0, 1);
    grid->addItem(new QSpacerItem(20, 1, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 0);
    m_waitLabel = new QLabel(m_frame);
    m_waitLabel->setObjectName(QStringLiteral("waitLabel"));
    m_waitLabel->setAlignment(Qt::AlignCenter);
    m_waitLabel->setPixmap(QPixmap(QStringLiteral(":/images/wait_light.gif")));
    grid->addWidget(m_waitLabel, 0, 2, 5, 1);
    m_pleaseWait = new QLabel(m_frame);
    m_pleaseWait->setObjectName(QStringLiteral("label_2"));
    QFont big = m_pleaseWait->font();
    big.setPointSize(13);
    big.setBold(false);
    big.setKerning(true);
    m_pleaseWait->setFont(big);
    m_pleaseWait->setAlignment(Qt::AlignCenter);
    m_pleaseWait->setMargin(5);
    m_pleaseWait->setText(tr("Please wait ..."));
    grid->addWidget(m_pleaseWait, 1, 0, 1, 2);
    m_commandLabel = new QLabel(m_frame);
    m_commandLabel->setObjectName(QStringLiteral("commandLabel"));
    QFont small(QStringLiteral("Segoe UI"), 8);
    small.setItalic(false);
    m_commandLabel->setFont(small);
    m_commandLabel->setAlignment(Qt::AlignCenter);
    grid->addWidget(m_commandLabel, 2, 0, 2, 2);
    grid->addItem(new QSpacerItem(20, 1, QSizePolicy::Minimum, QSizePolicy::Expanding), 4, 0);
    inner->addLayout(grid);

    auto* bottom = new QWidget(m_frame);
    bottom->setObjectName(QStringLiteral("connectBottom"));
    auto* bottomGrid = new QGridLayout(bottom);
    bottomGrid->setObjectName(QStringLiteral("gridLayout"));
    bottomGrid->addItem(new QSpacerItem(155, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 0);
    m_cancelButton = new QPushButton(bottom);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setText(tr("Cancel"));
    m_cancelButton->setIcon(QIcon(QStringLiteral(":/icons/cancel.png")));
    bottomGrid->addWidget(m_cancelButton, 0, 1);
    inner->addWidget(bottom);
}

bool QCmdDialog::execCmd(IfCmdBase* cmd, const QString& errorText)
{
    if (!Q_ASSERTL(m_cmd == NULL) || !cmd)
        return false;
    m_cmd = cmd;
    m_cmd->addRef();
    QCmdWait::execute(cmd, nullptr, quint32(g_silentWait.load()), false);
    return showWhileRunning(errorText);
}

bool QCmdDialog::showWhileRunning(const QString& errorText)
{
    // The dialog may go with its parent while its loop runs: what the end needs is held here.
    IfCmdBase* cmd = m_cmd;
    cmd->addRef();
    AppLogInterface* log = m_log;
    const QPointer<QWidget> parent = parentWidget();
    const bool hadParent = parent;
    const QPointer<QCmdDialog> self(this);
    if (cmd->state() == IfCmdBase::Ready) {
        m_timerId = startTimer(g_pollInterval, Qt::CoarseTimer);
        m_waitLabel->setMovie(&m_movie);
        m_commandLabel->setText(tr("Executing: %1").arg(QString::fromLatin1(cmd->name())));
        m_movie.setFileName(g_builtInStyle ? QStringLiteral(":/images/wait_dark.gif")
                                           : QStringLiteral(":/images/wait_light.gif"));
        m_movie.start();
        QModalLoops::execDialog(this);
        if (self) {
            m_movie.stop();
            if (m_timerId) {
                killTimer(m_timerId);
                m_timerId = 0;
            }
        }
    }
    // A parent gone meanwhile has no failure box.
    const bool result = finishCmd(cmd, parent, log, hadParent && !parent ? QString() : errorText, self);
    if (self) {
        m_cmd->release();
        m_cmd = nullptr;
    }
    cmd->release();
    return result;
}

bool QCmdDialog::finishCmd(
    IfCmdBase* cmd, QWidget* parent, AppLogInterface* log, const QString& errorText, QDialog* shown)
{
    cmd->cancel();
    const bool result = cmd->state() == IfCmdBase::Success;
    if (log) {
        log->write(QStringLiteral("Command '%1', result code is %2 ")
                       .arg(QString::fromLatin1(cmd->name()), QCmdUtils::outcomeText(cmd)));
    }
    if (!result) {
        if (shown)
            shown->hide();
        showCmdError(cmd, parent, errorText);
    }
    return result;
}

bool QCmdDialog::execute(IfCmdBase* cmd, QWidget* parent, AppLogInterface* log, const QString& errorText)
{
    if (!cmd)
        return false;
    // Most commands answer within the silent wait: the dialog is built only for one still running.
    cmd->addRef();
    QCmdWait::execute(cmd, nullptr, quint32(g_silentWait.load()), false);
    bool result = false;
    if (cmd->state() == IfCmdBase::Ready) {
        // On the heap: the parent's deletion may take the dialog with it.
        const QPointer<QCmdDialog> dialog = new QCmdDialog(parent, log);
        dialog->m_cmd = cmd;
        dialog->m_cmd->addRef();
        result = dialog->showWhileRunning(errorText);
        delete dialog.data();
    } else {
        result = finishCmd(cmd, parent, log, errorText, nullptr);
    }
    cmd->release();
    return result;
}

bool QCmdDialog::wait(IfCmdBase* cmd) { return execCmd(cmd, QString()); }

void QCmdDialog::cancelCmd()
{
    if (m_cmd)
        m_cmd->cancel();
}

void QCmdDialog::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId || m_timerId == 0) {
        QDialog::timerEvent(event);
        return;
    }
    if (m_cmd && m_cmd->state() != IfCmdBase::Ready) {
        killTimer(m_timerId);
        m_timerId = 0;
        accept();
    }
}

void QCmdDialog::mousePressEvent(QMouseEvent* event)
{
    m_dragPosition = event->globalPos() - window()->frameGeometry().topLeft();
    QDialog::mousePressEvent(event);
}

void QCmdDialog::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragPosition.isNull())
        move(event->globalPos() - m_dragPosition);
    QDialog::mouseMoveEvent(event);
}

void QCmdDialog::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragPosition = QPoint();
    QDialog::mouseReleaseEvent(event);
}

QString cmdErrorText(IfCmdBase* cmd, const QString& errorText)
{
    QString text;
    if (errorText != DefaultMessage)
        text = errorText + QStringLiteral("\r\n");
    return text + QCmdUtils::outcomeText(cmd);
}

void showCmdError(IfCmdBase* cmd, QWidget* parent, const QString& errorText)
{
    if (!cmd || errorText.isEmpty() || cmd->state() == IfCmdBase::Success)
        return;
    QHuxUtils::showMessage(QMessageBox::Information, parent, QString::fromLatin1(cmd->name()),
        cmdErrorText(cmd, errorText), QMessageBox::Ok, QMessageBox::NoButton);
}

bool executeCmd(IfCmdBase* cmd, QWidget* parent, AppLogInterface* log, const QString& errorText)
{
    return QCmdDialog::execute(cmd, parent, log, errorText);
}

bool executeObjectCmd(const QString& objectName, IfCmd* cmd, QWidget* parent, HuxInterface* app, const QString& errorText)
{
    AppLogInterface* log = app ? app->log() : nullptr;
    IfObjectProxy* proxy = nullptr;
    IfApp* core = app ? app->core() : nullptr;
    IfObjectManager* objects = core ? core->objects() : nullptr;
    if (cmd && objects)
        objects->object(objectName, IfObjectProxy::IID, reinterpret_cast<void**>(&proxy));
    if (!proxy) {
        if (log) {
            log->write(errorText);
            log->write(QStringLiteral("Can't create `%1`").arg(objectName));
        }
        return false;
    }
    proxy->send(cmd);
    executeCmd(cmd, parent, log, errorText);
    proxy->release();
    return cmd->state() == IfCmdBase::Success;
}
