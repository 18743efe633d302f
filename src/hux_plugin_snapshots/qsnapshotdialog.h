#pragma once

#include "interfaces/snapshotinterface.h"

#include <QtCore/QStringList>
#include <QtGui/QImage>
#include <QtWidgets/QDialog>

class HuxInterface;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class QTreeWidget;

// The snapshot store of the GUI root's plugin "Snapshots"; null without that plugin.
SnapshotInterface* findSnapshotInterface(HuxInterface* app);

// Annotates one snapshot picture (camera, time, name and receipt texts burnt in) and saves it into
// the snapshot folder or to a file of the user's choice.
class QSnapshotDialog : public QDialog
{
    Q_OBJECT

public:
    QSnapshotDialog(HuxInterface* app, QWidget* parent = nullptr);
    ~QSnapshotDialog() override;

    void setSnapshot(const SnapshotInfo& info, const QByteArray& bytes);
    void setPosLines(const QStringList& pos1, const QStringList& pos2, const QStringList& pos3, const QStringList& pos4);

    SnapshotInfo snapshot() const { return m_info; }
    QImage basePicture() const { return m_base; }
    QImage shownPicture() const { return m_shown; }
    // The most recent non-empty name saved from any snapshot dialog of the process.
    static QString lastSnapshotName();
    static void setLastSnapshotName(const QString& name);
    // "Error saving snapshot!" and the system's reason on a line of its own, where there is one.
    static QString savingFailedText(const QString& reason);

public slots:
    void saveAs();
    void open() override;
    void save();
    void showContextMenu();
    void showProperties();
    void addOverlay();

private:
    void showPicture();

    HuxInterface* m_app = nullptr;
    SnapshotInterface* m_snapshots = nullptr;
    SnapshotInfo m_info;
    QImage m_base;
    QImage m_shown;
    QStringList m_pos[4];
    QMenu* m_saveMenu = nullptr;
    QLabel* m_picture = nullptr;
    QGroupBox* m_group = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_camera = nullptr;
    QLineEdit* m_time = nullptr;
    QCheckBox* m_overlayName = nullptr;
    QCheckBox* m_overlayCamera = nullptr;
    QCheckBox* m_overlayTime = nullptr;
    QCheckBox* m_overlayPos[4] = {};
    QToolButton* m_saveButton = nullptr;
};

// The read-only list of one snapshot's properties.
class QSnapshotPropertiesDialog : public QDialog
{
    Q_OBJECT

public:
    QSnapshotPropertiesDialog(HuxInterface* app, QWidget* parent = nullptr);

    void setSnapshot(const SnapshotInfo& info, const QByteArray& bytes);
    QTreeWidget* properties() const { return m_tree; }

private:
    HuxInterface* m_app = nullptr;
    SnapshotInterface* m_snapshots = nullptr;
    QTreeWidget* m_tree = nullptr;
};
