#pragma once

// The modal dialog that creates or edits one user group: its data, its default rights and, on the
// "Access rights" tab, its access to each device of the server tree (Administrator, Default or
// Custom with per-channel rights from the device's schema). OK sends the whole group.

#include "users/quserfamilyrecords.h"

#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtWidgets/QDialog>

class HuxInterface;
class IfDvrController;
class IfIoManager;
class IfObjectProxy;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QToolBox;
class QTreeWidgetItem;
class QXmlTreeWidget;

class QSetUserGroupDialog : public QDialog
{
    Q_OBJECT

public:
    QSetUserGroupDialog(HuxInterface* app, IfObjectProxy* proxy, qint64 groupId, const QSet<QString>& groupNames,
        const QString& selectDevice, bool edit, QWidget* parent);
    ~QSetUserGroupDialog() override;

    // The record OK would send now (the current device's panel stored first).
    QUserGroupData fillGroup();
    qint64 groupId() const { return m_groupId; }
    QString currentDevice() const { return m_currentDevice; }
    const QMap<QString, QUserDeviceData>& devices() const { return m_devices; }

public slots:
    void accept() override;
    void deviceItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void deviceItemStateChanged(QTreeWidgetItem* item, int column);
    void setCurrentDevice(const QString& deviceId, const QString& deviceName, bool accessible);
    void showTypesContextMenu(const QPoint& pos);
    void showRightsContextMenu(const QPoint& pos);
    void chooseDomainGroup();
    void setDomainAuth(bool enabled);
    void refreshCustomWidgets();

private:
    void buildForm();
    void loadDefaultRights();
    void loadDeviceTree();
    void loadGroup();
    void setGroup(const QUserGroupData& group);
    void sendGroup();
    bool refreshNewGroupId();
    void storeCurrentDevice();
    void loadDeviceTypes();
    void clearTypePages();
    Qt::CheckState defaultRightState(const QString& right) const;
    bool isChecked(const QString& deviceId) const;
    void showNoAccess(const QString& text);
    void warn(const QString& text);

    HuxInterface* m_app = nullptr;
    IfIoManager* m_io = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    IfDvrController* m_controller = nullptr;
    qint64 m_groupId = 0;
    bool m_edit = false;
    bool m_loadFailed = false;
    QString m_selectDevice;
    QMap<QString, QUserDeviceData> m_devices;
    QString m_currentDevice;
    QMap<QString, QListWidget*> m_typesWidgets;
    QSet<QString> m_groupNames;

    QTabWidget* m_tabs = nullptr;
    QLineEdit* m_name = nullptr;
    QPushButton* m_domainGroupButton = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QSpinBox* m_archiveLimit = nullptr;
    QCheckBox* m_domainAuth = nullptr;
    QGroupBox* m_domainBox = nullptr;
    QLineEdit* m_domain = nullptr;
    QLineEdit* m_sid = nullptr;
    QListWidget* m_rights = nullptr;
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
