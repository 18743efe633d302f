#pragma once

#include "qitemcontext.h"
#include "windows/qwindowsettings.h"
#include "interfaces/windowmanagerinterface.h"

#include <QtCore/QMargins>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QVector>
#include <QtWidgets/QFrame>

#include <functional>

class GlobalSettingsInterface;
class LocalSettingsInterface;
class QHux;
class QScreen;

// One screen as the geometry rules see it.
struct QScreenArea
{
    QRect geometry;
    QRect available;
};

// A main window: frameless, with its own border and edge resizing, hosting one main view that
// follows the connection state, remembering its geometry per number of screens.
class QMainApplicationWindow : public QFrame, public MainApplicationWindowInterface
{
    Q_OBJECT
    Q_INTERFACES(MainApplicationWindowInterface)
    Q_PROPERTY(QString title READ title)
    Q_PROPERTY(QString icon READ icon)
    Q_PROPERTY(int currTab READ currTab WRITE setCurrTab)

public:
    QMainApplicationWindow(QHux* app, int number, const QString& id, const QWindowSettings& settings);
    ~QMainApplicationWindow() override;

    Q_INVOKABLE QStringList tabList() override;
    Q_INVOKABLE void setCurrTab(int index) override;
    Q_INVOKABLE int currTab() override;
    Q_INVOKABLE void setAutoShowPanels(bool on) override;
    QString icon() override { return QStringLiteral("hux"); }
    QString title() override { return m_settings.title; }
    bool isRemoteWindow() override { return false; }
    bool isFullScreen() override { return QWidget::isFullScreen(); }
    bool isMinimized() override { return QWidget::isMinimized(); }
    bool isMaximized() override { return QWidget::isMaximized(); }
    bool isLocked() override;
    bool isStaysOnTop() override;
    void move(const QPoint& pos) override;
    void resize(const QSize& size) override;
    void bringToFront() override;
    void showMaximized() override;
    void showMinimized() override;
    void showFullScreen() override;
    void setStaysOnTop(bool on) override;
    void showNormal() override;

    QString id() const { return m_id; }
    QString settingsGroup() const { return m_group; }
    QWidget* mainView() const { return m_mainView; }
    QString mainViewName() const { return m_mainViewName; }
    int resizeEdge() const { return m_edge; }
    bool isCurrentWindow() const { return m_currentWindow; }
    QMargins frameMargins() const { return m_margins; }

    // The screens the geometry rules use (the application's by default), and the delays of the
    // lazy save and restore (500 and 1000 ms); tests set their own.
    using ScreenSource = std::function<QVector<QScreenArea>()>;
    static void setScreenSource(ScreenSource source);
    static QVector<QScreenArea> screens();
    static void setGeometryDelays(int saveMsec, int restoreMsec);

    // The pure rules.
    static QString geometryKey(const char* what, int screenCount);
    // The screen holding most of the rectangle (-1 when none).
    static int screenIndexOf(const QRect& rect, const QVector<QScreenArea>& screens);

signals:
    void windowStateChanged();

public slots:
    void refreshWindowTitle();
    void activateCurrentWindow(const QString& windowName);

private slots:
    void onConnectionStateChanged();
    void screenAdded(QScreen* screen);
    void screenRemoved(QScreen* screen);
    void restoreWindowGeometry();
    void saveWindowGeometry();
    void lazySaveWindowGeometry();
    void lazyRestoreWindowGeometry();
    void monitorGeometryChanged(const QRect& rect);
    void about();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refreshMainView();
    void bindToScreen(int index);
    void followActivation();
    int enabledWindowCount() const;
    QRect viewRect() const;

    QString m_id;
    QString m_group;
    QHux* m_app = nullptr;
    QWidget* m_mainView = nullptr;
    QString m_mainViewName;
    QWindowSettings m_settings;
    int m_monitor = 0;
    int m_number = 0;
    QItemContext m_context;
    LocalSettingsInterface* m_localSettings = nullptr;
    GlobalSettingsInterface* m_globalSettings = nullptr;
    QMargins m_margins;
    QString m_layoutTitle;
    bool m_currentWindow = false;
    bool m_autoShowPanels = true;
    bool m_closingOnDisconnect = false;
    // A close while a box, dialog or menu is open waits for their loops, checked each 10 ms.
    static constexpr int LoopEndInterval = 10;
    bool m_closeAfterLoops = false;
    bool m_resizing = false;
    bool m_snapPending = false;
    int m_edge = 0;
    QPointer<QScreen> m_boundScreen;
    QTimer m_lazySave;
    QTimer m_lazyRestore;
};
