#include "qbookmarkactions.h"

#include "bookmark/qbookmarkmessages.h"
#include "channels/qchannelinfo.h"
#include "devices/qconfigiteminfo.h"
#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifvideochannelservice.h"
#include "interfaces/ifvideostream.h"
#include "qbookmarkactionrequest.h"
#include "qbookmarkdialog.h"
#include "dialogs/qviewhooks.h"

#include <QtCore/QDateTime>

namespace {

QBookmarkAddAction::Clock g_clock = nullptr;

qint64 now() { return g_clock ? g_clock() : QDateTime::currentMSecsSinceEpoch(); }

template <class T> QIfPtr<T> createCmd(HuxInterface* app)
{
    IfApp* core = app ? app->core() : nullptr;
    T* cmd = nullptr;
    if (!core || !core->ioManager() || !core->ioManager()->create(&cmd) || !cmd)
        return QIfPtr<T>();
    return QIfPtr<T>::adopt(cmd);
}

} // namespace

QBookmarkActionBase::QBookmarkActionBase(
    HuxInterface* app, const QString& name, const QContextData& context, QObject* parent)
    : QAction(parent)
    , m_app(app)
{
    setObjectName(name);
    const int dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        m_channel = name.mid(dot + 1);
    // The same keys and defaults as the time bar writes them.
    m_time = QBookmarkActionRequest::fromContext(context).time;
}

QString QBookmarkActionBase::bookmarkObject(const QString& channel)
{
    const QChannelInfo info(channel);
    if (!info.isValid() || info.device.isEmpty())
        return QString();
    return QConfigItemInfo(QStringLiteral("object.bookmarks"), info.device).name();
}

void QBookmarkActionBase::run(const QString& channel, IfCmd* cmd)
{
    // A name that is no channel has no object: reported as a missing one.
    QString object = bookmarkObject(channel);
    if (object.isEmpty())
        object = QStringLiteral("object.bookmarks..");
    executeObjectCmd(object, cmd, nullptr, m_app);
}

QBookmarkAddAction::QBookmarkAddAction(
    HuxInterface* app, const QString& name, const QContextData& context, QObject* parent)
    : QBookmarkActionBase(app, name, context, parent)
{
    setText(tr("Add bookmark"));
    if (app && app->icons())
        setIcon(app->icons()->icon(QStringLiteral("bookmark_add"), 0));
    connect(this, &QAction::triggered, this, &QBookmarkAddAction::addBookmark);
}

void QBookmarkAddAction::setClock(Clock clock) { g_clock = clock; }

qint64 QBookmarkAddAction::currentTime(const QString& channel) const
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfVideoChannel* video = nullptr;
    if (core && core->objects() && core->objects()->object(channel, &video) && video) {
        const QIfPtr<IfVideoChannel> held = QIfPtr<IfVideoChannel>::adopt(video);
        for (int n = 0; n < VIDEO_CHANNEL_STREAM_MAX; ++n) {
            IfVideoStream* stream = video->stream(n);
            IfFrame* frame = nullptr;
            if (!stream || !stream->isActive() || !stream->lastRawFrame(&frame) || !frame)
                continue;
            const QIfPtr<IfFrame> shown = QIfPtr<IfFrame>::adopt(frame);
            if (IfFrameMeta* meta = frame->meta())
                return meta->time();
        }
    }
    return now();
}

void QBookmarkAddAction::addBookmark()
{
    QString channel = m_channel;
    if (channel.isEmpty() && m_app && m_app->current())
        channel = m_app->current()->videoChannel();
    if (channel.isEmpty())
        return;
    // Determined anew at each trigger: the picture moves on between two.
    const qint64 time = m_time != 0 ? m_time : currentTime(channel);
    QBookmarkDialog dialog(QString(), true);
    if (QViewHooks::runDialog(&dialog) != QDialog::Accepted)
        return;
    QIfPtr<IfBookmarkAdd> cmd = createCmd<IfBookmarkAdd>(m_app);
    if (!cmd)
        return;
    cmd->req().bookmark.time = time;
    cmd->req().bookmark.camera = QChannelInfo(channel).number;
    cmd->req().bookmark.description = dialog.description();
    cmd->req().privateAccess = dialog.isPrivate();
    run(channel, cmd.get());
}

QBookmarkEditAction::QBookmarkEditAction(
    HuxInterface* app, const QString& name, const QContextData& context, QObject* parent)
    : QBookmarkActionBase(app, name, context, parent)
{
    const QBookmarkActionRequest request = QBookmarkActionRequest::fromContext(context);
    m_description = request.description;
    m_private = request.isPrivate;
    setText(tr("Edit bookmark"));
    if (app && app->icons())
        setIcon(app->icons()->icon(QStringLiteral("bookmark_edit"), 0));
    connect(this, &QAction::triggered, this, &QBookmarkEditAction::editBookmark);
}

void QBookmarkEditAction::editBookmark()
{
    if (m_channel.isEmpty())
        return;
    QBookmarkDialog dialog(m_description, m_private);
    if (QViewHooks::runDialog(&dialog) != QDialog::Accepted)
        return;
    QIfPtr<IfBookmarkUpdate> cmd = createCmd<IfBookmarkUpdate>(m_app);
    if (!cmd)
        return;
    cmd->req().camera = QChannelInfo(m_channel).number;
    cmd->req().time = m_time;
    cmd->req().description = dialog.description();
    cmd->req().privateAccess = dialog.isPrivate();
    run(m_channel, cmd.get());
}

QBookmarkRemoveAction::QBookmarkRemoveAction(
    HuxInterface* app, const QString& name, const QContextData& context, QObject* parent)
    : QBookmarkActionBase(app, name, context, parent)
{
    setText(tr("Remove bookmark"));
    if (app && app->icons())
        setIcon(app->icons()->icon(QStringLiteral("bookmark_delete"), 0));
    connect(this, &QAction::triggered, this, &QBookmarkRemoveAction::removeBookmark);
}

void QBookmarkRemoveAction::removeBookmark()
{
    if (m_channel.isEmpty())
        return;
    QIfPtr<IfBookmarkDel> cmd = createCmd<IfBookmarkDel>(m_app);
    if (!cmd)
        return;
    cmd->req().camera = QChannelInfo(m_channel).number;
    cmd->req().time = m_time;
    run(m_channel, cmd.get());
}
