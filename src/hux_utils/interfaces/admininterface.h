#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

class QWidget;

// Administrator mode: whether the password protection is on, the password's digest, and whether
// the mode is active (signal loginChanged on the implementing object).
class AdminManagerInterface
{
public:
    virtual ~AdminManagerInterface() = default;
    // False also logs out.
    virtual void setLoginAllowed(bool allowed) = 0;
    virtual bool isLoginAllowed() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
    virtual void setPassword(const QString& password) = 0;
    virtual bool logIn(const QString& password) = 0;
    virtual void logOut() = 0;
    virtual bool isLoggedIn() const = 0;
    // Asks for the password when the protection is on; true once administrator mode is active.
    virtual bool checkAccess(QWidget* parent) = 0;
};

#define AdminManagerInterface_iid "com.vesko.Hux.AdminManagerInterface/1.0"
Q_DECLARE_INTERFACE(AdminManagerInterface, AdminManagerInterface_iid)
