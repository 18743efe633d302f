#include "qsnapshotaction.h"
#include "qobjectviewpoll.h"
#include "dialogs/qmodalloops.h"

#include "channels/qchannelinfo.h"
#include "ifapp.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifvideochannelservice.h"
#include "interfaces/ifvideostream.h"
#include "pos/qposmessages.h"
#include "qassert.h"
#include "qhuxutils.h"
#include "qsnapshotdialog.h"

#include <QtCore/QDateTime>

QSnapshotAction::QSnapshotAction(HuxInterface* app, const QString& name, const QContextData&, QObject* parent)
    : QAction(parent)
    , m_app(app)
    , m_snapshots(findSnapshotInterface(app))
{
    const QString rest = viewObjectName(name);
    if (!rest.isEmpty())
        m_camera = QStringLiteral("video.") + rest;
    setText(tr("Make snapshot"));
    if (IconManagerInterface* icons = app ? app->icons() : nullptr)
        setIcon(icons->icon(QStringLiteral("snapshot")));
    setEnabled(m_snapshots != nullptr);
    Q_VERIFY(connect(this, SIGNAL(triggered()), this, SLOT(makeSnapshot())));
}

void QSnapshotAction::makeSnapshot()
{
    if (!m_snapshots)
        return;
    QString camera = m_camera;
    if (camera.isEmpty() && m_app && m_app->current())
        camera = m_app->current()->videoChannel();
    if (camera.isEmpty()) {
        QHuxUtils::showMessage(QMessageBox::Critical, nullptr, tr("Make snapshot"), tr("No camera selected!"));
        return;
    }
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfObjectManager* objects = core ? core->objects() : nullptr;
    IfDeviceManager* devices = core ? core->devices() : nullptr;

    // The last picture this workstation received, from the first watched stream that has one.
    QIfPtr<IfFrame> frame;
    IfVideoChannel* found = nullptr;
    if (objects && objects->object(camera, &found) && found) {
        const QIfPtr<IfVideoChannel> channel = QIfPtr<IfVideoChannel>::adopt(found);
        const int count = qMin(channel->streamCount(), 4);
        for (int i = 0; i < count && !frame; ++i) {
            IfVideoStream* stream = channel->stream(i);
            IfFrame* last = nullptr;
            if (stream && stream->isActive() && stream->lastRawFrame(&last) && last)
                frame = QIfPtr<IfFrame>::adopt(last);
        }
    }
    IfFrameMeta* meta = frame ? frame->meta() : nullptr;
    const qint64 time = frame ? (meta ? meta->time() : 0) : QDateTime::currentMSecsSinceEpoch();

    const QChannelInfo address = devices ? devices->channelInfo(camera) : QChannelInfo();
    SnapshotInfo info;
    info.channel = address.number;
    info.device = address.device;
    info.time = time;
    info.fromFrame = 0;
    if (time < 1) {
        QHuxUtils::showMessage(QMessageBox::Critical, nullptr, tr("Make snapshot"), tr("Error taking snapshot!"));
        return;
    }
    QWidget* parent = parentWidget();
    QByteArray data = m_snapshots->requestSnapshot(info, address.archive, parent);
    if (data.isEmpty() && frame) {
        data = QHuxUtils::frameToByteArray(frame.get(), "JPG", -1);
        info.fromFrame = 1;
        info.time = time;
    }
    if (data.isEmpty())
        return;
    QStringList pos[4];
    for (int i = 0; meta && i < 4; ++i) {
        IfPosMetaMsg* receipt = nullptr;
        if (meta->queryExData(i, IfPosMetaMsg::IID, reinterpret_cast<void**>(&receipt)) && receipt) {
            pos[i] = receipt->data().lines;
            receipt->release();
        }
    }
    QSnapshotDialog dialog(m_app, parent);
    dialog.setSnapshot(info, data);
    dialog.setPosLines(pos[0], pos[1], pos[2], pos[3]);
    QModalLoops::execDialog(&dialog);
}
