#pragma once

// The modal dialog that creates or edits one user. Its decisions are QUserViewLogic's on a
// UserForm; the widgets only show the form and hand the operator's acts to it.

#include "quserviewlogic.h"

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtWidgets/QDialog>

class AppLogInterface;
class IfIoManager;
class IfObjectProxy;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimeTableWidget;
class QTreeWidget;

class QSetUserDialog : public QDialog
{
    Q_OBJECT

public:
    // An empty login opens the dialog for a new user.
    QSetUserDialog(IfObjectProxy* proxy, IfIoManager* io, AppLogInterface* log, const QString& login,
        const QSet<QString>& existingLogins, const QHash<qint64, QString>& groupNames, QWidget* parent);
    ~QSetUserDialog() override;

    // The form as the widgets show it now.
    QUserViewLogic::UserForm form() const;
    QString storedDigest() const { return m_storedDigest; }

public slots:
    void accept() override;
    void userTypeChanged();
    void chooseDomainUser();
    void addIpAddress();
    void removeIpAddress();

private:
    void buildForm();
    void loadUser(const QString& login);
    void saveUser();
    void fromUser(const QUserData& user);
    void warn(const QString& text);

    IfObjectProxy* m_proxy = nullptr;
    IfIoManager* m_io = nullptr;
    AppLogInterface* m_log = nullptr;
    QString m_storedDigest;
    QSet<QString> m_existingLogins;
    bool m_existing = false;
    bool m_loadFailed = false;

    QTabWidget* m_tabs = nullptr;
    QLineEdit* m_login = nullptr;
    QPushButton* m_domainUserButton = nullptr;
    QComboBox* m_type = nullptr;
    QLabel* m_domainLabel = nullptr;
    QLineEdit* m_domain = nullptr;
    QLabel* m_sidLabel = nullptr;
    QLineEdit* m_sid = nullptr;
    QLabel* m_passwordLabel = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_confirmLabel = nullptr;
    QLineEdit* m_confirm = nullptr;
    QComboBox* m_group = nullptr;
    QTreeWidget* m_addresses = nullptr;
    QTimeTableWidget* m_week = nullptr;
    QLineEdit* m_details[5] = {};
    QPlainTextEdit* m_description = nullptr;
};
