#pragma once

#include "interfaces/inputdevicecontextinterface.h"
#include "qcontextdata.h"
#include "qitemcontext.h"

#include <QtWidgets/QAction>

class HuxInterface;
class MainApplicationWindowInterface;

// The application commands as actions, for toolbars, menus, tool areas, keys and joystick buttons.
// None of them is checkable.

// Ends the program through the GUI root.
class QHuxExitAppAction : public QAction
{
    Q_OBJECT

public:
    QHuxExitAppAction(HuxInterface* app, const QString& name, const QContextData& context, QObject* parent);

public slots:
    void exitApp();

private:
    HuxInterface* m_app = nullptr;
    QString m_text;
};

// Disconnects from the server after the operator confirms.
class QConnectionAction : public QAction
{
    Q_OBJECT

public:
    QConnectionAction(HuxInterface* app, const QString& name, const QContextData& context, QObject* parent);

public slots:
    void connectToServer();

private:
    HuxInterface* m_app = nullptr;
};

// Enters or leaves administrator mode; text and icon follow every log-in and log-out.
class QAdminLoginAction : public QAction
{
    Q_OBJECT

public:
    QAdminLoginAction(HuxInterface* app, const QString& name, const QContextData& context, QObject* parent);

public slots:
    void adminLoginChanged();
    void loginAdmin();

private:
    HuxInterface* m_app = nullptr;
    QItemContext m_context;
};

// Makes a monitor window the current one ("current." + window name).
class QWindowCurrAction : public QAction
{
    Q_OBJECT

public:
    QWindowCurrAction(HuxInterface* app, const QString& name, const QContextData& context, QObject* parent);
    QString windowName() const { return m_window; }

public slots:
    void setCurrent();

private:
    HuxInterface* m_app = nullptr;
    QString m_icon;
    QString m_title;
    QString m_window;
};

// Brings a minimised monitor window back, or minimises it (the action's name is the window's).
class QWindowShowAction : public QAction
{
    Q_OBJECT

public:
    QWindowShowAction(HuxInterface* app, const QString& name, const QContextData& context, QObject* parent);

public slots:
    void showWindow();

private:
    HuxInterface* m_app = nullptr;
    QString m_icon;
    QString m_title;
    QString m_window;
    MainApplicationWindowInterface* m_object = nullptr;
};

// Switches the input device context ("InputDeviceContextChangeAction." + context name); its icon
// is on while that context is current.
class QInputDeviceContextChangeAction : public QAction
{
    Q_OBJECT

public:
    QInputDeviceContextChangeAction(HuxInterface* app, const QString& name, const QContextData& context, QObject* parent);
    QString contextToSwitch() const { return m_contextToSwitch; }

public slots:
    void changeContext();
    void changeIcon(InputContext context);

private:
    HuxInterface* m_app = nullptr;
    QString m_contextToSwitch;
    int m_context = 0;
    QIcon m_icon;
};
