#pragma once

#include "qcontextdata.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPoint>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

class QDomNode;

// One main window as the rest of the GUI sees it (a top-level widget of its own).
class MainApplicationWindowInterface
{
public:
    virtual ~MainApplicationWindowInterface() = default;
    // The view names of the main view's tabs, in tab order (empty without tabs).
    virtual QStringList tabList() = 0;
    virtual void setCurrTab(int index) = 0;
    virtual int currTab() = 0;
    virtual void setAutoShowPanels(bool on) = 0;
    virtual QString icon() = 0;
    virtual QString title() = 0;
    virtual bool isRemoteWindow() = 0;
    virtual bool isFullScreen() = 0;
    virtual bool isMinimized() = 0;
    virtual bool isMaximized() = 0;
    // A locked window stays full screen on its monitor; the user cannot move, resize or close it.
    virtual bool isLocked() = 0;
    virtual bool isStaysOnTop() = 0;
    virtual void move(const QPoint& pos) = 0;
    virtual void resize(const QSize& size) = 0;
    virtual void bringToFront() = 0;
    virtual void showMaximized() = 0;
    virtual void showMinimized() = 0;
    virtual void showFullScreen() = 0;
    virtual void setStaysOnTop(bool on) = 0;
    virtual void showNormal() = 0;
};

// The current view of one window, with a back and a forward history of at most 50 entries each.
class WindowStateInterface
{
public:
    virtual ~WindowStateInterface() = default;
    virtual QString view() = 0;
    virtual QHash<QString, QVariant> parameters() = 0;
    virtual bool isEnlarged() = 0;
    virtual bool canGoBack() = 0;
    virtual bool canGoForward() = 0;
    // Drops the forward history.
    virtual void setView(const QString& view) = 0;
    // Shows the view enlarged, or goes back when it is shown enlarged already.
    virtual void enlargeRestoreView(const QString& view) = 0;
    virtual void backView() = 0;
    virtual void forwardView() = 0;
};

// The main windows by name ("window.n" + number), the current one and one state per window name.
// Signals on the implementing object: currentWindowChanged(QString), currentViewChanged(QString,
// QString), windowListChanged().
class WindowManagerInterface
{
public:
    virtual ~WindowManagerInterface() = default;
    virtual void setCurrent(const QString& windowName) = 0;
    virtual QString current() = 0;
    // The registered names containing "window.n", in name order.
    virtual QStringList windows() = 0;
    // An "item" element (object, icon, text) per listed window.
    virtual void appendWindowItems(QDomNode& node) = 0;
    virtual QString icon(const QString& windowName) = 0;
    virtual QString text(const QString& windowName) = 0;
    virtual MainApplicationWindowInterface* window(const QString& windowName) = 0;
    virtual bool registerWindow(const QString& windowName, const QContextData& parameters,
        MainApplicationWindowInterface* window)
        = 0;
    virtual bool unregisterWindow(const QString& windowName) = 0;
    virtual bool isWindowRegistered(const QString& windowName) = 0;
    virtual WindowStateInterface* windowState(const QString& windowName) = 0;
    // The OpenGL description of a window's video display, called on the display's render thread.
    virtual void setOpenGlInfo(int windowNumber, const QString& text)
    {
        Q_UNUSED(windowNumber);
        Q_UNUSED(text);
    }
};

#define MainApplicationWindowInterface_iid "com.vesko.Hux.MainApplicationWindowInterface/1.0"
Q_DECLARE_INTERFACE(MainApplicationWindowInterface, MainApplicationWindowInterface_iid)
#define WindowStateInterface_iid "com.vesko.Hux.WindowStateInterface/1.0"
Q_DECLARE_INTERFACE(WindowStateInterface, WindowStateInterface_iid)
#define WindowManagerInterface_iid "com.vesko.Hux.WindowManagerInterface/1.0"
Q_DECLARE_INTERFACE(WindowManagerInterface, WindowManagerInterface_iid)
