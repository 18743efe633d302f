#include "archive/qarchmappreviewwidget.h"

#include "interfaces/cmdlineinterface.h"
#include "general/qiomessages.h"
#include "interfaces/huxinterface.h"
#include "ifapp.h"
#include "interfaces/ifdevicemanager.h"
#include "files/qimagesmanager.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "channels/qchannelinfo.h"
#include "callbacks/qcorecallbackqueued.h"
#include "texts/qtimestamp.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtWidgets/QLabel>

namespace {

int option(HuxInterface* app, const char* key, int fallback)
{
    CmdLineInterface* options = app ? app->cmdLine() : nullptr;
    if (!options)
        return fallback;
    bool ok = false;
    const int value = options->value(QLatin1String(key), fallback).toInt(&ok);
    return ok ? value : fallback;
}

} // namespace

QArchMapPreviewWidget::QArchMapPreviewWidget(HuxInterface* app, QWidget* parent)
    : QFrame(parent, Qt::ToolTip)
    , m_app(app)
    , m_callback(new QCoreCallback(app ? app->guiThread() : nullptr))
{
    setFrameStyle(QFrame::StyledPanel);
    m_delay.setSingleShot(true);
    connect(&m_delay, &QTimer::timeout, this, &QArchMapPreviewWidget::onShow);
    m_picture = new QLabel(this);
    m_picture->setScaledContents(true);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setWordWrap(true);
    m_text = new QLabel(this);
    m_text->setAlignment(Qt::AlignCenter);
    m_delayMs = option(app, "archive.previewDelay", 2000);
    m_quality = option(app, "archive.previewQuality", -1);
    resize(option(app, "archive.previewCx", 500), option(app, "archive.previewCy", 400));
    // A hidden frame gets its resize event only when shown; the first request needs the size now.
    layoutLabels();
    hide();
}

QArchMapPreviewWidget::~QArchMapPreviewWidget() { cancel(); }

QString QArchMapPreviewWidget::liveChannel(const QString& channel) const
{
    IfDeviceManager* devices = m_app && m_app->core() ? m_app->core()->devices() : nullptr;
    QChannelInfo info = devices ? devices->channelInfo(channel) : QChannelInfo(channel);
    info.archive = false;
    info.archiveIndex = 0;
    const QString name = devices ? devices->channelObject(info) : QString();
    return name.isEmpty() ? info.name() : name;
}

void QArchMapPreviewWidget::showAt(const QPoint& globalPos, const QString& channel, qint64 time)
{
    const QString name = liveChannel(channel);
    if (isHidden()) {
        m_pendingChannel = name;
        m_pendingTime = time;
        m_delay.start(m_delayMs);
    } else if (name != m_shownChannel || qAbs(double(time) - double(m_shownTime)) > 1000.0) {
        if (m_command) {
            m_pendingChannel = name;
            m_pendingTime = time;
        } else {
            requestSnapshot(name, time);
        }
    }
    moveNear(globalPos);
}

void QArchMapPreviewWidget::onShow()
{
    if (!isHidden() || m_pendingChannel.isEmpty() || m_pendingTime == 0)
        return;
    const QString channel = m_pendingChannel;
    const qint64 time = m_pendingTime;
    m_pendingChannel.clear();
    m_pendingTime = 0;
    requestSnapshot(channel, time);
    show();
}

void QArchMapPreviewWidget::requestSnapshot(const QString& channel, qint64 time)
{
    if (m_command)
        return;
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (!core || !core->objects() || !core->ioManager())
        return;
    IfObjectProxy* proxy = nullptr;
    if (!core->objects()->object(channel, &proxy) || !proxy)
        return;
    const QIfPtr<IfObjectProxy> held = QIfPtr<IfObjectProxy>::adopt(proxy);
    IfSnapshotGet* cmd = nullptr;
    if (!core->ioManager()->create(&cmd) || !cmd)
        return;
    m_command = cmd;
    m_shownChannel = channel;
    m_shownTime = time;
    m_callback->connectEmpty(cmd->notifier(), this, &QArchMapPreviewWidget::onSnapshot);
    QSnapshotGetRequest& req = cmd->req();
    req.time = time;
    req.archive = true;
    req.options = 0;
    req.format = QStringLiteral("JPG");
    req.quality = m_quality;
    req.precise = false;
    req.width = m_picture->width();
    req.height = m_picture->height();
    proxy->send(cmd);
}

