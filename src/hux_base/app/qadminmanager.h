#pragma once

#include "interfaces/admininterface.h"

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtWidgets/QDialog>

class HuxInterface;
class QLabel;
class QLineEdit;

// Administrator mode. The password is kept only as the MD5 digest of its UTF-8 bytes, in the group
// "loginInfo" of the local settings ("password", "enabled", written together).
class QAdminManager : public QObject, public AdminManagerInterface
{
    Q_OBJECT
    Q_INTERFACES(AdminManagerInterface)
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled)

public:
    explicit QAdminManager(QObject* parent = nullptr);

    // Reads "loginInfo".
    void init(HuxInterface* hux);

    void setLoginAllowed(bool allowed) override;
    bool isLoginAllowed() const override { return m_loginAllowed; }
    void setEnabled(bool enabled) override;
    bool isEnabled() const override { return m_enabled; }
    Q_INVOKABLE void setPassword(const QString& password) override;
    Q_INVOKABLE bool logIn(const QString& password) override;
    Q_INVOKABLE void logOut() override;
    // The player's log-in: no password is asked; does nothing when already logged in.
    void logInWithoutPassword();
    Q_INVOKABLE bool isLoggedIn() const override { return m_loggedIn; }
    bool checkAccess(QWidget* parent) override;

    static QByteArray digest(const QString& password);

signals:
    void loginChanged(bool loggedIn);

private:
    void save();

    bool m_enabled = false;
    QByteArray m_digest;
    bool m_loggedIn = false;
    bool m_loginAllowed = true;
    HuxInterface* m_hux = nullptr;
};

// Asks for the administrator password; stays open until the right one or Cancel.
class QAdminLoginDialog : public QDialog
{
    Q_OBJECT

public:
    QAdminLoginDialog(QWidget* parent, HuxInterface* hux, AdminManagerInterface* admin);

    QLineEdit* passwordEdit() const { return m_password; }
    QLabel* errorLabel() const { return m_error; }

public slots:
    void okClicked();
    void passwordChanged();

private:
    AdminManagerInterface* m_admin = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_error = nullptr;
};
