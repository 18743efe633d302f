#pragma once

#include "qitemcontext.h"

#include <QtWidgets/QToolBar>

class HuxInterface;
class MainApplicationWindowInterface;
class QAction;

// The window buttons of the frameless main window (minimise, maximise or restore, close), carried
// by the views that fill the window's top edge. Hidden in full screen, absent on a locked window.
class QMainWindowToolBar : public QToolBar
{
    Q_OBJECT

public:
    explicit QMainWindowToolBar(QWidget* parent = nullptr);

    // Makes the buttons for the window named by the context value "window".
    void setup(HuxInterface* app, const QContextData& context);

    QAction* minimizeAction() const { return m_minimize; }
    QAction* restoreAction() const { return m_restore; }
    QAction* closeAction() const { return m_close; }
    MainApplicationWindowInterface* mainWindow() const { return m_window; }

    // The pause between the confirmed close and the root's closeApplication (10 ms).
    static void setCloseDelay(int msec);

public slots:
    void onMinimize();
    void onMaximize();
    void onClose();
    void onMainWindowStateChanged();

private:
    HuxInterface* m_app = nullptr;
    QItemContext m_context;
    QAction* m_minimize = nullptr;
    QAction* m_restore = nullptr;
    QAction* m_close = nullptr;
    MainApplicationWindowInterface* m_window = nullptr;
};
