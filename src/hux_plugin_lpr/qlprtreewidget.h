#pragma once

#include "lpr/qlprmessages.h"

#include <QtGui/QBrush>
#include <QtGui/QFont>
#include <QtGui/QPixmap>
#include <QtWidgets/QTreeWidget>

class HuxInterface;
class IfDeviceInfo;
class LocalSettingsInterface;
class PersonControllerInterface;
class QAction;

// The list in which the plate views show their events, one row per event: the licence number drawn
// on a plate, the plate picture, times, owner, direction, camera, region and the photo status. Seven
// columns can be hidden; the choice goes to the hosting view's local settings.
class QLprTreeWidget : public QTreeWidget
{
    Q_OBJECT

public:
    enum Column {
        Plate = 0,
        PlatePhoto = 1,
        Time = 2,
        Arrived = 3,
        Owner = 4,
        Direction = 5,
        Source = 6,
        Region = 7,
        PhotoStatus = 8,
        Snapshot = 9,
        Filler = 10,
        ColumnCount = 11
    };

    explicit QLprTreeWidget(QWidget* parent = nullptr);
    ~QLprTreeWidget() override;

    void init(HuxInterface* app, LocalSettingsInterface* settings);
    void setDevice(const QString& deviceId);
    void addEvent(const QLprEvent& event, bool select);
    void resizeColumns();
    QLprEvent eventFromItem(QTreeWidgetItem* item) const;
    bool hasImages(QTreeWidgetItem* item) const;
    bool isPlatePhotoShown() const;
    void setItemImages(QTreeWidgetItem* item, const QByteArray& plate, const QList<QByteArray>& snapshots);
    void setItemError(QTreeWidgetItem* item, const QString& text);
    void setPrintLayout(bool print);
    bool snapshotFlag() const { return m_snapshot; }
    PersonControllerInterface* personController() const { return m_persons; }

    static QString statusName(int status);

public slots:
    void showHideArriveTime();
    void showHideRegionName();
    void showHidePlatePhoto();
    void showHideSnapshot();
    void showHideDirection();
    void showHideSource();
    void showHideOwner();
    void showCamera();
    void editOwner();
    void showMenu();

private:
    void toggle(int column, QAction* action, const char* key, bool resizeAlways);
    void setPhotoStatus(QTreeWidgetItem* item, const QByteArray& first);
    QIcon icon(const QString& name) const;
    QString cameraName(int source) const;

    QPixmap m_plateImage;
    QFont m_plateFont;
    QBrush m_plateBrush;
    PersonControllerInterface* m_persons = nullptr;
    HuxInterface* m_app = nullptr;
    QAction* m_photoAction = nullptr;
    QAction* m_snapshotAction = nullptr;
    QAction* m_regionAction = nullptr;
    QAction* m_arrivedAction = nullptr;
    QAction* m_sourceAction = nullptr;
    QAction* m_directionAction = nullptr;
    QAction* m_ownerAction = nullptr;
    IfDeviceInfo* m_device = nullptr;
    QString m_deviceId;
    LocalSettingsInterface* m_settings = nullptr;
    bool m_snapshot = true;
};

// The persons plugin's controller of a device, or null without a "Persons" plugin.
PersonControllerInterface* lprPersonController(HuxInterface* app, const QString& deviceId);