namespace {

// The server's picture, decoded only when the size it declares is one a preview can show: a
// hostile reply declaring a huge picture would otherwise be decoded in full.
QPixmap decodeSnapshot(const QByteArray& data)
{
    const QImage image = QImagesManager::decodeBounded(data, QSize(8192, 8192));
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

} // namespace

void QArchMapPreviewWidget::onSnapshot()
{
    if (m_command) {
        if (!m_command->isFinished())
            return;
        const QPixmap picture
            = m_command->isSuccess() ? decodeSnapshot(m_command->res().data) : QPixmap();
        IfDeviceManager* devices = m_app && m_app->core() ? m_app->core()->devices() : nullptr;
        const QString title = devices ? devices->channelName(m_shownChannel) : QString();
        qint64 time = m_command->res().time;
        if (picture.isNull()) {
            // Nothing answers with a picture (the local archive makes none): said plainly, at the time
            // asked for, never a picture-less "00:00:00".
            m_picture->clear();
            m_picture->setText(tr("No preview picture of this camera's recording"));
            time = m_shownTime;
        } else {
            m_picture->setPixmap(picture);
            if (time <= 0)
                time = m_shownTime;
        }
        m_text->setText(QTimestamp::toTimeString(time) + QLatin1Char(' ') + title);
        m_callback->disconnect(m_command->notifier());
        m_command->release();
        m_command = nullptr;
    }
    if (!m_pendingChannel.isEmpty() && m_pendingTime != 0) {
        const QString channel = m_pendingChannel;
        const qint64 time = m_pendingTime;
        m_pendingChannel.clear();
        m_pendingTime = 0;
        requestSnapshot(channel, time);
    }
}

void QArchMapPreviewWidget::dropCommand()
{
    if (!m_command)
        return;
    // Unsubscribed first: the cancelled command's completion must not reach onSnapshot.
    m_callback->disconnect(m_command->notifier());
    m_command->cancel();
    m_command->release();
    m_command = nullptr;
}

void QArchMapPreviewWidget::cancel()
{
    m_delay.stop();
    m_text->clear();
    m_picture->clear();
    m_pendingChannel.clear();
    m_pendingTime = 0;
    m_shownChannel.clear();
    m_shownTime = 0;
    dropCommand();
    hide();
}

QPoint QArchMapPreviewWidget::placeNear(const QPoint& globalPos, const QSize& size, const QRect& screen)
{
    int x = globalPos.x() - size.width() / 2;
    int y = globalPos.y() - 10 - size.height();
    if (y < screen.top())
        y = globalPos.y() + 10;
    if (x < screen.left())
        x = screen.left();
    else if (x + size.width() > screen.right() + 1)
        x = screen.right() + 1 - size.width();
    return QPoint(x, y);
}

void QArchMapPreviewWidget::moveNear(const QPoint& globalPos)
{
    QScreen* screen = QGuiApplication::screenAt(globalPos);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(globalPos - QPoint(5000, 5000), QSize(10000, 10000));
    move(placeNear(globalPos, size(), area));
}

void QArchMapPreviewWidget::layoutLabels()
{
    const QRect inside = contentsRect();
    m_text->setGeometry(inside.left(), inside.bottom() - 30, inside.width(), 30);
    m_picture->setGeometry(inside.left(), inside.top(), inside.width(), qMax(0, inside.height() - 30));
}

void QArchMapPreviewWidget::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    layoutLabels();
}
