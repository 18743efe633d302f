#pragma once

#include "interfaces/snapshotinterface.h"
#include "qcontextdata.h"

#include <QtWidgets/QAction>

class HuxInterface;

// "Make snapshot": the camera's picture from its device, else its last local frame, opened in the
// snapshot dialog. The camera comes from the action name's suffix ("Snapshot.<channel>") or is the
// current camera.
class QSnapshotAction : public QAction
{
    Q_OBJECT

public:
    QSnapshotAction(HuxInterface* app, const QString& name, const QContextData& context, QObject* parent = nullptr);

    QString camera() const { return m_camera; }

public slots:
    void makeSnapshot();

private:
    HuxInterface* m_app = nullptr;
    SnapshotInterface* m_snapshots = nullptr;
    QString m_camera;
};
