#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtGui/QImage>

class QWidget;

// One snapshot as its file name carries it.
struct SnapshotInfo
{
    int channel = 0; // camera number on its device, from 0
    QString name; // as the user typed it; may be empty and hold spaces
    qint64 time = 0; // ms since 1970 UTC
    QString device; // holds no space
    int fromFrame = 0; // 1: encoded from the workstation's own last frame, 0: the device's picture

    bool isEqual(const SnapshotInfo& other) const
    {
        return channel == other.channel && name == other.name && time == other.time && device == other.device
            && fromFrame == other.fromFrame;
    }
};

Q_DECLARE_METATYPE(SnapshotInfo)

// The snapshot store of the plugin object "Snapshots": JPEG files in one folder, a thumbnail of each
// in its ".thumb" subfolder, the list read back from the file names.
class SnapshotInterface
{
public:
    virtual ~SnapshotInterface() = default;
    virtual void setPath(const QString& path) = 0;
    virtual QString path() const = 0;
    // The device's JPEG at info.time; on success info.time becomes the picture's own time. Empty on
    // failure.
    virtual QByteArray requestSnapshot(SnapshotInfo& info, bool archive, QWidget* parent) = 0;
    // The folder's snapshots whose name passes the filter words and whose time lies in [from, to].
    virtual bool snapshots(const QString& filter, qint64 from, qint64 to, QList<SnapshotInfo>& list) = 0;
    virtual QByteArray snapshotData(const SnapshotInfo& info, bool thumbnail) = 0;
    virtual QImage snapshotImage(const SnapshotInfo& info, bool thumbnail) = 0;
    virtual bool saveSnapshot(const SnapshotInfo& info, const QImage& image) = 0;
    virtual bool saveSnapshot(const SnapshotInfo& info, const QByteArray& jpeg) = 0;
    virtual bool removeSnapshot(const SnapshotInfo& info) = 0;
    virtual bool renameSnapshot(const SnapshotInfo& info, const QString& newName) = 0;
    virtual QString fileName(const SnapshotInfo& info) const = 0;
    virtual QString filePath(const SnapshotInfo& info) const = 0;
    virtual SnapshotInfo snapshotInfo(const QString& fileName) const = 0;
};

#define SnapshotInterface_iid "com.vesko.Hux.SnapshotInterface/1.0"
Q_DECLARE_INTERFACE(SnapshotInterface, SnapshotInterface_iid)
