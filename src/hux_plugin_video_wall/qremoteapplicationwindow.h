#pragma once

#include "gui/qguimessages.h"
#include "interfaces/windowmanagerinterface.h"

#include <QtCore/QBasicTimer>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

class HuxInterface;
class IfIoManager;
class IfNetworkCmdDispatcher;

// One monitor of the video wall as stored: the host and video-wall port of the workstation that
// shows it, and the number of its window there.
struct QVideoWallMonitor
{
    QString address;
    int port = 0;
    int monitor = 0;
    QString title;

    bool operator==(const QVideoWallMonitor& o) const
    {
        return address == o.address && port == o.port && monitor == o.monitor && title == o.title;
    }
};

// A window of another workstation shown as one more application window here. Nothing is drawn
// locally: each request becomes a gui_messages command to "object.api" of the monitor workstation,
// and each question is answered from what the last polls brought back (every 3000 ms, at most one
// poll of each kind outstanding).
class QRemoteApplicationWindow : public QObject, public MainApplicationWindowInterface
{
    Q_OBJECT
    Q_INTERFACES(MainApplicationWindowInterface)

public:
    static const int DefaultPollIntervalMs = 3000;

    QRemoteApplicationWindow(HuxInterface* app, const QString& deviceId, QObject* parent = nullptr);
    ~QRemoteApplicationWindow() override;

    // Stores the monitor and, when it is usable, polls at once and (re)starts the one poll timer.
    void setMonitor(const QVideoWallMonitor& monitor);
    QVideoWallMonitor monitor() const { return m_monitor; }
    bool isValid() const;
    // For tests and the test configuration; applies from the next setMonitor.
    void setPollInterval(int ms) { m_pollIntervalMs = ms > 0 ? ms : DefaultPollIntervalMs; }
    bool isPolling() const { return m_timer.isActive(); }
    int pollInterval() const { return m_pollIntervalMs; }
    QString targetObject() const { return m_target; }

    QStringList tabList() override;
    void setCurrTab(int index) override;
    int currTab() override { return m_currentTab; }
    void setAutoShowPanels(bool on) override;
    QString icon() override { return QString(); }
    QString title() override;
    bool isRemoteWindow() override { return true; }
    bool isFullScreen() override { return m_fullScreen; }
    bool isMinimized() override { return m_minimized; }
    bool isMaximized() override { return m_maximized; }
    bool isLocked() override { return true; }
    bool isStaysOnTop() override { return false; }
    void move(const QPoint&) override { }
    void resize(const QSize& size) override;
    void bringToFront() override;
    void showMaximized() override;
    void showMinimized() override;
    void showFullScreen() override;
    void setStaysOnTop(bool) override { }
    void showNormal() override;

public slots:
    void onCurrentViewChanged(const QString& view);
    void poll();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    template <class I> QIfPtr<I> create();
    // Hands the command to the dispatcher, or cancels it when the address or port is unusable.
    void send(IfMsgBase* cmd);
    void sendState(bool minimized, bool maximized, bool fullScreen);
    void checkMonitor() const;
    void pollState();
    void pollTab();
    void pollTabs();

    HuxInterface* m_app;
    IfIoManager* m_io = nullptr;
    IfNetworkCmdDispatcher* m_dispatcher = nullptr;
    QString m_target;
    QVideoWallMonitor m_monitor;
    int m_currentTab = 0;
    bool m_minimized = false;
    bool m_maximized = false;
    bool m_fullScreen = false;
    QStringList m_tabs;
    QIfPtr<IfGuiGetCurrentTab> m_tabPoll;
    QIfPtr<IfGuiGetTabList> m_tabsPoll;
    QIfPtr<IfGuiGetWindowState> m_statePoll;
    QBasicTimer m_timer;
    int m_pollIntervalMs = DefaultPollIntervalMs;
};
