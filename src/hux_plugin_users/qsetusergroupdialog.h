#pragma once

// The modal dialog that creates or edits one user group: its data, its default rights and, on the
// "Access rights" tab (QUserGroupAccessEditor), its access to each device of the server tree. OK
// sends the whole group.

#include "users/quserfamilyrecords.h"

#include <QtCore/QSet>
#include <QtWidgets/QDialog>

class HuxInterface;
class IfDvrController;
class IfIoManager;
class IfObjectProxy;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QUserGroupAccessEditor;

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
    QString currentDevice() const;

public slots:
    void accept() override;
    void showRightsContextMenu(const QPoint& pos);
    void chooseDomainGroup();
    void setDomainAuth(bool enabled);

private:
    void buildForm();
    void loadDefaultRights();
    void loadGroup();
    void setGroup(const QUserGroupData& group);
    void sendGroup();
    bool refreshNewGroupId();
    Qt::CheckState defaultRightState(const QString& right) const;
    void warn(const QString& text);

    HuxInterface* m_app = nullptr;
    IfIoManager* m_io = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    IfDvrController* m_controller = nullptr;
    qint64 m_groupId = 0;
    bool m_edit = false;
    bool m_loadFailed = false;
    QString m_selectDevice;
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
    QUserGroupAccessEditor* m_access = nullptr;
};
