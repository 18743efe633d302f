#pragma once

// The pickers of a Windows domain account: QDomainUserListDialog for the user dialog and
// QDomainGroupListDialog for the group dialog. Both show the domain list the users object gives
// (one list per kind for the whole program), filter it as the operator types, grey out accounts that
// already exist, and close on a double-clicked account that has a SID; a name not in the list is
// asked for by name.

#include "users/quserfamilyrecords.h"

#include <QtCore/QSet>
#include <QtCore/QTimer>
#include <QtGui/QFont>
#include <QtWidgets/QDialog>

class AppLogInterface;
class IfIoManager;
class IfObjectProxy;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// What the two pickers share: the filter line, the timer, the table and its filling.
class QDomainListDialogBase : public QDialog
{
    Q_OBJECT

public:
    QLineEdit* filterEdit() const { return m_filter; }
    QTreeWidget* table() const { return m_table; }
    QTimer* filterTimer() { return &m_timer; }
    QPushButton* reloadButton() const { return m_reload; }

public slots:
    void filterChanged();

protected:
    QDomainListDialogBase(const QSet<QString>& existing, IfObjectProxy* proxy, IfIoManager* io, AppLogInterface* log,
        QWidget* parent);
    ~QDomainListDialogBase() override;

    void buildForm(const char* tableName, const QStringList& headers, bool reloadBelow);
    // Adds a row; an existing account's row is marked and disabled.
    void addRow(const QString& key, const QString& sid, const QStringList& texts);
    void beginFill();
    void endFill(const QString& notFoundText);

    IfObjectProxy* m_proxy = nullptr;
    IfIoManager* m_io = nullptr;
    AppLogInterface* m_log = nullptr;
    QSet<QString> m_existing;
    QTimer m_timer;
    QFont m_descriptionFont;
    QLineEdit* m_filter = nullptr;
    QPushButton* m_filterButton = nullptr;
    QPushButton* m_reload = nullptr;
    QTreeWidget* m_table = nullptr;
};

class QDomainUserListDialog : public QDomainListDialogBase
{
    Q_OBJECT

public:
    QDomainUserListDialog(const QSet<QString>& existing, IfObjectProxy* proxy, IfIoManager* io, AppLogInterface* log,
        QWidget* parent);

    QDomainUserData selected() const { return m_selected; }
    // The program's one list; the user manager view empties it when it goes.
    static QList<QDomainUserData>& domainUsers();

public slots:
    void reloadUsers();
    void filterUsers();
    void userSelected(QTreeWidgetItem* item);

private:
    void loadUsers(bool forceReload);

    QDomainUserData m_selected;
};

class QDomainGroupListDialog : public QDomainListDialogBase
{
    Q_OBJECT

public:
    QDomainGroupListDialog(const QSet<QString>& existing, IfObjectProxy* proxy, IfIoManager* io, AppLogInterface* log,
        QWidget* parent);

    QDomainGroupData selected() const { return m_selected; }
    static QList<QDomainGroupData>& domainGroups();

public slots:
    void reloadGroups();
    void filterGroups();
    void groupSelected(QTreeWidgetItem* item);

private:
    void loadGroups(bool forceReload);

    QDomainGroupData m_selected;
};
