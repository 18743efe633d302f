#pragma once

// The group dialog's "Access rights" tab: the server tree with a box per device, and for the device
// chosen in it the group's access (Administrator, Default or Custom with per-channel rights from the
// device's schema). It keeps each device's access as the user leaves it.

#include "users/quserfamilyrecords.h"

#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtWidgets/QWidget>

#include <functional>

class HuxInterface;
class IfDvrController;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QListWidget;
class QRadioButton;
class QToolBox;
class QTreeWidgetItem;
class QXmlTreeWidget;

// "Select all" / "Clear selection" over a checkable list.
void userRightsSelectionMenu(QWidget* owner, const QPoint& pos, QListWidget* list);

class QUserGroupAccessEditor : public QWidget
{
    Q_OBJECT

public:
    // defaultRight: the state of a right in the group's default rights, which a new custom page
    // starts from.
    QUserGroupAccessEditor(HuxInterface* app, IfDvrController* controller,
        std::function<Qt::CheckState(const QString&)> defaultRight, QWidget* parent);

    // The group's devices as read, before the tree is filled.
    void setDevices(const QList<QUserDeviceData>& devices);
    // The server tree, with the devices of the group checked.
    void loadDeviceTree();
    void selectDevice(const QString& deviceId);
    // Keeps what the panel shows for the current device.
    void storeCurrentDevice();
    // The ticked devices' access, the current one's panel stored first.
    QList<QUserDeviceData> checkedDevices();

    QString currentDevice() const { return m_currentDevice; }
    const QMap<QString, QUserDeviceData>& devices() const { return m_devices; }

public slots:
    void deviceItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void deviceItemStateChanged(QTreeWidgetItem* item, int column);
    void setCurrentDevice(const QString& deviceId, const QString& deviceName, bool accessible);
    void showTypesContextMenu(const QPoint& pos);
    void refreshCustomWidgets();

private:
    void buildForm();
    void loadDeviceTypes();
    void clearTypePages();
    bool isChecked(const QString& deviceId) const;
    void showNoAccess(const QString& text);

    HuxInterface* m_app = nullptr;
    IfDvrController* m_controller = nullptr;
    std::function<Qt::CheckState(const QString&)> m_defaultRight;
    QMap<QString, QUserDeviceData> m_devices;
    QString m_currentDevice;
    QMap<QString, QListWidget*> m_typesWidgets;

    QXmlTreeWidget* m_tree = nullptr;
    QLabel* m_noAccess = nullptr;
    QGroupBox* m_accessBox = nullptr;
    QRadioButton* m_admin = nullptr;
    QRadioButton* m_default = nullptr;
    QRadioButton* m_custom = nullptr;
    QButtonGroup* m_modes = nullptr;
    QLabel* m_typesInfo = nullptr;
    QToolBox* m_types = nullptr;
};
