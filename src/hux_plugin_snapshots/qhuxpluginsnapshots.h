#pragma once

#include "interfaces/huxplugininterface.h"
#include "interfaces/snapshotinterface.h"

#include <QtCore/QDir>
#include <QtCore/QObject>
#include <QtCore/QSize>
#include <QtCore/QStringList>

#include <memory>

class QFileSystemWatcher;

// The built-in GUI plugin "Snapshots": the snapshot store, and the "Snapshot" action and
// "SnapshotView" browser factories. The folder is the only store: the list comes from the names.
class QHuxPluginSnapshots : public QObject, public HuxPluginInterface, public SnapshotInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface SnapshotInterface)

public:
    // applicationName names the default folder's data folder ("hux" gives HUXData).
    explicit QHuxPluginSnapshots(const QString& applicationName, QObject* parent = nullptr);
    ~QHuxPluginSnapshots() override;

    bool initialize(const QString& pluginDir, HuxInterface* app) override;
    void exit() override;

    void setPath(const QString& path) override;
    QString path() const override;
    QByteArray requestSnapshot(SnapshotInfo& info, bool archive, QWidget* parent) override;
    bool snapshots(const QString& filter, qint64 from, qint64 to, QList<SnapshotInfo>& list) override;
    QByteArray snapshotData(const SnapshotInfo& info, bool thumbnail) override;
    QImage snapshotImage(const SnapshotInfo& info, bool thumbnail) override;
    bool saveSnapshot(const SnapshotInfo& info, const QImage& image) override;
    bool saveSnapshot(const SnapshotInfo& info, const QByteArray& jpeg) override;
    bool removeSnapshot(const SnapshotInfo& info) override;
    bool renameSnapshot(const SnapshotInfo& info, const QString& newName) override;
    QString fileName(const SnapshotInfo& info) const override;
    QString filePath(const SnapshotInfo& info) const override;
    SnapshotInfo snapshotInfo(const QString& fileName) const override;

    // The same rules without a plugin (the browser's items, the fuzz target).
    static QString snapshotFileName(const SnapshotInfo& info);
    static SnapshotInfo parseFileName(const QString& fileName);
    // A name or device that would leave the folder through the file name ("/" or NUL).
    static bool isSafeRecord(const SnapshotInfo& info);
    // Decodes a picture whose header declares a size within the bound (QImagesManager's default);
    // a null image for anything else, so that a hostile header cannot ask for gigabytes.
    static QImage decodePicture(const QByteArray& bytes);
    // The folder used when none is stored.
    QString defaultPath() const;
    QSize thumbnailBox() const { return QSize(m_thumbCx, m_thumbCy); }

signals:
    void listChanged();

public slots:
    void loadSettings();
    void saveSettings();
    void directoryChanged();

private:
    void ensureFolders();
    void refreshEntries();
    void log(const QString& text);

    HuxInterface* m_app = nullptr;
    int m_quality = -1;
    bool m_preciseTime = false;
    QString m_path;
    QString m_thumbPath;
    QString m_applicationName;
    int m_thumbCx = -1;
    int m_thumbCy = -1;
    bool m_thumbnails = false;
    QStringList m_entries;
    std::unique_ptr<QFileSystemWatcher> m_watcher;
};
