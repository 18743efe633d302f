#pragma once

// The users and user groups of an engine users object ("UserManagerView.<object>"): two tabs with a
// filter line, a table over the records of the last list read and Add, Edit and Remove buttons each.
// Every command goes through one proxy of the object and is waited for with executeCmd.

#include "qcontextdata.h"
#include "users/quserfamilyrecords.h"

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class IfIoManager;
class IfObjectProxy;
class LocalSettingsInterface;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QUserGroupListModel;
class QUserListModel;

class QUserManagerView : public QWidget
{
    Q_OBJECT

public:
    QUserManagerView(HuxInterface* app, const QString& viewName, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QUserManagerView() override;

    QTabWidget* tabs() const { return m_tabs; }
    QTableView* usersTable() const { return m_users; }
    QTableView* groupsTable() const { return m_groups; }
    QUserListModel* usersModel() const { return m_userRows; }
    QUserGroupListModel* groupsModel() const { return m_groupRows; }
    QLineEdit* userFilter() const { return m_userFilter; }
    QLineEdit* groupFilter() const { return m_groupFilter; }
    QTimer* userFilterTimer() { return &m_userTimer; }
    QTimer* groupFilterTimer() { return &m_groupTimer; }
    QPushButton* button(const char* objectName) const;
    const QHash<qint64, QString>& groupNamesById() const { return m_groupNames; }
    QString deviceSection() const { return m_device; }
    IfObjectProxy* proxy() const { return m_proxy; }

    qint64 nextGroupId() const;
    QSet<QString> groupNames() const;
    QSet<QString> userNames() const;

public slots:
    void addGroup();
    void editGroup();
    void delGroup();
    void addUser();
    void editUser();
    void delUser();
    void showGroupsContextMenu(const QPoint& pos);
    void showUsersContextMenu(const QPoint& pos);
    void userFilterChanged();
    void groupFilterChanged();
    void filterUsers();
    void filterGroups();

private:
    void buildForm();
    void refreshGroups();
    void refreshUsers();
    void setGroups(const QList<QUserGroupListItem>& groups);
    void setUsers(const QList<QUserListItem>& users);
    void applyUserFilter();
    void applyGroupFilter();
    bool groupRowMatches(int row) const;
    bool userRowMatches(int row) const;
    QIcon icon(const char* name) const;

    HuxInterface* m_app = nullptr;
    IfIoManager* m_io = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    QString m_device;
    QHash<qint64, QString> m_groupNames;
    QTimer m_userTimer;
    QTimer m_groupTimer;
    QTabWidget* m_tabs = nullptr;
    QTableView* m_users = nullptr;
    QTableView* m_groups = nullptr;
    QUserListModel* m_userRows = nullptr;
    QUserGroupListModel* m_groupRows = nullptr;
    QLineEdit* m_userFilter = nullptr;
    QLineEdit* m_groupFilter = nullptr;
    // The filter texts the tables' hidden rows stand for.
    QString m_userFilterApplied;
    QString m_groupFilterApplied;
};
