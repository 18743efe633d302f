#pragma once

#include "qitemcontext.h"

#include <QtCore/QMap>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class GlobalSettingsInterface;
class HuxInterface;
class IfDeviceInfo;
class IfDoor;
class LocalSettingsInterface;
class QCoreCallback;
class QDrag;
class QTreeWidget;
class QTreeWidgetItem;

// The doors of the GUI's current device with their mode, alarm, physical and last-access states and
// icons, kept up to date from the doors' own notifications. The administrator drags a door from it,
// a right click opens the door's mode menu, a double click shows the door's layout or camera.
class QDoorListView : public QWidget
{
    Q_OBJECT

public:
    enum Column { NameColumn, ModeColumn, AlarmColumn, PhysicalColumn, AccessColumn };

    QDoorListView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QDoorListView() override;

    QTreeWidget* tree() const { return m_tree; }
    // The buttons held at a press (the application's by default) and the run of a drag (a blocking
    // QDrag::exec by default); tests set their own.
    void setMouseButtons(std::function<Qt::MouseButtons()> buttons) { m_buttons = std::move(buttons); }
    void setDragRunner(std::function<void(QDrag*)> run) { m_runDrag = std::move(run); }
    // The icon names of a door's states in the alarm, physical and last-access columns.
    static QString bellIcon(int alarmState, int physicalState);
    static QString doorIcon(int alarmState, int physicalState);
    static QString keyIcon(int lastAccessState);

public slots:
    void setCurrentDevice();
    void onItemPressed(QTreeWidgetItem* item, int column);
    void onItemDoubleClicked(QTreeWidgetItem* item, int column);

private:
    void refreshDoors();
    void clearDoors();
    void doorChanged(const QString& object, int column);
    void onNameChanged(QString object) { doorChanged(object, NameColumn); }
    void onModeChanged(QString object) { doorChanged(object, ModeColumn); }
    void onAlarmChanged(QString object) { doorChanged(object, AlarmColumn); }
    void onPhysicalChanged(QString object) { doorChanged(object, PhysicalColumn); }
    void onAccessChanged(QString object) { doorChanged(object, AccessColumn); }
    void fillColumn(QTreeWidgetItem* item, IfDoor* door, int column);
    void fillIcons(QTreeWidgetItem* item, IfDoor* door);
    void fitColumn(int column);

    HuxInterface* m_app;
    QItemContext m_context;
    bool m_configOnly = false;
    IfDeviceInfo* m_device = nullptr;
    std::unique_ptr<QCoreCallback> m_deviceCallbacks;
    std::unique_ptr<QCoreCallback> m_doorCallbacks;
    // In the device's order of door channels.
    QList<QPair<QString, IfDoor*>> m_doors;
    QMap<QString, QTreeWidgetItem*> m_rows;
    QTreeWidget* m_tree = nullptr;
    std::function<Qt::MouseButtons()> m_buttons;
    std::function<void(QDrag*)> m_runDrag;
};
