#pragma once

#include "gui/qguimessages.h"
#include "interfaces/huxplugininterface.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>

class ArchivePlayerInterface;
class IfDeviceInfo;
class MainApplicationWindowInterface;
class QObjectProxyObserver;

// The GUI remote-control API ("GuiApi"): executes the gui_messages commands sent to "object.api" of
// the local device on the GUI thread, one at a time, and posts GuiLayoutListChangedMsg there when
// layouts are added, removed, moved or renamed. Window n is "window.n<n>" of the window manager.
// Commands from a peer need a user with access to the local device; local senders pass.
class QHuxPluginApi : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    explicit QHuxPluginApi(QObject* parent = nullptr, const QString& deviceId = QStringLiteral("hux"));
    ~QHuxPluginApi() override;

    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override;

    static QString windowId(int monitor);
    // The observer serving "object.api" (null outside initialize..exit).
    QObjectProxyObserver* observer() const { return m_proxy.get(); }

public slots:
    void onLoadSettings();
    void readAppParameters();
    void onLayoutChanged(const QString& id, int reason);

private:
    void setLayout(int, IfGuiSetLayout* cmd);
    void setLayoutByName(int, IfGuiSetLayoutByName* cmd);
    void getLayoutList(int, IfGuiGetLayoutList* cmd);
    void setLayoutEx(int, IfGuiSetLayoutEx* cmd);
    void getTabList(int, IfGuiGetTabList* cmd);
    void setCurrentTab(int, IfGuiSetCurrentTab* cmd);
    void getCurrentTab(int, IfGuiGetCurrentTab* cmd);
    void setWindowState(int, IfGuiSetWindowState* cmd);
    void getWindowState(int, IfGuiGetWindowState* cmd);
    void resizeWindow(int, IfGuiResizeWindow* cmd);
    void activateWindow(int, IfGuiActivateWindow* cmd);
    void getCameraList(int, IfGuiGetCameraList* cmd);
    void setAutoShowPanels(int, IfGuiSetAutoShowPanels* cmd);
    void archiveSeek(int, IfGuiArchiveSeek* cmd);
    void archiveSeekDate(int, IfGuiArchiveSeekDate* cmd);
    void archivePlay(int, IfGuiArchivePlay* cmd);
    void archiveStop(int, IfGuiArchiveStop* cmd);

    MainApplicationWindowInterface* window(int monitor) const;
    ArchivePlayerInterface* player(int number) const;
    bool isRegistered(int monitor) const;
    bool selectTab(int monitor, int tab);
    void showLayout(const QString& windowId, const QString& layoutId);
    bool showLayoutByName(int monitor, const QString& text);
    // The layout a video-wall controller's layout id is shown in; empty for any other unknown id.
    QString remoteLayoutId(int monitor, const QString& id) const;
    bool playArchive(int number, int speed, bool backward, bool fast);
    QString apiObjectName() const;

    QString m_deviceId;
    HuxInterface* m_app = nullptr;
    IfDeviceInfo* m_device = nullptr;
    std::unique_ptr<QObjectProxyObserver> m_proxy;
};
